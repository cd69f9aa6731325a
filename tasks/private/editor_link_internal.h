#pragma once
// What the two halves of the editor link share: the connection table and its
// helpers (editor_link.cpp), which the request handler (editor_link_requests.cpp)
// works on. Nothing outside the link includes this.

#include <cstddef>
#include <cstdint>
#include <string>

#include "data/document_records.h"
#include "data/file_table.h"
#include "tasks/editor_link.h"

namespace editor_link_internal {

// Key 1 of file 5 puts the documents of no entry first.
inline constexpr int kEntryKey = 1;
inline constexpr int kStatusDuplicate = 5;
inline constexpr int kStatusGone = 4;
inline constexpr int kLockedByOther1 = 84;
inline constexpr int kLockedByOther2 = 85;
inline constexpr int kShowNormal = 1;
inline constexpr int kShowMinimized = 7;
inline constexpr int kStartFailed = 32;
inline constexpr size_t kListRowSize = 26;
inline constexpr size_t kEntryIdSize = 24;
inline constexpr size_t kNoteTextLimit = 9190;

extern EditorLinkState linkState;
extern EditorLinkTransport transport;
extern EditorMergeFields mergeFields;

FileTable& Main();
// The connection of an index; null for an empty slot or an index outside 0 to 9.
EditorConnection* Slot(int index);
bool Live(EditorWindow window);
// The editor window a request names (the editor's own number for it).
EditorWindow WindowOfRequest(int32_t window);
void Notify(EditorWindow window, int message, int64_t value);
// A record of file 5 by its number, with the lock asked for and without a word
// to the user: the record manager's status.
int ReadDocument(int32_t number, int lockType, DocumentRecord* record);
uint32_t CurrentDocumentPosition();
std::string OwnerOf(const DocumentRecord& record);
bool MaySee(const DocumentRecord& record);
// The access test of a record the editor is about to change or delete.
bool MayChange(const DocumentRecord& record);
// A template: an editor document of no entry the user may see.
bool IsTemplate(const DocumentRecord& record);
void ReleaseLock(EditorConnection& c);
// Ends a connection's list: its file removed, its buffers freed.
void EndList(EditorConnection& c);
void EndConnection(int index);
// A new connection with the Address Book files open for its life: its index,
// -1 when the files cannot be opened or every slot is taken (tableFull set).
int NewConnection(bool* tableFull);
// The current entry's key: false when there is none.
bool CurrentEntry(char* id, uint16_t* contact);
void BindEntry(EditorConnection& c, const char* id, uint16_t contact);
bool HasEntry(const EditorConnection& c);
int ReadEntry(const char* id, uint16_t contact, MergeEntry* out);
// The first document number above `number` that file 5 does not hold.
int32_t UnusedNumberAbove(int32_t number);
// The list window of a list source (0 and 1 the Address Book).
HWND SourceList(int source);
struct ListCount {
  int rows = 0;
  int marked = 0;
  bool ok = false;
};
ListCount CountListRows(HWND list);
// After request 6: the frame's close or folder command again, when it waited.
void RunEditorGoneHandler(bool closeRequested, bool folderDeferred);
void RunEditorStaysHandler();

}  // namespace editor_link_internal
