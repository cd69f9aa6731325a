/*
 * Builds the list of messages in a mail folder and supplies what the list window calls back for:
 * columns, painting, order, type-ahead and events. CreateEmailList registers these functions, and
 * from then on the list window drives them. EmailRowText gives what a cell shows and EmailRowKey
 * what it is sorted by. The mail store, the sort column and the user's settings are looked up at
 * each call, so the functions follow a change of any of them. Commands on messages are passed on
 * to the store.
 */
#include "mail/email_list.h"

#include <algorithm>
#include <cstring>

#include "addressbook/windows/list_popup_menu.h"
#include "core/collation.h"
#include "core/date_time.h"
#include "core/error_report.h"
#include "core/fields/list_appearance.h"
#include "core/text_store.h"
#include "framework/base_view.h"
#include "framework/list_window.h"
#include "mail/email_message.h"
#include "mail/entry_lookup.h"
#include "framework/window_table.h"
#include "mail/email_window.h"
#include "mail/mail_store.h"
#include "data/user_file_record.h"
#include "mail/email_preferences.h"
#include "platform/resources/resource_module.h"
#include "platform/ui/drawing_context.h"
#include "preferences/page_settings.h"

#include <map>

namespace {

constexpr COLORREF kBlue = 0xFF0000;  // red 0, green 0, blue 255 as a COLORREF
// The 0 is never looked up: SetUpEmailColumns writes the first heading itself.
constexpr int kHeadingTexts[kEmailColumnCount] = {0, 33444, 33445, 33446, 33447, 33448};
constexpr std::uint32_t kStatusColumnFlags = 33;
constexpr std::uint32_t kTextColumnFlags = 131;
constexpr int kUnknownEvent = 33246;
constexpr size_t kTextLimit = 79;

MailStore* Store() { return CurrentMailStore(); }

// Whether the list shows recipients rather than senders: the store's sent-mail
// folders do.
bool ListsRecipients() {
  MailStore* store = Store();
  return store != nullptr && store->ListsRecipients();
}

// Cuts at 79 bytes. The name, subject and entry columns go through here for sorting and type-ahead
// too, so texts that differ only after that point count as equal.
std::string Cut(std::string text) {
  if (text.size() > kTextLimit) text.resize(kTextLimit);
  return text;
}

constexpr COLORREF kSeeThrough = 0xFF00FF;  // magenta
constexpr int kHeadingBitmap = 367;
constexpr int kMinimumStatusWidth = 20;

// The status pictures, loaded once for the program's life (as the list window's
// own pictures are); tried again while the resource module is not open yet.
HBITMAP StatusBitmap(int number) {
  // The map is created on the heap and never destroyed, so no destructor runs at program end. Only
  // pictures that did load are stored, which is what lets a failed one be tried again.
  static auto& loaded = *new std::map<int, HBITMAP>;
  if (auto it = loaded.find(number); it != loaded.end()) return it->second;
  const ResourceModule* module = GetResourceModule();
  HBITMAP bitmap = module != nullptr ? LoadBitmap(module, ResourceId(static_cast<uint32_t>(number))) : nullptr;
  if (bitmap != nullptr) loaded.emplace(number, bitmap);
  return bitmap;
}

bool UnreadInBlue() { return ReadSetting(UserRecordBuffer.bytes, kUnreadBlueOffset, 2) != 0; }

void SetUpEmailColumns(HWND list) {
  SetListColumnCount(list, kEmailColumnCount);
  // Compact dates move the last two edges left by 10, to 69 and 84 instead of 79 and 94; the time
  // column stays 15 wide.
  const int dateEdge = CompactDates ? 69 : 79;
  const int edges[kEmailColumnCount] = {5, 21, 40, 58, dateEdge, dateEdge + 15};
  for (int c = 0; c < kEmailColumnCount; ++c) {
    const std::string heading = c == 0 ? std::string("Status") : std::string(GetText(kHeadingTexts[c]));
    DefineListColumn(list, c, edges[c], kBlue, heading.c_str(), c == 0 ? kStatusColumnFlags : kTextColumnFlags,
                     c == 0 ? StatusBitmap(kHeadingBitmap) : nullptr);
  }
}

// Draws one row: the status picture first, then the five text cells from left to right. A row
// without a message stays blank.
void PaintEmailRow(HWND, ItemNode* node, int xOffset, int y, HDC dc, int charWidth, int height, int lineHeight,
                   const ListColumn* columns, int) {
  const EmailMessage* message = MailStore::RowMessage(node);
  if (!message) return;
  int left = xOffset + charWidth;
  // DT_NOPREFIX shows an "&" in a subject as it is. Text wraps only when the row is taller than
  // one line.
  const UINT format = DT_NOPREFIX | (height > lineHeight ? DT_WORDBREAK : DT_SINGLELINE);
  // The colour is put back at the end, as otherwise the blue of an unread message would carry over
  // to whatever is drawn next.
  const COLORREF colour = GetTextColor(dc);
  const int status = EmailStatusBitmap(*message);
  if (status == kStatusUnreadAttached || status == kStatusUnread) {
    if (UnreadInBlue()) SetTextColor(dc, kBlue);
  }
  // Without column data each column is taken to end 40 pixels after its left side.
  const int statusRight = columns ? columns[0].rightEdgePx + xOffset : left + 40;
  // In a status column of 20 pixels or less the picture is left out instead of running into the
  // sender's name.
  if (statusRight - xOffset > kMinimumStatusWidth) {
    if (HBITMAP bitmap = StatusBitmap(status)) {
      BITMAP info{};
      GetObject(bitmap, sizeof info, &info);
      HDC memory = CreateCompatibleDC(dc);
      HBITMAP old = SelectObject(memory, bitmap);
      // Pixels in the see-through colour are not copied, so the row's background shows around the
      // picture.
      TransparentBlt(dc, left, y + 1, info.bmWidth, info.bmHeight, memory, 0, 0, info.bmWidth, info.bmHeight,
                     kSeeThrough);
      // The bitmap is cached for later rows, so it must be out of the memory context before that
      // is deleted; a bitmap can be selected into only one context at a time.
      SelectObject(memory, old);
      DeleteDC(memory);
    }
  }
  // Half a character's width separates each column from the one before.
  left = statusRight + charWidth / 2;
  for (int column = 1; column < kEmailColumnCount; ++column) {
    const int right = columns ? columns[column].rightEdgePx + xOffset : left + 40;
    RECT cell{left, y, right, y + height};
    const std::string text = EmailRowText(node, column);
    // Only the time column is aligned to the right. The length of -1 means the text ends at its
    // null character.
    DrawText(dc, text.c_str(), -1, &cell, format | (column == 5 ? DT_RIGHT : 0));
    left = right + charWidth / 2;
  }
  SetTextColor(dc, colour);
}

// Compares the typed letters with the start of the cell in the sort column. The status column has
// no text, so with that order, or with a negative sort column, the first text column is used.
int EmailTypeAhead(const ItemNode* node, const char* text, int length, int) {
  const std::string own = EmailRowText(node, std::max(1, GetItemSortColumn()));
  return CollateCompareN(own.c_str(), text, length);
}

// The row's data goes back to the current store; when there is no store or no data, nothing is
// done.
void ReleaseEmailRow(void* data) {
  if (MailStore* store = Store(); store && data) store->ReleaseFolderItem(static_cast<MessageRow*>(data));
}

}  // namespace

int EmailStatusBitmap(const EmailMessage& message) {
  const bool unread = (message.GetFlags() & kMailUnread) != 0;
  const bool attachments = (message.GetFlags() & kMailHasAttachments) != 0;
  if (unread) return attachments ? kStatusUnreadAttached : kStatusUnread;
  return attachments ? kStatusReadAttached : kStatusRead;
}

// The text of one cell. The status column and unknown columns give an empty string, as does a row
// without a message.
std::string EmailRowText(const ItemNode* row, int column) {
  const EmailMessage* message = MailStore::RowMessage(row);
  if (!message) return {};
  char text[64] = {};
  switch (column) {
    case 1:
      // In a folder of sent mail this column names the recipients, and sorting by it follows the
      // same names.
      return Cut(ListsRecipients() ? message->FormatRecipientNames(-1) : message->GetOriginatorName());
    case 2:
      return Cut(message->GetSubject());
    case 3:
      // linkedEntryName cannot be called on a const message, hence the cast; a caller cannot count
      // on the message staying untouched.
      return Cut(const_cast<EmailMessage*>(message)->linkedEntryName());
    case 4: {
      const CalendarDate date = message->GetDate();
      FormatDateText(text, date.year, date.month, date.day, 1);
      return text;
    }
    case 5: {
      int hour = 0, minute = 0, second = 0;
      message->GetTime(&hour, &minute, &second);
      FormatTimeText(text, hour, minute, second, 1);
      return text;
    }
    default:
      return {};
  }
}

// The sort key of a cell. Date and time have keys of their own, since their displayed form need
// not sort in order of time; the other text columns sort by what they show.
std::string EmailRowKey(const ItemNode* row, int column) {
  const EmailMessage* message = MailStore::RowMessage(row);
  if (!message) return {};
  switch (column) {
    case 0: {
      const bool unread = (message->GetFlags() & kMailUnread) != 0;
      const bool attachments = (message->GetFlags() & kMailHasAttachments) != 0;
      // In ascending order read messages come before unread ones, and within each group those
      // without attachments come first.
      return unread ? (attachments ? "4" : "3") : (attachments ? "2" : "1");
    }
    case 4:
      return message->FormatDateKey();
    case 5:
      return message->FormatTimeKey();
    default:
      return EmailRowText(row, column);
  }
}

// Compares from the sort column to the last one, then by message id. Sorted by column 3, rows with
// equal entries are ordered by date and time, and columns 1 and 2 play no part.
int CompareEmailRows(const ItemNode* a, const ItemNode* b) {
  const int first = GetItemSortColumn();
  if (first >= 0 && first < kEmailColumnCount) {
    for (int column = first; column < kEmailColumnCount; ++column) {
      const int order = CollateCompare(EmailRowKey(a, column).c_str(), EmailRowKey(b, column).c_str());
      if (order != 0) return order;
    }
  } else if (first >= kEmailColumnCount) {
    // A sort column past the last one makes all rows equal. A negative one skips the columns and
    // goes straight to the message ids.
    return 0;
  }
  const EmailMessage* ma = MailStore::RowMessage(a);
  const EmailMessage* mb = MailStore::RowMessage(b);
  if (!ma || !mb) return 0;
  // The ids decide between rows whose compared columns are all alike, so two messages with
  // different ids never count as equal.
  return ma->GetMessageId().compare(mb->GetMessageId());
}

// Answers 0 only for code 1; after every other code, and when there is no store, the result is -1,
// whether or not something was done.
int OnEmailListEvent(int code, ItemNode** current, HWND list, std::intptr_t, std::intptr_t, void*) {
  MailStore* store = Store();
  if (!store) return -1;
  switch (code) {
    case 1:
      return 0;
    case kListEventNew:
      // The empty address starts a message without a recipient filled in.
      store->ComposeMessage(std::string());
      break;
    case kListEventCommand4:
      store->DeleteMarkedMessages(current);
      break;
    case kListEventOpen:
      // The list may report no current row, so both the pointer and the row it points to are
      // tested.
      if (current && *current) store->ReadMessage(*current);
      break;
    case kListEventDrop: {
      // An Address Book entry dropped on the list: a new message to its address.
      // The drag's source is told by the kind of the view it came from.
      const int source = GetDragSourceKindValue();
      // Drops from views other than these three are ignored.
      if (source != kViewAddressBook && source != kViewContacts && source != kViewRelatedEntries) break;
      store->ComposeMessage(DraggedEntryAddress(GetDragItem()));
      break;
    }
    default:
      ShowInfoMessage(kUnknownEvent);
      break;
  }
  return -1;
}

// Returns an empty handle when the view is no window or no item list could be pushed.
HWND CreateEmailList(HWND view) {
  if (!IsWindow(view)) return HWND();
  RegisterListWindowClasses();
  // The calls from here to PopItemList work on the pushed item list. Each way out after this point
  // must pop it again, or the caller's list would not be the current one.
  if (!PushItemList()) {
    ReportError(32772, 0, 2);
    return HWND();
  }
  ResetItemList();
  // The same comparison goes to the item list here and to the window below; the two must agree, or
  // the rows would be ordered by two different rules.
  SetItemListCompare(&CompareEmailRows);
  SetItemTypeAheadCompare(&EmailTypeAhead);
  SetItemFreeCallback(&ReleaseEmailRow);
  ListWindowCreation creation;
  creation.creationHook = &LoadListSettingsOnCreation;
  creation.columnSetup = &SetUpEmailColumns;
  creation.compare = &CompareEmailRows;
  creation.painter = &PaintEmailRow;
  creation.eventProc = &OnEmailListEvent;
  creation.headerLines = 1;
  creation.columnCount = kEmailColumnCount;
  creation.controlId = kEmailListId;
  // A double click opens a message (on the empty list it writes a new one); rows
  // are marked for the commands on several messages and dragged onto folders and
  // entries; an entry dropped on the list starts a message to it.
  creation.options = kListOpenOnDoubleClick | kListNewOnEmptyDoubleClick | kListEvent4OnMarked |
                     kListEvent512OnMarked | kListRowsDraggable | kListAcceptsDrops;
  HWND list = CreateListWindow(view, creation);
  // When the window could not be created, the handlers are skipped but the pop below still runs,
  // and the empty handle is returned.
  if (list) {
    CreateListGridPen(list, 0);
    SetListDestroyHandler(list, &CloseEmailWindowFiles);
    SetListRightClickHandler(list, &ShowListPopupMenu);
    ShowWindow(list, true);
  }
  // A failed pop is reported, yet the window already made is still returned.
  if (!PopItemList()) ReportError(32773, 0, 1);
  return list;
}
