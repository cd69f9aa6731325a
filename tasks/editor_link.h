#pragma once
// The link between the program and its document editor (crvedit), a program of
// its own that the program starts and then serves. The editor works on editor
// documents (type 1) of the documents file: each document it has open holds one
// of ten connections; through numbered requests it reads and stores the
// document's content, resolves merge fields of the current entry, walks a list
// of entries for a mail merge, writes history notes and asks for the choices of
// its save dialog.
//
// The requests arrive on the main window's local socket (editor_link_server.h)
// and reach the main frame as message 1038 (wParam the request, lParam the
// argument), whose handler is EditorLinkDispatch; the request's data is the
// 0x3400-byte block of the frame (tasks/editor/link_protocol.h). Every request
// is checked here as it would come from anyone: indexes, lengths and texts
// against the block, and the user's rights and the access test of the document
// it touches.

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "data/entry_record.h"
#include "framework/item_list.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_handle.h"
#include "printing/merge_fields.h"
#include "tasks/editor/link_protocol.h"

class QTemporaryFile;

inline constexpr UINT kEditorLinkMessage = 1038;
// The editor is already working on ten documents; could not be started.
inline constexpr int kEditorTableFullMessage = 945;
inline constexpr int kEditorNotStartedMessage = 946;
inline constexpr int kEditorInDialogMessage = 3557;
// The editor's program file name in the program folder.
inline constexpr int kEditorProgramText = 1007;
inline constexpr int kAttachToEntryText = 920;
inline constexpr int kStandardLetterText = 990;
inline constexpr int kStandardFaxText = 991;
inline constexpr int kCopySuffixText = 1348;
inline constexpr int kNewDocumentNameText = 1625;
inline constexpr int kNoTemplateText = 662;

// Editor windows: the peer (its socket's number, from 1) in the high half, the
// editor's own number for the window in the low half; 0 none.
using EditorWindow = int64_t;
inline EditorWindow MakeEditorWindow(int peer, int window) {
  return (static_cast<int64_t>(peer) << 32) | static_cast<uint32_t>(window);
}
inline int EditorPeerOf(EditorWindow window) { return static_cast<int>(window >> 32); }

struct EditorConnection {
  ItemNode* rowNode = nullptr;
  int newDocument = 0;
  EditorWindow editorWindow = 0;
  char entryId[25] = {};
  uint16_t contactNumber = 0;
  int noEntry = 0;
  int action = 0;
  int ownerMode = 0;
  char owner[12] = {};
  uint16_t type = 1;
  int32_t number = 0;
  int32_t templateNumber = 0;
  uint16_t templateType = 0;
  int16_t continuation = -1;
  char name[32] = {};
  std::unique_ptr<MergeEntry> mergeEntry;
  std::unique_ptr<QTemporaryFile> listFile;
  uint32_t readOffset = 0;
  int listSource = 0;
  uint16_t lastContact = 0;
  // The user-defined fields the connection's merges looked up already.
  MergeFieldCache fieldCache;
  int currentOnly = 0;
  int openedBySystem = 0;
  int contactsFlag = 0;
  // The record this connection holds locked (0 none).
  uint32_t lockedPosition = 0;
  // The pieces of content received so far: stored only when all have come.
  std::vector<uint8_t> pending;
  uint32_t pendingLength = 0;
  // Reading the content: the record, its length and how much went out.
  uint32_t readPosition = 0;
  uint32_t contentTotal = 0;
  uint32_t contentRead = 0;

};

// The link's state.
struct EditorLinkState {
  std::unique_ptr<EditorConnection> connections[editor_link::kConnectionSlots];
  int pending = -1;
  EditorWindow fallbackWindow = 0;
  bool editorClosing = false;
  bool closeRequested = false;
  bool folderCommandDeferred = false;
  bool listTransferActive = false;
  // The editor peers whose windows a dialog of theirs blocks.
  std::set<int> peersInDialog;
};
EditorLinkState& EditorLink();
// Ends every connection and clears the state (a folder closing, tests).
void ResetEditorLink();

// The transport under the link; the socket server fills it (tests may put their
// own). Without one nothing can be started and no request has its block.
struct EditorLinkTransport {
  // Makes the link's "mapping": the server listens. False when it cannot.
  std::function<bool()> open;
  void (*close)() = nullptr;
  bool (*isOpen)() = nullptr;
  // The name the editor connects to.
  std::function<std::string()> name;
  // Whether an editor window still exists (its peer is connected).
  std::function<bool(EditorWindow window)> isLive;
  // Sends a message to an editor window: false when its peer has gone.
  std::function<bool(EditorWindow window, int message, int64_t value)> notify;
  // The block of the request being served (null outside a request).
  uint8_t* (*block)() = nullptr;
  // The peer of the request being served.
  int (*peer)() = nullptr;
};
EditorLinkTransport& GetEditorLinkTransport();

// Starts the editor, or brings up the one that runs: a program-start result
// (below 32 failed). arguments: the socket's name.
int LaunchDocumentEditor(int showCommand);
// Opens the editor on a row of the Documents window (code 16) or on a new document
// for its entry (code 2, the new-document screen first): the start result, 0 on
// failure.
int OpenDocumentInEditor(HWND host, ItemNode* row, int code);
struct DocumentChoice;
// The editor on a template chosen in screen 177 (or a new document when `choice`
// is null), for no entry; listSource 1 Address Book, 2 Contacts, 3 Hotlist, 4
// Related Entries.
int StartEditorFromChoice(const DocumentChoice* choice, int listSource);
// The print menu's Documents command (10153) of the window's list: the choice of
// a template, then the editor.
int PrintDocumentsCommand(HWND window, int listSelector);
// The letter, fax and word-processor commands (33314, 33315, 33227, 10213).
int StartDocumentEditorFor(UINT command);
// Asks the editor to close first: 1 when it was asked (the caller waits for its
// request 6).
int NotifyDocumentEditor();
// Whether an editor is linked (the folder may not change).
bool IsDocumentEditorLinked();
int ActivateEditorOfDocument(uint16_t type, int32_t number);
bool IsDocumentInEditorConnection(int32_t number);
void RefreshEditorDocumentRow(int index);

// The editor's peer has gone: its connections end.
void EndEditorConnectionsOf(int peer);
// What the program does once the editor has gone after it was asked to close:
// the frame's close (closeRequested) or the folder command (folderDeferred) again.
void SetEditorGoneHandler(std::function<void(bool closeRequested, bool folderDeferred)> handler);
// What the program does when the editor, asked to close, stays (its user kept a
// document open): nothing waits for it any more.
void SetEditorStaysHandler(std::function<void()> handler);

// Message 1038.
LRESULT EditorLinkDispatch(HWND frame, UINT message, WPARAM code, LPARAM argument);
LRESULT EditorLinkRequestHandler(uint8_t* block, int code, HWND frame, LPARAM argument);

// The merge fields the link answers with: the program's resolver and its
// helpers (printing/merge_fields.h). Tests may put others; an empty member is
// the program's own.
struct EditorMergeFields {
  std::function<int(const MergeEntry* entry, const char* name, char* value, MergeFieldCache* cache)> resolve;
  std::function<std::vector<std::string>()> names;
  std::function<int(const std::string& entryId, uint16_t contact, MergeEntry* out)> readEntry;
  std::function<std::string(const std::string& entryId, uint16_t contact)> entryName;
};
EditorMergeFields& GetEditorMergeFields();

// Installs the link: the frame's message 1038, the command owners' launcher, the
// print command 10153, the Documents window's editor documents.
void InstallEditorLink();
