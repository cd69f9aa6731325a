#pragma once
// The wire of the document editor link, shared by the program (the server, a
// local socket of the main window) and the editor crvedit (its one client).
//
// Every frame has the same size: a 16-byte head and the 0x3400-byte block.
//   request (editor to program): kind kRequestFrame, code the request, value the
//     argument, the block the request's data;
//   answer (program to editor): kind kAnswerFrame, code the request answered,
//     value the result, the block as the request left it;
//   notice (program to editor, unasked): kind kNoticeFrame, code the message
//     (1038 please close with value 25, 1025 activate with value 5678, 2024 a
//     merge result with value the result), the block's first int32 the editor
//     window the notice is for (0 any).
// Numbers are little-endian; texts are Windows-1252 and end with a zero inside
// their fields.
//
// The editor names its own windows with small numbers of its own (1, 2, ...);
// where a request carries "the editor's window" (request 2 at offset 32, request
// 33 in its argument, requests 10 and 13 at offset 404) it is that number.

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>

namespace editor_link {

inline constexpr uint32_t kBlockSize = 0x3400;
// A piece of content travels behind a 60-byte head of the block.
inline constexpr uint32_t kPieceOffset = 60;
inline constexpr uint32_t kLargestPiece = kBlockSize - kPieceOffset;
inline constexpr int kConnectionSlots = 10;

inline constexpr uint32_t kRequestFrame = 0x51524B45;  // "EKRQ"
inline constexpr uint32_t kAnswerFrame = 0x53414B45;   // "EKAS"
inline constexpr uint32_t kNoticeFrame = 0x4F4E4B45;   // "EKNO"

struct FrameHead {
  uint32_t kind;
  int32_t code;
  int64_t value;
};
static_assert(sizeof(FrameHead) == 16);
inline constexpr size_t kFrameSize = sizeof(FrameHead) + kBlockSize;

// Requests of the editor.
enum Request : int {
  kGreeting = 1,
  kReadContent = 2,
  kChooseNumber = 3,
  kStoreContent = 4,
  kEditorClosing = 6,
  kDocumentStored = 7,
  kReadEntry = 9,
  kMergeField = 10,
  kEndMerge = 11,
  kListToFile = 12,
  kNextListEntry = 13,
  kEndList = 14,
  kHistoryNote = 15,
  kMergeFieldNames = 16,
  kReset = 17,
  kMergeHistoryNote = 19,
  kTemplateList = 20,
  kTemplateChoice = 21,
  kSaveDialog = 22,
  kListAvailable = 23,
  kListSourceDialog = 24,
  kMarkedRows = 26,
  kCurrentOnly = 27,
  kAllRows = 28,
  kStandardLetter = 30,
  kStandardFax = 31,
  kConnectionDocument = 32,
  kRegisterWindow = 33,
  kEndConnection = 34,
  kEditorStartedConnection = 35,
  kHistoryNotesOn = 36,
  // A modal dialog of the editor blocks its windows (argument 1), or is over (0):
  // the program does not hand it a document meanwhile.
  kEditorInDialog = 37,
};

// Messages the program sends unasked.
inline constexpr int kPleaseCloseMessage = 1038;
inline constexpr int kPleaseCloseCode = 25;
inline constexpr int kActivateMessage = 1025;
inline constexpr int kActivateCode = 5678;
inline constexpr int kMergeResultMessage = 2024;

// Answers of the greeting: what the editor may do with the document.
inline constexpr int kGreetingMayChange = 1;
inline constexpr int kGreetingTemplateMayChange = 100;
inline constexpr int kGreetingReadOnly = 200;
inline constexpr int kGreetingTemplateReadOnly = 300;
// Read content: nothing (more) to read; the document is another user's now.
inline constexpr int kReadEnd = 2;
inline constexpr int kReadLockedElsewhere = 400;
// No connection or a request refused.
inline constexpr int kFailed = -1;
// A request that needs the block came while the program has no link.
inline constexpr int kNoLink = -13;

// Block offsets.
inline constexpr size_t kIndexAt = 0;
// greeting (out)
inline constexpr size_t kGreetingNameAt = 0, kGreetingNameSize = 36, kGreetingIndexAt = 36, kGreetingSourceAt = 40,
                        kGreetingNoEntryAt = 44, kGreetingActionAt = 48;
// content (requests 2 and 4): index at 36
inline constexpr size_t kContentWindowAt = 32, kContentIndexAt = 36, kContinuationAt = 52, kPieceLengthAt = 54,
                        kContentLengthAt = 56;
// merge field (10) and next list entry (13)
inline constexpr size_t kFieldNameAt = 4, kFieldNameSize = 400, kNotifyWindowAt = 404;
// history notes (15, 19): the note text from 4 to the end of the block
inline constexpr size_t kNoteTextAt = 4;
// marked rows (26, out)
inline constexpr size_t kRowCountAt = 4;
// connection document (32, out)
inline constexpr size_t kDocumentNameAt = 4, kDocumentNameSize = 32, kDocumentTypeAt = 36, kDocumentNumberAt = 40;

// Lists the program answers (16 merge-field names, 20 and 22 templates, 22
// owners): a count and texts one after another, each ended by a zero; an item of
// a template list is its type (int32), number (int32) and name (32 bytes).
inline constexpr size_t kListCountAt = 4, kListItemsAt = 8;
inline constexpr size_t kTemplateItemSize = 40;

// template list (20, in): 0 the first-item flag.
// template choice (21, in): 0 index, 4 mode (0 choose, 1 delete, 2 release),
// 12 the item's type, 16 number, 20 text (32 bytes).
inline constexpr size_t kChoiceModeAt = 4, kChoiceTypeAt = 12, kChoiceNumberAt = 16, kChoiceTextAt = 20,
                        kChoiceTextSize = 32;

// save dialog (22): 0 index, 4 mode (1 fill new, 2 read new, 3 fill existing,
// 4 read existing), 32 the save-as flag.
// fill (out):
inline constexpr size_t kSaveAsAt = 32;
inline constexpr size_t kSaveAttachedAt = 36;        // 1 attach-to-entry chosen
inline constexpr size_t kSaveAttachEnabledAt = 40;   // the attach choice may be changed
inline constexpr size_t kSaveCompanyShownAt = 44;
inline constexpr size_t kSaveOwnerEnabledAt = 48;
inline constexpr size_t kSaveOwnerSelectedAt = 52;   // the owner choice shown (-1 none)
inline constexpr size_t kSaveNameAt = 64, kSaveNameSize = 32;
inline constexpr size_t kSaveAttachTextAt = 96, kSaveAttachTextSize = 160;
inline constexpr size_t kSaveCompanyAt = 256, kSaveCompanySize = 160;
inline constexpr size_t kSaveOwnersAt = 416, kSaveOwnersSize = 2048;     // count, then texts
inline constexpr size_t kSaveTemplatesAt = 2464;                           // count, then items
// read (in): 36 attached, 64 name, 72.. see below
inline constexpr size_t kSaveOwnerChoiceAt = 52;     // the owner choice taken (-1 none)
inline constexpr size_t kSaveTemplateTypeAt = 56, kSaveTemplateNumberAt = 60;

// list source dialog (24): 0 index, 4 mode (1 fill, 2 read)
// fill (out): 8 Address Book, 12 Contacts, 16 Hotlist, 20 Related Entries: each
// 1 when offered; 24 the contacts choice offered; 28 the source selected.
// read (in): 28 the source chosen (1, 2, 3, 4), 32 the contacts choice.
inline constexpr size_t kSourceModeAt = 4, kSourceOfferedAt = 8, kSourceContactsOfferedAt = 24,
                        kSourceSelectedAt = 28, kSourceContactsAt = 32;

inline int32_t GetInt(const uint8_t* block, size_t at) {
  int32_t v;
  std::memcpy(&v, block + at, sizeof v);
  return v;
}
inline void PutInt(uint8_t* block, size_t at, int32_t v) { std::memcpy(block + at, &v, sizeof v); }
inline uint16_t GetWord(const uint8_t* block, size_t at) {
  uint16_t v;
  std::memcpy(&v, block + at, sizeof v);
  return v;
}
inline void PutWord(uint8_t* block, size_t at, uint16_t v) { std::memcpy(block + at, &v, sizeof v); }
// A text field of the block: its characters up to the zero, at most size - 1; a
// field without a zero is cut, never read beyond.
inline size_t FieldLength(const uint8_t* block, size_t at, size_t size) {
  if (at >= kBlockSize) return 0;
  if (at + size > kBlockSize) size = kBlockSize - at;
  const void* zero = std::memchr(block + at, 0, size);
  return zero ? static_cast<const uint8_t*>(zero) - (block + at) : (size ? size - 1 : 0);
}
inline void PutText(uint8_t* block, size_t at, size_t size, const char* text) {
  const size_t length = std::min(std::strlen(text), size - 1);
  std::memcpy(block + at, text, length);
  block[at + length] = 0;
}

}  // namespace editor_link
