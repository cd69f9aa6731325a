#include "mail/mass_mailing.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>

#include "addressbook/list/entry_rows.h"
#include "calendar/day_rows.h"
#include "opportunities/records/opportunity_rows.h"
#include "core/busy_windows.h"
#include "core/checked_format.h"
#include "core/error_report.h"
#include "core/text_store.h"
#include "data/entry_record.h"
#include "data/field_definitions.h"
#include "data/file_table.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/user_file_record.h"
#include "framework/framework_seams.h"
#include "framework/item_list.h"
#include "framework/list_window.h"
#include "framework/window_table.h"
#include "mail/desktop_mail.h"
#include "mail/email_message.h"
#include "mail/email_preferences.h"
#include "mail/entry_lookup.h"
#include "mail/mail_layer.h"
#include "mail/message_documents.h"
#include "mail/outgoing_mail.h"
#include "mail/reply_forward.h"
#include "oledocs/document_insert.h"
#include "printing/email_recipients.h"
#include "printing/labels.h"
#include "printing/merge_fields.h"

namespace {

constexpr int kWithoutAddressQuestion = 4046;
constexpr int kCollectingTitle = 4048;
constexpr int kCollectedCount = 4049;
constexpr int kSentWithoutSummary = 6006;
constexpr int kSentSummary = 6007;
constexpr int kOneSent = 6008;
constexpr int kSendingTitle = 6009;
constexpr int kSendingCount = 6010;
constexpr int kNotSent = 6012;
constexpr int kSendFailedText = 34700;
constexpr int kFaxFieldName = 326;
constexpr size_t kAddressLimit = 119;
constexpr char kFaxLead[] = "FAX:";

// The framework's rights words: 1 the field values' (998), 3 the notes' (1002).
constexpr int kValuesWord = 1;
constexpr int kNotesWord = 3;
// The history setting: the user-record word at 982.
constexpr int kHistoryWord = 0;

// Window kinds.
constexpr int kAddressBookKind = 0;
constexpr int kContactsKind = 1;
constexpr int kHotlistKind = 6;
constexpr int kCalendarKind = 5;
constexpr int kJournalKind = 7;
constexpr int kIncomeExpenseKind = 8;
constexpr int kEmailKind = 10;
constexpr int kOpportunitiesKind = 9;

bool IsOpportunityList(HWND list) { return list && GetListWindowKind(list) == kOpportunitiesKind; }

// The entry files a mailing reads, open for as long as it runs.
class MailingFiles {
 public:
  MailingFiles() {
    for (DataFileNumber file : kFiles) open_[Index(file)] = OpenDataFile(file, 0, "", 0, MainFileTable(), 0) == 0;
  }
  ~MailingFiles() {
    for (DataFileNumber file : kFiles)
      if (open_[Index(file)]) CloseDataFile(file, MainFileTable());
  }
  MailingFiles(const MailingFiles&) = delete;
  MailingFiles& operator=(const MailingFiles&) = delete;

 private:
  static constexpr DataFileNumber kFiles[] = {kEntryFile, kFieldValueFile, kDefinitionFile};
  static size_t Index(DataFileNumber file) {
    for (size_t i = 0; i < std::size(kFiles); ++i)
      if (kFiles[i] == file) return i;
    return 0;
  }
  bool open_[std::size(kFiles)] = {};
};

// Copies of the sent message as documents of the entries: the first asks for the
// name and owner, the others take them.
class SentMessageDocuments {
 public:
  explicit SentMessageDocuments(const MailItem& item) {
    message_.GetMailItem() = item;
    MailItem& m = message_.GetMailItem();
    // Stamped as sent now.
    const CalendarDate today = GetTodayDate();
    const ClockTime now = GetCurrentClockTime();
    m.day = today.day;
    m.month = today.month;
    m.year = today.year;
    m.hour = now.hour;
    m.minute = now.minute;
    m.second = now.second;
    // From the account the mailing goes out by, as the sent message says.
    if (const MailAccount* account = MailLayer::Instance().account()) {
      m.originatorAddress = account->address;
      m.originatorName = account->displayName.empty() ? account->address : account->displayName;
    }
    message_.SetFullMessage();
  }
  // The copy of the message that went to the entry at `address`.
  bool Save(HWND parent, const MailingEntry& entry, const std::string& address) {
    message_.linkedEntry() = entry.key;
    message_.GetMailItem().recipients = {MailRecipient{entry.name, address, 0, 0, kRecipientTo}};
    if (!choice_) {
      SaveDocumentChoice choice;
      if (!RunSaveDocumentDialog(parent, message_, 1, &choice)) return false;
      choice_ = choice;
      return true;
    }
    return SaveMessageAsDocument(message_, choice_->name, choice_->ownerMode, choice_->owner.c_str()) != 0;
  }

 private:
  EmailMessage message_;
  std::optional<SaveDocumentChoice> choice_;
};

bool FaxAllowed() {
  const MailAccount* account = MailLayer::Instance().account();
  return account && !account->faxDomain.empty();
}

// The entry of the current row of the daily calendar's list; none outside the
// daily view.
EntryKey DayListCurrentEntry() {
  const FrameworkSeams& seams = GetFrameworkSeams();
  if (!seams.calendarViewType || seams.calendarViewType() != kCalendarDaily || !seams.dailyCalendarWindow) return {};
  const HWND daily = seams.dailyCalendarWindow();
  const HWND list = daily ? GetFirstChildWindow(daily) : HWND();
  ItemNode** current = list ? GetListWindowCurrentItemRef(list) : nullptr;
  const DayRow* row = current ? DayRowOf(*current) : nullptr;
  if (row == nullptr || row->entryKey[0] == '\0') return {};
  const std::string id(row->entryKey, strnlen(row->entryKey, sizeof row->entryKey));
  int16_t contact = 0;
  std::memcpy(&contact, &row->contactNumber, sizeof contact);
  return MakeEntryKey(id.c_str(), static_cast<uint16_t>(contact));
}

// The entry's name as the lists show it, for a message about the entry (file 1
// open); its id when it cannot be read.
std::string EntryShownName(const EntryKey& key) {
  MergeEntry entry;
  char name[sizeof entry.record.displayName] = {};
  if (ReadAddressBookRecord(EntryKeyId(key), key.Contact_Number, &entry) == 0) FormatEntryName(&entry.record, name, 0);
  return name[0] != '\0' ? std::string(name) : EntryKeyId(key);
}

// An entry's e-mail field is text anyone could have typed, imported or received:
// an address that cannot go into a message is refused with the entry named
// before anything is sent. False when the user was told.
bool AddressUsable(const MailingEntry& entry, const std::string& address) {
  const std::string fault = AddressFault(address);
  if (fault.empty()) return true;
  ShowErrorMessage(kSendFailedText, BadAddressMessage(entry.name, fault));
  return false;
}

// Addresses the message to the one entry of the window; 0 when its address
// cannot be used (the user was told), else 1.
int AddressToEntry(const EntryKey& key, MailItem& item) {
  MailingFiles files;
  const std::string address = EntryEmailAddress(key);
  if (address.empty()) return 1;
  if (!AddressUsable({key, EntryShownName(key)}, address)) return 0;
  AddRecipientText(address, item, 1);
  return 1;
}

}  // namespace

std::vector<MailingEntry> ChosenListEntries(HWND list, int selection, bool secondKey) {
  std::vector<MailingEntry> entries;
  if (!list || !PushItemList()) return entries;
  if (ItemNode** current = BindListWindowList(list)) {
    auto take = [&entries, secondKey](const ItemNode* node) {
      if (node == nullptr || node->data == nullptr) return;
      if (secondKey) {
        // An opportunity's row names its entry after its own key; read by bytes,
        // as the row is packed.
        OpportunityListItem row{};
        std::memcpy(&row, node->data, offsetof(OpportunityListItem, competitorId));
        const std::string id(row.entryId, strnlen(row.entryId, sizeof row.entryId));
        if (!id.empty()) entries.push_back({MakeEntryKey(id.c_str(), row.entryContactNumber), node->name});
        return;
      }
      entries.push_back({MakeEntryKey(RowEntryId(node->data).c_str(), RowContactNumber(node->data)), node->name});
    };
    if (selection == kEmailCurrentEntry) {
      take(*current);
    } else {
      for (ItemNode* node = GetFirstItem(); node; node = node->next)
        if (selection == kEmailListedEntries || (node->flags & kItemMarked)) take(node);
    }
  }
  PopItemList();
  return entries;
}

std::string EntryEmailAddress(const EntryKey& key) {
  if (EntryKeyId(key).empty()) return {};
  char name[64] = {};
  const uint16_t field = GetEmailFieldNumber(name);
  if (field == 0 || !CanSeeDefinition(field)) return {};
  if ((UserRightsWord(kValuesWord) & 0x1) == 0) return {};
  return ReadUserFieldText(key, field, kAddressLimit);
}

std::string EntryFaxAddress(const EntryKey& key) {
  MergeEntry entry;
  if (ReadAddressBookRecord(EntryKeyId(key), key.Contact_Number, &entry) != 0) return {};
  const std::string number = ResolveMergeField(MergeFieldOptions{}, &entry, Text(kFaxFieldName));
  return number.empty() ? std::string() : kFaxLead + number;
}

bool ConfirmEntriesWithoutAddress(HWND, const std::vector<MailingEntry>& entries) {
  int without = 0;
  for (const MailingEntry& e : entries) without += EntryEmailAddress(e.key).empty() ? 1 : 0;
  if (without == 0 || entries.size() < 2) return true;
  return AskYesNo(kWithoutAddressQuestion, 0, without, static_cast<int>(entries.size())) == 1;
}

void AddRecipientText(const std::string& address, MailItem& item, int recipientKind) {
  const int32_t type = recipientKind == 2 ? kRecipientCc : recipientKind == 3 ? kRecipientBcc : kRecipientTo;
  // Our mail layer sends to addresses, not to names it would look up.
  AddMailRecipient(item, MailRecipient{address, address, 0, 0, type});
}

int WriteMailHistoryNotes(const std::string& text, const MailingEntry& entry) {
  const int mode = UserRecordBuffer.user.words982[kHistoryWord];
  if (text.empty() || mode == 0 || (UserRightsWord(kNotesWord) & 0x2) == 0) return 0;
  int written = 0;
  if ((mode == 1 || mode == 3) && InsertNoteRecord(text, entry.name, EntryKeyId(entry.key), entry.key.Contact_Number) == 0)
    ++written;
  const std::string user(CurrentUserId, strnlen(CurrentUserId, sizeof CurrentUserId));
  if ((mode == 2 || mode == 3) && InsertNoteRecord(text, entry.name, user, 0) == 0) ++written;
  return written;
}

MailingResult SendMassMailing(HWND parent, const std::vector<MailingEntry>& entries, const MailItem& draft,
                              bool keepCopy) {
  MailingResult result;
  MailingFiles files;
  std::vector<std::string> addresses;
  addresses.reserve(entries.size());
  for (const MailingEntry& entry : entries) {
    addresses.push_back(EntryEmailAddress(entry.key));
    if (!addresses.back().empty() && !AddressUsable(entry, addresses.back())) return result;
  }
  if (!ConfirmEntriesWithoutAddress(parent, entries)) return result;
  MailLayer& layer = MailLayer::Instance();
  const bool historyWanted = (UserRightsWord(kNotesWord) & 0x2) && UserRecordBuffer.user.words982[kHistoryWord] != 0;
  const bool faxAllowed = FaxAllowed();
  std::string history;
  int handle = 0;
  MailItem item = draft;
  const int start = layer.InitSendMassMail(parent, &handle, faxAllowed, historyWanted ? &history : nullptr, item);
  // The user cancelled the message: nothing to tell.
  if (start == 2) return result;
  if (start != 0) {
    // A mailing that cannot start is told, not passed over.
    ShowInfoMessage(kNotSent);
    return result;
  }
  result.started = true;
  const bool copies = keepCopy && MayAddDocuments();
  std::unique_ptr<SentMessageDocuments> documents;
  if (copies) documents = std::make_unique<SentMessageDocuments>(item);
  const bool busy = entries.size() > 1 && BeginBusy(parent, nullptr, 1, 5) != 0;
  if (busy) {
    SetBusyText(1, Text(kSendingTitle).c_str());
    // The count from the start: the window's own third line repeated its second.
    SetBusyText(3, FormatText(Text(kSendingCount), 0).c_str());
  }
  std::string failure;
  for (size_t i = 0; i < entries.size(); ++i) {
    const MailingEntry& entry = entries[i];
    ++result.total;
    std::string address = addresses[i];
    if (address.empty() && faxAllowed) address = EntryFaxAddress(entry.key);
    if (address.empty()) {
      ++result.withoutAddress;
    } else if (layer.SendMassMailMsg(handle, entry.name, address, item, &failure) == 0) {
      ++result.sent;
      if (documents && documents->Save(parent, entry, address)) ++result.copies;
      result.notes += WriteMailHistoryNotes(history, entry);
    }
    if (busy) {
      SetBusyText(3, FormatText(Text(kSendingCount), result.sent).c_str());
      if (PumpBusyMessages()) break;
    }
  }
  if (busy) EndBusy(parent);
  if (result.total < 2 && result.sent == 0 && !failure.empty()) {
    // The one message was refused: the user learns why (the server's or the
    // connection's answer), not only that it was not sent.
    ShowErrorMessage(kSendFailedText, failure);
  } else if (result.total < 2) {
    ShowInfoMessage(result.sent == 1 ? kOneSent : kNotSent);
  } else if (result.withoutAddress > 0) {
    ShowInfoMessage(kSentWithoutSummary, result.sent, result.withoutAddress, result.total);
  } else {
    ShowInfoMessage(kSentSummary, result.sent);
  }
  layer.DeInitSendMassMail(handle);
  return result;
}

int SendToChosenEntries(HWND parent, HWND list, const EmailRecipients& choice, MailItem& item) {
  if (choice.massMailing && choice.selection != kEmailNoEntry && choice.selection != kEmailNoDialog) {
    SendMassMailing(parent, ChosenListEntries(list, choice.selection, IsOpportunityList(list)), item, choice.keepCopy);
    return 0;
  }
  if (choice.selection == kEmailNoDialog || choice.selection == kEmailNoEntry) return 1;
  MailingFiles files;
  const std::vector<MailingEntry> entries = ChosenListEntries(list, choice.selection, IsOpportunityList(list));
  const bool busy = choice.selection != kEmailCurrentEntry && BeginBusy(parent, nullptr, 1, 5) != 0;
  if (busy) {
    SetBusyText(1, Text(kCollectingTitle).c_str());
    SetBusyText(3, FormatText(Text(kCollectedCount), 0).c_str());
  }
  int with = 0, without = 0;
  for (const MailingEntry& entry : entries) {
    const std::string address = EntryEmailAddress(entry.key);
    if (!address.empty() && !AddressUsable(entry, address)) {
      if (busy) EndBusy(parent);
      return 0;
    }
    if (address.empty()) {
      ++without;
    } else {
      AddRecipientText(address, item, choice.recipientKind);
      ++with;
    }
    if (busy) {
      SetBusyText(3, FormatText(Text(kCollectedCount), with).c_str());
      if (PumpBusyMessages()) {
        EndBusy(parent);
        return 0;
      }
    }
  }
  if (busy) EndBusy(parent);
  if (entries.size() > 1 && without > 0)
    return AskYesNo(kWithoutAddressQuestion, 0, without, static_cast<int>(entries.size())) == 1 ? 1 : 0;
  return 1;
}

int SendEmailToSelectedEntries(HWND parent, MailItem& item) {
  const int kind = GetActiveWindowKind();
  const bool listed =
      kind == kAddressBookKind || kind == kContactsKind || kind == kHotlistKind || kind == kOpportunitiesKind;
  HWND list = listed ? GetKindListWindow(kind) : HWND();
  if (kind == kCalendarKind && item.recipients.empty()) {
    // The daily view addresses the message to the entry of the day's current row.
    return AddressToEntry(DayListCurrentEntry(), item);
  }
  if (!list && item.recipients.empty()) {
    // The windows of no entry start the message without recipients; the others
    // address it to the current entry.
    if (kind == kCalendarKind || kind == kJournalKind || kind == kIncomeExpenseKind || kind == kEmailKind || kind < 0)
      return 1;
    return AddressToEntry(CurrentDocumentEntry(), item);
  }
  EmailRecipients choice;
  if (!RunEmailRecipientsDialog(parent, item.recipients.empty() ? list : HWND(), &choice, false, false)) return 0;
  return SendToChosenEntries(parent, list, choice, item);
}

void RunSendEmailCommand(HWND frame) {
  if (!ShowEmailRequirementsIfNeeded(frame)) return;
  MailItem item = NewMessageItem(std::string());
  if (!SendEmailToSelectedEntries(frame, item)) return;
  MailLayer::Instance().SendMailMsgEx(frame, item, DesktopMailComposing() ? 1 : 0);
}
