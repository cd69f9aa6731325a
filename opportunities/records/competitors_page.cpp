#include "opportunities/records/competitors_page.h"

#include <cstring>
#include <memory>

#include "addressbook/list/entry_rows.h"
#include "core/collation.h"
#include "core/date_time.h"
#include "core/error_report.h"
#include "core/fields/field_manager.h"
#include "core/help_context.h"
#include "core/text_store.h"
#include "data/entry_record.h"
#include "data/extended_get.h"
#include "data/opportunity_records.h"
#include "data/record_calls.h"
#include "data/record_heads.h"
#include "data/sales_process_records.h"
#include "data/user_file_record.h"
#include "folders/access.h"
#include "framework/window_operations.h"
#include "opportunities/records/opportunity_rows.h"
#include "opportunities/records/sales_teams.h"
#include "platform/recordmanager/record_manager_codes.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/messages.h"
#include "platform/ui/tabbed_dialog.h"
#include "platform/ui/window_messages.h"

namespace {

constexpr uint16_t kCompetitorKind = 8;
constexpr int kLinkUnreadableText = 3296;
constexpr int kDroppedLinksMessage = 3311;
constexpr int kLostToMessage = 3853;
constexpr int kAlreadyListedMessage = 3854;
constexpr int kHiddenEntryText = 3858;
constexpr int kFinderHelp = 55022;
constexpr size_t kCommentWidth = 254;

#pragma pack(push, 1)
struct LinksKey {  // key 2
    char id[24];
    uint16_t number;
    uint16_t kind;
};
struct LinkKey {  // key 3
    char id[24];
    uint16_t number;
    int32_t first;
    int32_t second;
    uint16_t kind;
};
#pragma pack(pop)

CompetitorPageContext* context = nullptr;
std::vector<CompetitorRow> rows;
int remembered = -1;  // the row whose comment 306 shows

FileTable& Table() { return MainFileTable(); }
OpportunityRecord& Record() { return *CurrentOpportunity(); }

bool Closed() { return context && context->closed && *context->closed; }
// Add and Remove belong to anybody while the opportunity is open, afterwards
// to its leader or "MASTER"; always to a user with the change right.
bool MayEditCompetitors()
{
    if ((OpportunityRights() & kMayChangeOpportunities) == 0) return false;
    return !Closed() || IsPrivilegedForLeader(Record().Opportunity_Leader);
}

std::string LinkEntryId(const OpportunityLinkRecord& link)
{
    return RecordText(reinterpret_cast<const char*>(link.unused44), 24);
}
uint16_t LinkContact(const OpportunityLinkRecord& link)
{
    uint16_t contact = 0;
    std::memcpy(&contact, link.unused44 + 24, sizeof contact);
    return contact;
}

LinkKey KeyOf(int32_t linkId)
{
    LinkKey key{};
    std::memcpy(key.id, Record().Opportunity_Identification, sizeof key.id);
    key.number = Record().Opportunity_Contact_Number;
    key.first = linkId;
    key.kind = kCompetitorKind;
    return key;
}

int ReadLink(int32_t linkId, OpportunityLinkRecord* link, int lock)
{
    LinkKey key = KeyOf(linkId);
    uint32_t length = sizeof *link;
    return GetRecord(rm::kGetEqual, kOpportunityLinkFile, link, &length, &key, 3, lock, Table());
}

// The entry's name, city and state, or a neutral row when the user may not see
// the entry. Answers the read's status.
int FillRow(const std::string& entryId, uint16_t contact, CompetitorRow* row)
{
    auto entry = std::make_unique<EntryRecord>();
    EntryKey key = MakeEntryKey(entryId.c_str(), contact);
    uint32_t length = sizeof *entry;
    const int read = GetRecord(rm::kGetEqual, kEntryFile, entry.get(), &length, &key, 0, kNoLock, Table());
    row->entryId = entryId;
    row->contact = contact;
    if (read != 0) return read;
    if (CanAccessRecordOwner(entry->privateFlag, entry->owner,
                             UserRecordBuffer.user.rights[0] & kRightSeesOthersPrivate) != 1) {
        row->name = Text(kHiddenEntryText, "(private entry)");
        return 0;
    }
    row->name = RecordText(entry->Last_Name, sizeof entry->Last_Name);
    row->city = RecordText(entry->city, sizeof entry->city);
    row->state = RecordText(entry->state, sizeof entry->state);
    return 0;
}

std::string RowText(const CompetitorRow& row)
{
    std::string text = row.name;
    for (const std::string* part : {&row.city, &row.state})
        if (!part->empty()) text += "\t" + *part;
    return text;
}

// Rows stay in name order; answers the index the row took.
int InsertRow(HWND page, const CompetitorRow& row)
{
    size_t at = 0;
    while (at < rows.size() && CollateCompare(rows[at].name.c_str(), row.name.c_str()) <= 0) ++at;
    rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(at), row);
    SendDlgItemMessage(page, kCompetitorList, LB_INSERTSTRING, at, reinterpret_cast<LPARAM>(RowText(row).c_str()));
    return static_cast<int>(at);
}

int Selected(HWND page)
{
    const LRESULT row = SendDlgItemMessage(page, kCompetitorList, LB_GETCURSEL);
    return row >= 0 && static_cast<size_t>(row) < rows.size() ? static_cast<int>(row) : -1;
}

bool IsLostTo(const CompetitorRow& row)
{
    const OpportunityRecord& r = Record();
    return r.Opportunity_Status == kOpportunityLost &&
           row.entryId == RecordText(r.Competitor_Lost_Identification, 24) && row.contact == r.Competitor_Lost_Number;
}

void Saved()
{
    if (context && context->markSaved) context->markSaved();
}

void Enable(HWND page, int id, bool enable) { EnableWindow(GetDlgItem(page, id), enable); }

// A new link id: never 0 or -1, which stand for "none" and "not using a strategy".
int32_t NewLinkId()
{
    int32_t id = 0;
    while (id == 0 || id == -1) id = static_cast<int32_t>(MakeTimeStamp());
    return id;
}

}  // namespace

void SetCompetitorPageContext(CompetitorPageContext* pageContext)
{
    context = pageContext;
    rows.clear();
    remembered = -1;
}

const std::vector<CompetitorRow>& CompetitorRows() { return rows; }

void LoadCompetitorPage(HWND page)
{
    rows.clear();
    remembered = -1;
    SendDlgItemMessage(page, kCompetitorList, LB_RESETCONTENT);
    Enable(page, kCompetitorList, true);
    auto link = std::make_unique<OpportunityLinkRecord>();
    LinksKey key{};
    std::memcpy(key.id, Record().Opportunity_Identification, sizeof key.id);
    key.number = Record().Opportunity_Contact_Number;
    key.kind = kCompetitorKind;
    const LinksKey wanted = key;
    int found = 0, dropped = 0;
    uint32_t length = sizeof *link;
    std::vector<int32_t> missing;
    for (int read = GetRecord(rm::kGetGreaterOrEqual, kOpportunityLinkFile, link.get(), &length, &key, 2, kNoLock, Table());
         read == 0 && std::strncmp(link->linkedId, wanted.id, 24) == 0 && link->linkedNumber == wanted.number &&
         link->linkKind == kCompetitorKind;
         read = GetRecord(rm::kGetNext, kOpportunityLinkFile, link.get(), &length, &key, 2, kNoLock, Table())) {
        length = sizeof *link;
        ++found;
        CompetitorRow row;
        row.linkId = link->long34;
        const int entryRead = FillRow(LinkEntryId(*link), LinkContact(*link), &row);
        if (entryRead == 0) rows.push_back(row);
        // Only an entry that is really gone takes its link along; a locked or
        // unreadable one keeps it for another day.
        else if (entryRead == rm::kStatusKeyNotFound) missing.push_back(int32_t{link->long34});
        else rows.push_back(row);
    }
    UnlockAllRecords(kOpportunityLinkFile);
    for (int32_t linkId : missing) {
        LinkKey linkKey = KeyOf(linkId);
        uint32_t linkLength = sizeof *link;
        if (GetRecord(rm::kGetEqual, kOpportunityLinkFile, link.get(), &linkLength, &linkKey, 3, kLockWait, Table()) == 0 &&
            DeleteRecord(kOpportunityLinkFile, link.get(), &linkLength, &linkKey, 3, Table()) == 0)
            ++dropped;
        UnlockAllRecords(kOpportunityLinkFile);
    }
    if (!missing.empty()) ShowInfoMessage(kDroppedLinksMessage, dropped, found);
    std::stable_sort(rows.begin(), rows.end(), [](const CompetitorRow& a, const CompetitorRow& b) {
        return CollateCompare(a.name.c_str(), b.name.c_str()) < 0;
    });
    for (const CompetitorRow& row : rows)
        SendDlgItemMessage(page, kCompetitorList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(RowText(row).c_str()));
    Enable(page, kCompetitorList, !rows.empty());
    int select = rows.empty() ? -1 : 0;
    for (size_t i = 0; i < rows.size(); ++i)
        if (IsLostTo(rows[i])) select = static_cast<int>(i);
    SendDlgItemMessage(page, kCompetitorList, LB_SETCURSEL, static_cast<WPARAM>(select));
    UpdateCompetitorButtons(page);
}

void UpdateCompetitorButtons(HWND page)
{
    const bool mayEdit = MayEditCompetitors();
    if (!rows.empty()) {
        for (int id : {kCompetitorList, kCompetitorComment}) Enable(page, id, true);
        Enable(page, kAddCompetitorButton, mayEdit);
        Enable(page, kRemoveCompetitorButton, mayEdit);
        int row = Selected(page);
        if (row < 0) row = 0;
        remembered = row;
        auto link = std::make_unique<OpportunityLinkRecord>();
        if (ReadLink(rows[static_cast<size_t>(row)].linkId, link.get(), kNoLock) == 0)
            SetDlgItemText(page, kCompetitorComment, RecordText(link->text, sizeof link->text));
        else
            SetDlgItemText(page, kCompetitorComment, Text(kLinkUnreadableText, "(the comment cannot be read)"));
    } else {
        for (int id : {kCompetitorList, kCompetitorComment, kRemoveCompetitorButton}) Enable(page, id, false);
        Enable(page, kAddCompetitorButton, mayEdit);
        SetDlgItemText(page, kCompetitorComment, "");
        remembered = -1;
    }
}

int SaveCompetitorComment(HWND page)
{
    if (remembered < 0 || static_cast<size_t>(remembered) >= rows.size()) return 1;
    if ((OpportunityRights() & kMayChangeOpportunities) == 0) return 1;
    std::string text = GetDlgItemText(page, kCompetitorComment);
    if (text.size() > kCommentWidth - 1) text.resize(kCommentWidth - 1);
    auto link = std::make_unique<OpportunityLinkRecord>();
    const int32_t linkId = rows[static_cast<size_t>(remembered)].linkId;
    if (ReadLink(linkId, link.get(), kNoLock) != 0 || RecordText(link->text, sizeof link->text) == text) return 1;
    if (ReadLink(linkId, link.get(), kLockWait) == 0) {
        CopyTextField(link->text, sizeof link->text, text.c_str());
        LinkKey key = KeyOf(linkId);
        uint32_t length = kOpportunityLinkRecordSize;
        if (UpdateRecord(kOpportunityLinkFile, link.get(), &length, &key, 3, Table()) == 0) Saved();
    }
    UnlockAllRecords(kOpportunityLinkFile);
    return 1;
}

void AddCompetitor(HWND page)
{
    if (!MayEditCompetitors()) return;
    SaveCompetitorComment(page);
    CompetitorRow row;
    if (!FindCompetitor(page, &row)) return;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].entryId == row.entryId && rows[i].contact == row.contact) {
            ShowInfoMessage(kAlreadyListedMessage);
            SendDlgItemMessage(page, kCompetitorList, LB_SETCURSEL, i);
            UpdateCompetitorButtons(page);
            return;
        }
    }
    auto link = std::make_unique<OpportunityLinkRecord>();
    InitOpportunityLinkRecord(link.get());
    std::memcpy(link->linkedId, Record().Opportunity_Identification, sizeof link->linkedId);
    link->linkedNumber = Record().Opportunity_Contact_Number;
    link->linkKind = kCompetitorKind;
    CopyTextField(reinterpret_cast<char*>(link->unused44), 24, row.entryId.c_str());
    std::memcpy(link->unused44 + 24, &row.contact, sizeof row.contact);
    int inserted = rm::kStatusDuplicateKey;
    // A link id taken already gets a new one.
    for (int attempt = 0; attempt < 20 && inserted == rm::kStatusDuplicateKey; ++attempt) {
        link->long34 = NewLinkId();
        LinksKey key{};
        uint32_t length = kOpportunityLinkRecordSize;
        inserted = InsertRecord(kOpportunityLinkFile, link.get(), &length, &key, 2, Table());
    }
    if (inserted != 0) return;
    row.linkId = link->long34;
    const int at = InsertRow(page, row);
    Enable(page, kCompetitorList, true);
    SendDlgItemMessage(page, kCompetitorList, LB_SETCURSEL, static_cast<WPARAM>(at));
    UpdateCompetitorButtons(page);
    Saved();
}

void RemoveCompetitor(HWND page)
{
    if (!MayEditCompetitors()) return;
    const int row = Selected(page);
    if (row < 0) return;
    auto link = std::make_unique<OpportunityLinkRecord>();
    const int32_t linkId = rows[static_cast<size_t>(row)].linkId;
    if (ReadLink(linkId, link.get(), kLockWait) != 0) {
        UnlockAllRecords(kOpportunityLinkFile);
        return;
    }
    if (IsLostTo(rows[static_cast<size_t>(row)])) {
        UnlockAllRecords(kOpportunityLinkFile);
        ShowInfoMessage(kLostToMessage);
        return;
    }
    LinkKey key = KeyOf(linkId);
    uint32_t length = kOpportunityLinkRecordSize;
    const int deleted = DeleteRecord(kOpportunityLinkFile, link.get(), &length, &key, 3, Table());
    UnlockAllRecords(kOpportunityLinkFile);
    if (deleted != 0) return;
    Saved();
    rows.erase(rows.begin() + row);
    SendDlgItemMessage(page, kCompetitorList, LB_DELETESTRING, static_cast<WPARAM>(row));
    int next = row;
    if (static_cast<size_t>(next) >= rows.size()) next = static_cast<int>(rows.size()) - 1;
    SendDlgItemMessage(page, kCompetitorList, LB_SETCURSEL, static_cast<WPARAM>(next));
    remembered = next;
    UpdateCompetitorButtons(page);
}

bool CompetitorPageCommand(HWND page, int control, int code)
{
    if (control == kCompetitorList && code == LBN_SELCHANGE) {
        SaveCompetitorComment(page);
        UpdateCompetitorButtons(page);
        return true;
    }
    if (control == kAddCompetitorButton && code == BN_CLICKED) {
        AddCompetitor(page);
        return true;
    }
    if (control == kRemoveCompetitorButton && code == BN_CLICKED) {
        RemoveCompetitor(page);
        return true;
    }
    return false;
}

// ---- The finder ---------------------------------------------------------------------------

void SearchCompetitorEntries(int pass, const std::string& name, std::vector<CompetitorRow>* found)
{
    const char kind = pass == 1 ? 'C' : 'I';
    const char recordKind = pass == 1 ? '1' : '2';
    std::string typed = name.substr(0, 39);
    const std::string ownId = RecordText(Record().Client_Identification, 24);
    const uint16_t ownContact = Record().Client_Contact_Number;
    auto entry = std::make_unique<EntryRecord>();
    char key[256] = {};
    uint32_t length = sizeof *entry;
    for (int read = GetRecord(rm::kGetFirst, kEntryFile, entry.get(), &length, key, 1, kNoLock, Table()); read == 0;
         read = GetRecord(rm::kGetNext, kEntryFile, entry.get(), &length, key, 1, kNoLock, Table())) {
        length = sizeof *entry;
        if (entry->nameKind[0] != kind || entry->RecType[0] != recordKind) continue;
        const std::string entryName = RecordText(entry->Last_Name, sizeof entry->Last_Name);
        if (!typed.empty() && CollateCompareN(entryName.c_str(), typed.c_str(), static_cast<int>(typed.size())) != 0)
            continue;
        const std::string entryId = RecordText(entry->key.IDentification, 24);
        if (entryId == ownId && entry->key.Contact_Number == ownContact) continue;
        if (CanAccessRecordOwner(entry->privateFlag, entry->owner,
                                 UserRecordBuffer.user.rights[0] & kRightSeesOthersPrivate) != 1)
            continue;
        CompetitorRow row;
        row.name = entryName;
        row.city = RecordText(entry->city, sizeof entry->city);
        row.state = RecordText(entry->state, sizeof entry->state);
        row.entryId = entryId;
        row.contact = entry->key.Contact_Number;
        found->push_back(row);
    }
}

namespace {

struct FinderState {
    PVSCREEN screen = 0;
    std::vector<CompetitorRow> found;
    CompetitorRow* chosen = nullptr;
};
FinderState* finder = nullptr;

void FindEntries(HWND screen)
{
    finder->found.clear();
    SendDlgItemMessage(screen, kFinderResultList, LB_RESETCONTENT);
    const std::string name = GetDlgItemText(screen, kFinderNameField);
    SearchCompetitorEntries(1, name, &finder->found);
    SearchCompetitorEntries(2, name, &finder->found);
    for (const CompetitorRow& row : finder->found)
        SendDlgItemMessage(screen, kFinderResultList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(RowText(row).c_str()));
    const bool any = !finder->found.empty();
    EnableWindow(GetDlgItem(screen, IDOK), any);
    SendDlgItemMessage(screen, kFinderResultList, LB_SETCURSEL, static_cast<WPARAM>(any ? 0 : -1));
    SetFocus(GetDlgItem(screen, any ? kFinderResultList : kFinderNameField));
}

bool TakeChoice(HWND screen)
{
    const LRESULT row = SendDlgItemMessage(screen, kFinderResultList, LB_GETCURSEL);
    if (row < 0 || static_cast<size_t>(row) >= finder->found.size()) return false;
    *finder->chosen = finder->found[static_cast<size_t>(row)];
    return true;
}

LRESULT FinderProc(HWND screen, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!finder) return PvDefDialogProc(screen, message, wParam, lParam);
    if (message == WM_INITDIALOG) {
        CenterWindowOnScreen(screen);
        EnableWindow(GetDlgItem(screen, IDOK), false);
        SetFocus(GetDlgItem(screen, kFinderNameField));
    } else if (message == WM_COMMAND) {
        const int control = LOWORD(wParam);
        const int code = HIWORD(wParam);
        if (control == kFinderFindButton && code == BN_CLICKED) {
            FindEntries(screen);
            return 0;
        }
        if (control == kFinderResultList && code == LBN_DBLCLK) {
            if (TakeChoice(screen)) PvEndScreen(finder->screen, 1);
            return 0;
        }
        if (control == IDOK) {
            PvEndScreen(finder->screen, TakeChoice(screen) ? 1 : 0);
            return 0;
        }
        if (control == IDCANCEL) {
            PvEndScreen(finder->screen, 0);
            return 0;
        }
    }
    return PvDefDialogProc(screen, message, wParam, lParam);
}

}  // namespace

int FindCompetitor(HWND owner, CompetitorRow* row)
{
    FinderState state;
    state.chosen = row;
    finder = &state;
    PVSCREEN screen = PvLoadScreen(nullptr, kCompetitorFinderScreen, owner, &FinderProc);
    state.screen = screen;
    if (!screen) {
        finder = nullptr;
        ReportDialogCreateFailure();
        return 0;
    }
    PushHelpContext(kFinderHelp);
    PvSetHook(screen, &ScreenKeyHook);
    const INT_PTR result = PvRunModal(screen);
    PopHelpContext();
    finder = nullptr;
    if (result == 1) row->linkId = 0;
    return result == 1 ? 1 : 0;
}
