/*
 * Copies an entry, with what hangs on it, to a new id and on request splits a person with a
 * company into a company entry and its first contact. SplitCompanyEntry checks the rights, asks
 * for the id through RunSplitEntryDialog, inserts the main record, then copies contacts and
 * alternate addresses, and last the dependants. CopyEntryRecordsToNewId decides which numbers stay
 * behind, and the number map passed to CopyDependants must follow the same numbering. Nothing is
 * deleted from the old id here.
 */
#include "addressbook/entry/split_entry.h"

#include <cstring>
#include <optional>
#include <set>
#include <string>

#include "addressbook/entry/combine_entries.h"
#include "addressbook/entry/entry_copies.h"
#include "addressbook/entry/entry_alternate_addresses.h"
#include "addressbook/entry/entry_dependants.h"
#include "addressbook/list/entry_rows.h"
#include "addressbook/entry/new_entry_keys.h"
#include "addressbook/list/open_files.h"
#include "core/busy_windows.h"
#include "core/error_report.h"
#include "core/fields/field_manager.h"
#include "core/help_context.h"
#include "core/text_store.h"
#include "data/entry_record.h"
#include "data/extended_get.h"
#include "data/record_calls.h"
#include "platform/ui/cursors.h"
#include "platform/ui/dialog_runtime.h"

#include <QApplication>
#include <QScreen>

namespace {

constexpr int kOldIdField = 102;
constexpr int kNewIdField = 104;
constexpr int kSplitCompanyField = 105;
constexpr uint16_t kHelpSplitEntry = 51221;
// The address block cleared for the person: organisation line to postal code.
constexpr size_t kAddressBlockOffset = 822;
// Together with the offset this covers bytes 822 to 1541 of the record. Both are raw positions, so
// a change to the layout of EntryRecord has to be followed here.
constexpr size_t kAddressBlockSize = 720;

// When set, it replaces the whole dialog, including the field validation, which is one reason
// SplitCompanyEntry checks the id again.
SplitDialogRunner dialogRunner = nullptr;
void (*calendarRefresh)() = nullptr;

INT_PTR SplitEntryDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        if (QWidget* w = window.widget()) {
            if (const QScreen* s = w->screen() ? w->screen() : QApplication::primaryScreen())
                w->move(s->availableGeometry().center() - QPoint(w->width() / 2, w->height() / 2));
        }
        // Paired with the PopHelpContext in RunSplitEntryDialog after the modal run.
        PushHelpContext(kHelpSplitEntry);
        SetCursor(nullptr);
        return 1;
    }
    return PvDefDialogProc(window, message, wParam, lParam);
}

LRESULT CheckNewEntryIdField(HWND field, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == PVM_VALIDATE) {
        const PVSCREEN screen = PvGetScreen(GetParent(field));
        const char* id = static_cast<const char*>(PvGetFieldData(screen, kNewIdField));
        PvGetField(screen, kNewIdField);
        // Refusing with -1 reports the error at the field while the dialog is still open, so the
        // user can correct an empty or used id.
        if (CheckNewEntryId(id) != 0) {
            PvReportFieldError(screen, kNewIdField, GetText(kTextSplitIdUnusable));
            return -1;
        }
        return 0;
    }
    if (message == WM_SETFOCUS) ShowFieldHelpText(field);
    return PvCallFieldDefault(field, message, wParam, lParam);
}

int InsertEntry(EntryRecord* record)
{
    // The record was copied from a stored one; its record id is blanked so that the new record
    // does not carry the same one.
    record->id = RecordId{};
    uint32_t length = kEntryRecordSize;
    uint8_t key[64] = {};
    return InsertRecord(kEntryFile, record, &length, key, 0, MainFileTable());
}

// The highest contact number below the alternate addresses that the id holds.
uint16_t HighestContactNumber(const char* id)
{
    DoomedRecords contacts;
    CollectEntryRecords(id, 1, kLastContactNumber, true, contacts);
    // Taking the last element relies on the records being collected in ascending contact number; 0
    // means the entry has no contacts.
    return contacts.empty() ? 0 : contacts.back().entryKey.Contact_Number;
}

}  // namespace

void TurnIntoCompany(EntryRecord& record)
{
    // Must come before Company is cleared, since the company's name moves into the last name
    // field.
    std::memcpy(record.Last_Name, record.Company, sizeof record.Last_Name);
    std::memset(record.Company, 0, sizeof record.Company);
    std::memset(record.RecType, 0, sizeof record.RecType);
    record.RecType[0] = '1';
    for (char* field : {record.MrMs, record.First_Name, record.middleInitial, record.Position, record.salutation})
        std::memset(field, 0, 80);
    record.listRowWord = 0;
    record.splitOffContact = 0;
    record.contactOption = 0;
    CopyTextField(record.nameKind, sizeof record.nameKind, "C");
}

void TurnIntoFirstContact(EntryRecord& record, const char* newId)
{
    record.key = MakeEntryKey(newId, 1);
    std::memset(reinterpret_cast<char*>(&record) + kAddressBlockOffset, 0, kAddressBlockSize);
    // The first character makes the record a contact, the second notes that it belongs to a
    // company; the split-off contacts below get the same second character.
    record.RecType[0] = '3';
    record.RecType[1] = '1';
    record.splitOffContact = 1;
    record.contactOption = 1;
    CopyTextField(record.nameKind, sizeof record.nameKind, "I");
}

namespace {

// Contacts and alternate addresses of the old id under the new one; with the
// company split off the contacts move up by one. The numbers of those the user may
// not see, and of alternate addresses the user may not add, go into hidden: what
// hangs on them stays behind.
void CopyEntryRecordsToNewId(const char* oldId, const char* newId, bool split, std::set<uint16_t>& hidden,
                             int* alternatesLeft)
{
    const bool mayAddAlternates = (EditorRightsWord(4) & kAlternateRightCreate) != 0;
    static EntryRecord record;
    uint8_t key[256] = {};
    // Starts at contact number 1, because the caller has already inserted the main record.
    const EntryKey start = MakeEntryKey(oldId, 1);
    std::memcpy(key, &start, sizeof start);
    uint32_t length = kEntryRecordSize;
    int status = GetRecord(rm::kGetGreaterOrEqual, kEntryFile, &record, &length, key, 0, kNoLock, MainFileTable());
    while (status == 0 && BelongsTo(record.key, oldId, 0)) {
        uint32_t position = 0;
        // The position is needed to find the way back after the insert into the same file.
        if (CurrentRecordPosition(kEntryFile, key, 0, &position)) return;
        if (record.key.Contact_Number >= kFirstAlternateNumber && !mayAddAlternates) {
            hidden.insert(record.key.Contact_Number);
            // Counted apart from the hidden records, so that the caller can tell a missing right
            // from records the user may not see.
            ++*alternatesLeft;
        } else if (MaySeeRecord(&record, kEntryRecords)) {
            static EntryRecord copy;
            copy = record;
            uint16_t number = record.key.Contact_Number;
            if (split) {
                copy.RecType[1] = '1';
                // With the split the person becomes contact 1, so old contacts 1 and 2 become 2
                // and 3, while alternate addresses keep their numbers. The test here is by kind,
                // the caller's map goes by number range; the two must agree or dependants land on
                // the wrong record.
                if (record.RecType[0] == '4') {
                    std::memset(copy.Company, 0, sizeof copy.Company);
                } else {
                    ++number;
                    copy.contactOption = 1;
                }
            }
            copy.key = MakeEntryKey(newId, number);
            InsertEntry(&copy);
        } else {
            hidden.insert(record.key.Contact_Number);
        }
        std::memcpy(&record, &position, sizeof position);
        length = kEntryRecordSize;
        if (GetRecordDirect(kEntryFile, &record, &length, key, 0, kNoLock, MainFileTable())) return;
        length = kEntryRecordSize;
        status = GetRecord(rm::kGetNext, kEntryFile, &record, &length, key, 0, kNoLock, MainFileTable());
    }
}

void AddRow(EntryListWindow* window, const char* id, uint16_t contact)
{
    // The row is built from EntryBuffer, so the record is read into it first and stays there
    // afterwards.
    if (ReadEntryRecord(id, contact, &EntryBuffer, kNoLock) != 0) return;
    char name[400] = {};
    void* data = MakeEntryListNode(name, 0, kRowFull, nullptr);
    if (ItemNode* row = data ? InsertItemSorted(name, data) : nullptr) window->SetCurrentRow(row);
    else FreeEntryRowData(data);
}

}  // namespace

void SetSplitDialogRunner(SplitDialogRunner runner) { dialogRunner = runner; }
void SetSplitCalendarRefresh(void (*refresh)()) { calendarRefresh = refresh; }

int CheckNewEntryId(const char* id)
{
    // EntryIdExists looks up contact number 0, so the id is refused when a main record already has
    // it; its form is not checked.
    if (!id || !*id || EntryIdExists(id)) return -1;
    return 0;
}

int RunSplitEntryDialog(HWND parent, SplitRequest& request)
{
    if (dialogRunner) return dialogRunner(parent, request);
    SetCursor(LoadStandardCursor(IDC_WAIT));
    const PVSCREEN screen = PvLoadScreen(nullptr, kSplitEntryDialog, parent, &SplitEntryDialogProc);
    SetCursor(nullptr);
    if (!screen) {
        ReportDialogCreateFailure();
        return 0;
    }
    PvSetHook(screen, &ScreenKeyHook);
    PvBindField(screen, kOldIdField, request.oldId, sizeof request.oldId);
    PvBindField(screen, kNewIdField, request.newId, sizeof request.newId);
    PvBindField(screen, kSplitCompanyField, &request.splitCompany, sizeof request.splitCompany);
    PvSetFieldCallback(screen, kNewIdField, &CheckNewEntryIdField);
    PvPutAllFields(screen);
    PvProtectField(screen, kOldIdField);
    if (!request.companyAllowed) {
        // Reset as well as disabled, so a value preset in the request cannot ask for a split the
        // entry does not allow.
        request.splitCompany = 0;
        PvDisableField(screen, kSplitCompanyField);
    }
    PvSetFocusField(screen, kNewIdField);
    const INT_PTR result = PvRunModal(screen);
    PopHelpContext();
    if (result == -1) {
        ReportDialogCreateFailure();
        return 0;
    }
    return result == IDOK ? IDOK : 0;
}

int SplitCompanyEntry(EntryListWindow* window)
{
    if (!window || !window->CurrentRow() || !window->CurrentRow()->data) return 0;
    if (!HoldsEntryRight(kRightAddEntries, kTextNoAddRight)) return 0;
    OpenFiles files{kEntryFile, kFieldValueFile, kNoteFile, kDocumentFile, kAppointmentFile, kTaskFile};
    if (!files.ok) return 0;
    const std::string oldId = RowEntryId(window->CurrentRow()->data).c_str();
    if (ReadEntryRecord(oldId.c_str(), 0, &EntryBuffer, kNoLock) != 0 || !MaySeeRecord(&EntryBuffer, kEntryRecords)) {
        ShowMessage(kTextSplitEntryUnreadable, 2);
        return 0;
    }
    static EntryRecord original;
    // Kept apart from EntryBuffer, which AddRow overwrites, and used as the source of both new
    // records.
    original = EntryBuffer;

    SplitRequest request;
    CopyTextField(request.oldId, sizeof request.oldId, oldId.c_str());
    // Not forced: with the switch off the proposed id stays empty and the user has to type one.
    MakeNewEntryId(request.newId, 0);
    request.companyAllowed = original.RecType[0] == '2' && HasSignificantText(original.Company);
    if (RunSplitEntryDialog(HWND(), request) != IDOK) return 0;
    // Checked again after the dialog, because another station may have taken the id in the
    // meantime.
    if (CheckNewEntryId(request.newId) != 0) {
        ShowMessage(kTextSplitIdUnusable, 2);
        return 0;
    }
    const bool split = request.splitCompany && request.companyAllowed;
    if (split && HighestContactNumber(oldId.c_str()) >= kLastContactNumber) {
        // The contacts move up by one: the last one would leave the contacts' range.
        ShowMessage(kTextNumbersUsedUp, 2);
        return 0;
    }
    const char* newId = request.newId;

    static EntryRecord made;
    made = original;
    made.key = MakeEntryKey(newId, 0);
    if (split) TurnIntoCompany(made);
    // The main record goes in first. If it is refused, nothing has been written yet and the split
    // simply ends.
    if (InsertEntry(&made) != 0) {
        ShowMessage(kTextSplitIdUnusable, 2);
        return 0;
    }
    if (split) {
        // Started again from the original, since TurnIntoCompany has already moved the company
        // name and cleared the personal fields in made.
        made = original;
        TurnIntoFirstContact(made, newId);
        InsertEntry(&made);
    }

    WaitCursorOn();
    std::set<uint16_t> hidden;
    int alternatesLeft = 0;
    CopyEntryRecordsToNewId(oldId.c_str(), newId, split, hidden, &alternatesLeft);
    // Tells the dependants which new number they belong to. With the split 0 becomes 1 and 1
    // becomes 2, so what hung on the person follows to the first contact; alternate addresses keep
    // their number, and nullopt leaves a dependant behind.
    const ContactNumberMap map = [split, &hidden](uint16_t number) -> std::optional<uint16_t> {
        if (hidden.count(number)) return std::nullopt;
        return split && number < kFirstAlternateNumber ? static_cast<uint16_t>(number + 1) : number;
    };
    bool appointments = false;
    // The set holds both sorts of omitted numbers. With three numbers in it and two alternates
    // counted, one record was hidden from the user and the message is due.
    bool hiddenLeft = hidden.size() > static_cast<size_t>(alternatesLeft);
    for (const DependantFile* kind : {&kFieldValueDependants, &kNoteDependants, &kDocumentDependants,
                                      &kAppointmentDependants, &kTaskDependants}) {
        CopyOutcome outcome;
        CopyDependants(*kind, oldId.c_str(), {0, 0xFFFF}, newId, map, nullptr, &outcome);
        hiddenLeft = hiddenLeft || outcome.hiddenLeft;
        if (outcome.copied && kind == &kAppointmentDependants) appointments = true;
    }
    WaitCursorOff();

    PushItemList();
    LoadItemListState(&window->List());
    AddRow(window, newId, 0);
    // Added second, so the person's row ends up current when both rows go in.
    if (split) AddRow(window, newId, 1);
    StoreItemListState(&window->List());
    PopItemList();
    window->Update();
    window->NotifyCurrentEntryChanged();
    // The refresh is optional and is called only when an appointment was really copied.
    if (appointments && calendarRefresh) calendarRefresh();
    if (hiddenLeft) ShowMessage(kTextHiddenNotCopied, 2);
    if (alternatesLeft) HoldsAlternateAddressRight(kAlternateRightCreate);
    return 1;
}
