/*
 * Keeps the program's side of the editor link: a table of ten slots, each a connection with its
 * document, entry, list and lock. The commands take a slot from NewConnection, fill it and pass it
 * to StartConnection, which marks it pending and has LaunchDocumentEditor wake a running editor or
 * start one. EndConnection undoes all this, whether the start failed or the editor went away.
 * linkState is shared by all these functions, and pending holds the slot index waiting for an
 * editor window, or -1.
 */
#include "tasks/editor_link.h"

#include <QTemporaryFile>
#include <QDir>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "addressbook/list/address_book_files.h"
#include "addressbook/windows/note_purge.h"
#include "addressbook/windows/note_rows.h"
#include "addressbook/windows/history_notes.h"
#include "core/collation.h"
#include "core/error_report.h"
#include "core/file_paths.h"
#include "core/main_frame_seams.h"
#include "core/programs.h"
#include "core/text_store.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/record_chunks.h"
#include "folders/access.h"
#include "folders/owner_lists.h"
#include "framework/entry_row_head.h"
#include "framework/framework_seams.h"
#include "framework/list_window.h"
#include "framework/window_table.h"
#include "platform/ui/window_classes.h"
#include "platform/ui/window_messages.h"
#include "printing/labels.h"
#include "printing/mailing_address.h"
#include "printing/print_commands.h"
#include "tasks/document_dialogs.h"
#include "tasks/document_records.h"
#include "tasks/documents_window_list.h"
#include "tasks/documents_window_rows.h"

#include "tasks/private/editor_link_internal.h"

using namespace editor_link;

namespace editor_link_internal {

EditorLinkState linkState;
EditorLinkTransport transport;
EditorMergeFields mergeFields;

FileTable& Main() { return MainFileTable(); }

EditorConnection* Slot(int index) {
  if (index < 0 || index >= kConnectionSlots) return nullptr;
  return linkState.connections[index].get();
}

// Without an isLive function in the transport no window counts as live.
bool Live(EditorWindow window) { return window != 0 && transport.isLive && transport.isLive(window); }

int FreeSlot() {
  for (int i = 0; i < kConnectionSlots; ++i)
    if (!linkState.connections[i]) return i;
  return -1;
}

// Editors number their own windows from 1, so the number is joined with the peer that sent the
// request. Zero stays zero and means no window.
EditorWindow WindowOfRequest(int32_t window) {
  const int peer = transport.peer ? transport.peer() : 0;
  return window ? MakeEditorWindow(peer, window) : 0;
}

void Notify(EditorWindow window, int message, int64_t value) {
  if (window && transport.notify) transport.notify(window, message, value);
}

// A record of file 5 by its number into `record`, with the lock asked for and
// without a word to the user: the record manager's status.
int ReadDocument(int32_t number, int lockType, DocumentRecord* record) {
  InitDocumentRecord(record);
  char key[kKeyBufferSize] = {};
  std::memcpy(key, &number, sizeof number);
  uint32_t length = kDocumentRecordSize;
  return GetVariableRecord(rm::kGetEqual, kDocumentFile, record, &length, key, 0, lockType, Main());
}

// Returns 0 on failure, the value ReleaseLock takes for no lock held.
uint32_t CurrentDocumentPosition() {
  uint32_t position = 0;
  uint32_t length = sizeof position;
  char key[kKeyBufferSize] = {};
  if (GetRecordPosition(kDocumentFile, &position, &length, key, 0, Main()) != 0) return 0;
  return position;
}

// The owner field may be filled to its end without a zero, hence the bounded length.
std::string OwnerOf(const DocumentRecord& record) {
  return std::string(record.owner, strnlen(record.owner, kOwnerFieldSize));
}

bool MaySee(const DocumentRecord& record) {
  return CanAccessOwner(kCurrentGroupTable, CurrentUserId, record.word46, OwnerOf(record).c_str(),
                        SeesOthersPrivateRecords() ? kRightSeesOthersPrivate : 0, SecurityOn) == 1;
}

// The access test of a record the editor is about to change or delete.
bool MayChange(const DocumentRecord& record) {
  return MaySee(record) && !IsPrivateRecordProtected(record.word46, record.owner);
}

// A template: an editor document of no entry the user may see.
bool IsTemplate(const DocumentRecord& record) {
  return record.documentType == kEditorDocument && record.entry.IDentification[0] == '\0' && MaySee(record);
}

// Gives back the lock the connection holds on its document.
void ReleaseLock(EditorConnection& c) {
  // Zero means no lock is held, so a second call does nothing.
  if (c.lockedPosition == 0) return;
  int savedKey = 0;
  // The position in the documents file is saved round the unlock, so a caller that is stepping
  // through the file keeps its place.
  const uint32_t saved = SaveDocumentPosition(0, &savedKey);
  UnlockDocumentRecord(c.lockedPosition);
  RestoreDocumentPosition(0, saved, savedKey);
  c.lockedPosition = 0;
}

// Drops only what belongs to a list or merge; the connection itself, its document and its lock
// stay. Calling it without a list is harmless to the files, since they are closed only when there
// was a list file.
void EndList(EditorConnection& c) {
  if (c.listFile) {
    c.listFile->remove();
    c.listFile.reset();
    // This close is for the list alone. EndConnection closes once more, for the opening made in
    // NewConnection.
    CloseDocumentsFiles();
  }
  c.mergeEntry.reset();
  c.fieldCache = {};
  c.listSource = 0;
  c.readOffset = 0;
  c.lastContact = 0;
  // The flag covers the whole link, so it is worked out again from the other connections. This one
  // no longer counts, its list file being reset above.
  linkState.listTransferActive = false;
  for (const auto& other : linkState.connections)
    if (other && other->listFile) linkState.listTransferActive = true;
}

// Ends a connection: its list, its lock, its files.
void EndConnection(int index) {
  EditorConnection* c = Slot(index);
  // An empty slot or an index out of range is passed over, which lets ResetEditorLink call this
  // for every index.
  if (!c) return;
  EndList(*c);
  ReleaseLock(*c);
  // From here c points to a destroyed object, so the list and the lock must be given up first.
  linkState.connections[index].reset();
  // A pending index left behind would point to an empty slot, or later to another connection put
  // there.
  if (linkState.pending == index) linkState.pending = -1;
  CloseDocumentsFiles();
}

// A new connection in the first free slot, with the Address Book files open for
// its life: its index, -1 when the files cannot be opened or every slot is taken
// (tableFull set).
int NewConnection(bool* tableFull) {
  if (tableFull) *tableFull = false;
  const int index = FreeSlot();
  if (index < 0) {
    if (tableFull) *tableFull = true;
    return -1;
  }
  // Opened before the slot is filled, so a failure leaves nothing to undo.
  if (OpenDocumentsFiles() != 0) return -1;
  linkState.connections[index] = std::make_unique<EditorConnection>();
  return index;
}

// The id buffer needs kEntryIdSize + 1 bytes. Both results are cleared first, so without a current
// row the caller gets an empty id and contact 0.
bool CurrentEntry(char* id, uint16_t* contact) {
  id[0] = '\0';
  *contact = 0;
  ItemNode* node = GetCurrentEntryItem();
  if (!node || !node->data) return false;
  std::memcpy(id, RowEntryId(node->data).c_str(), kEntryIdSize);
  id[kEntryIdSize] = '\0';
  *contact = RowContactNumber(node->data);
  return id[0] != '\0';
}

// An empty id means no entry: the contact is then stored as 0 whatever was passed, and noEntry
// becomes 1.
void BindEntry(EditorConnection& c, const char* id, uint16_t contact) {
  CopyTextField(c.entryId, sizeof c.entryId, id);
  c.contactNumber = id[0] ? contact : 0;
  c.noEntry = id[0] ? 0 : 1;
}

bool HasEntry(const EditorConnection& c) { return !c.noEntry && c.entryId[0] != '\0'; }

// A readEntry function set in mergeFields takes the place of the Address Book read.
int ReadEntry(const char* id, uint16_t contact, MergeEntry* out) {
  return mergeFields.readEntry ? mergeFields.readEntry(id, contact, out) : ReadAddressBookRecord(id, contact, out);
}

// Tries numbers one by one until a read does not succeed: from 0, with documents 1 and 2 present,
// it returns 3. A negative start counts as 0. The number is not reserved, as nothing is written
// here, and the file position is put back.
int32_t UnusedNumberAbove(int32_t number) {
  auto record = std::make_unique<DocumentRecord>();
  int savedKey = 0;
  const uint32_t saved = SaveDocumentPosition(0, &savedKey);
  int32_t next = std::max(number, 0) + 1;
  while (ReadDocument(next, kNoLock, record.get()) == 0) ++next;
  RestoreDocumentPosition(0, saved, savedKey);
  return next;
}

// The list window of a list source (0 and 1 the Address Book).
HWND SourceList(int source) {
  switch (source) {
    case 2: return GetKindListWindow(kKindContacts);
    case 3: return GetKindListWindow(kKindHotlist);
    case 4: return GetKindListWindow(kKindRelatedEntries);
    default: return GetKindListWindow(kKindAddressBook);
  }
}

// The item functions work on the list bound at the moment, so the caller's list is pushed first
// and popped again even when binding fails. The ok member is set only after a full walk, which
// tells an empty list from one that could not be read.
ListCount CountListRows(HWND list) {
  ListCount count;
  if (!GetListWindowData(list)) return count;
  if (!PushItemList()) {
    ReportError(32772, 0, 2);
    return count;
  }
  if (BindListWindowList(list)) {
    for (ItemNode* node = GetFirstItem(); node; node = node->next) {
      ++count.rows;
      if (node->flags & kItemMarked) ++count.marked;
    }
    count.ok = true;
  }
  if (!PopItemList()) ReportError(32773, 0, 1);
  return count;
}

std::function<void(bool closeRequested, bool folderDeferred)> editorGoneHandler;

void RunEditorGoneHandler(bool closeRequested, bool folderDeferred) {
  if (editorGoneHandler) editorGoneHandler(closeRequested, folderDeferred);
}

std::function<void()> editorStaysHandler;

void RunEditorStaysHandler() {
  if (editorStaysHandler) editorStaysHandler();
}

}  // namespace editor_link_internal

using namespace editor_link_internal;

namespace {

// The index is made pending before the launch, since a running editor may be told at once to fetch
// its document. A result below kStartFailed ends the connection and closes its files. Only 0
// brings the message here.
int StartConnection(int index, int showCommand) {
  linkState.pending = index;
  const int result = LaunchDocumentEditor(showCommand);
  if (result < kStartFailed) {
    EndConnection(index);
    if (result == 0) ShowInfoMessage(kEditorNotStartedMessage);
  }
  return result;
}

}  // namespace

EditorLinkState& EditorLink() { return linkState; }
EditorLinkTransport& GetEditorLinkTransport() { return transport; }
EditorMergeFields& GetEditorMergeFields() { return mergeFields; }

void SetEditorGoneHandler(std::function<void(bool closeRequested, bool folderDeferred)> handler) {
  editorGoneHandler = std::move(handler);
}

void SetEditorStaysHandler(std::function<void()> handler) { editorStaysHandler = std::move(handler); }

// Ends the connections first, while their files and locks can still be given back, then clears the
// shared state. The transport, the merge functions and the handlers stay installed.
void ResetEditorLink() {
  for (int i = 0; i < kConnectionSlots; ++i) EndConnection(i);
  linkState.pending = -1;
  linkState.fallbackWindow = 0;
  linkState.editorClosing = false;
  linkState.closeRequested = false;
  linkState.folderCommandDeferred = false;
  linkState.listTransferActive = false;
  linkState.peersInDialog.clear();
}

// Looks for a live window among the connections, then tries the fallback window unless the editor
// is closing. If one is found and its editor is in no dialog, an activate notice is enough; if
// there is none, or the notice is not taken, the program is started. Results from kStartFailed
// upwards mean the editor will come for its document.
int LaunchDocumentEditor(int showCommand) {
  EditorWindow window = 0;
  for (const auto& slot : linkState.connections)
    if (slot && Live(slot->editorWindow)) {
      window = slot->editorWindow;
      break;
    }
  if (!window && !linkState.editorClosing && Live(linkState.fallbackWindow)) window = linkState.fallbackWindow;
  if (window && linkState.peersInDialog.count(EditorPeerOf(window))) {
    // The editor cannot take a document now: its user is told, and its dialog
    // comes to the front.
    int connections = 0;
    // The connection just made by the caller is counted too. If it is the only one, the result
    // lies above kStartFailed and StartConnection keeps it pending; otherwise the plain 1 is
    // returned.
    for (const auto& slot : linkState.connections) connections += slot ? 1 : 0;
    ShowInfoMessage(kEditorInDialogMessage);
    if (transport.notify) transport.notify(window, kActivateMessage, kActivateCode);
    return connections == 1 ? kStartFailed + 1 : 1;
  }
  if (window && transport.notify && transport.notify(window, kActivateMessage, kActivateCode)) return kStartFailed;
  // The socket must be open before the program runs, because the editor connects to the name in
  // its first argument straight away and exits if that fails.
  if (!transport.open || !transport.open()) return 0;
  linkState.editorClosing = false;
  const std::string program = GetProgramFolderPath() + Text(kEditorProgramText);
  const int result = RunProgram(program.c_str(), {transport.name ? transport.name() : ""}, showCommand);
  if (result < kStartFailed) {
    // The transport is closed again only when no connection has an editor window. The slot waiting
    // for this start has none yet, so it does not hold the transport open.
    bool any = false;
    for (const auto& slot : linkState.connections) any |= slot && slot->editorWindow;
    if (!any && transport.close) transport.close();
  }
  return result;
}

// Codes 2 and 64 make a new document, which needs the add right and a confirmed dialog; other
// codes open the document of the row. A return of 0 also covers a cancelled dialog and a document
// already open in an editor.
int OpenDocumentInEditor(HWND host, ItemNode* row, int code) {
  if (code == 64) code = 2;
  NewDocument document;
  const DocumentRow* data = row ? static_cast<const DocumentRow*>(row->data) : nullptr;
  if (code == 2) {
    if (!(DocumentsRights() & kDocumentsRightAdd)) return 0;
    if (RunNewDocumentDialog(host, &document) != 1) return 0;
  } else {
    if (!data) return 0;
    // Checked before a slot is taken, so a document already being edited comes to the front and
    // gets no second connection.
    if (ActivateEditorOfDocument(data->type, data->number)) return 0;
  }
  bool full = false;
  const int index = NewConnection(&full);
  if (index < 0) {
    if (full) ShowInfoMessage(kEditorTableFullMessage);
    return 0;
  }
  EditorConnection& c = *linkState.connections[index];
  c.newDocument = code == 2;
  if (code == 2) {
    c.type = kEditorDocument;
    c.number = UnusedNumberAbove(0);
    CopyTextField(c.name, sizeof c.name, document.name.c_str());
    c.templateNumber = document.template_.number;
    c.templateType = static_cast<uint16_t>(document.template_.type);
    // An empty owner from the dialog becomes the current user.
    CopyTextField(c.owner, sizeof c.owner, document.owner[0] ? document.owner : CurrentUserId);
    c.ownerMode = document.ownerMode;
  } else {
    c.type = data->type;
    c.number = data->number;
    // Kept as a pointer to the caller's row, not as a copy, so it holds good only while that row
    // exists.
    c.rowNode = row;
    CopyTextField(c.name, sizeof c.name, row->name ? row->name : "");
    c.ownerMode = data->ownerMode;
    CopyTextField(c.owner, sizeof c.owner, std::string(data->owner, strnlen(data->owner, kOwnerFieldSize)).c_str());
  }
  BindEntry(c, DocumentsShownEntryId,
            DocumentsShownContact == kNoDocumentsContact ? 0 : DocumentsShownContact);
  c.openedBySystem = 1;
  return StartConnection(index, kShowNormal);
}

// No choice, or a choice with number 0, means a new document: it gets the editor's type and the
// first unused number. No entry is bound, as the letters take their entries from the list source,
// and the editor starts minimized.
int StartEditorFromChoice(const DocumentChoice* choice, int listSource) {
  bool full = false;
  const int index = NewConnection(&full);
  if (index < 0) {
    if (full) ShowInfoMessage(kEditorTableFullMessage);
    return 0;
  }
  EditorConnection& c = *linkState.connections[index];
  BindEntry(c, "", 0);
  c.newDocument = !choice || choice->number == 0;
  c.type = choice && choice->number ? static_cast<uint16_t>(choice->type) : kEditorDocument;
  c.number = choice && choice->number ? choice->number : UnusedNumberAbove(0);
  CopyTextField(c.name, sizeof c.name, choice ? choice->name.c_str() : Text(kNewDocumentNameText).c_str());
  CopyTextField(c.owner, sizeof c.owner, CurrentUserId);
  c.listSource = listSource;
  c.openedBySystem = 1;
  return StartConnection(index, kShowMinimized);
}

// Returns 0 when the editor was started and 1 when the choice was cancelled or the start failed.
int PrintDocumentsCommand(HWND window, int listSelector) {
  DocumentChoice choice;
  if (RunChooseDocumentDialog(window, &choice) != 1) return 1;
  // The numbers are those SourceList reads. Selector 0 gives 2, Contacts, and selector 2 gives 4,
  // Related Entries; the window's kind matters only for other selectors, where a Hotlist gives 3
  // and the rest stay at 1.
  int source = 1;
  if (listSelector == 0) source = 2;
  else if (listSelector == 2) source = 4;
  else if (GetViewWindowKind(window) == kKindHotlist) source = 3;
  return StartEditorFromChoice(&choice, source) >= kStartFailed ? 0 : 1;
}

int StartDocumentEditorFor(UINT command) {
  // Command 33227 opens no connection, so an earlier one must not be left pending for the editor
  // to pick up.
  linkState.pending = -1;
  if (command == 33227) {
    const int result = LaunchDocumentEditor(kShowNormal);
    // This path does not go through StartConnection, so it shows the message itself.
    if (result == 0) ShowInfoMessage(kEditorNotStartedMessage);
    return result;
  }
  bool full = false;
  const int index = NewConnection(&full);
  if (index < 0) {
    if (full) ShowInfoMessage(kEditorTableFullMessage);
    return 0;
  }
  EditorConnection& c = *linkState.connections[index];
  c.newDocument = 1;
  c.number = UnusedNumberAbove(0);
  c.action = command == 33314 ? kStandardLetter : command == 33315 ? kStandardFax : 0;
  char id[kEntryIdSize + 1] = {};
  uint16_t contact = 0;
  // The current row is bound only if its entry is still found in the file; otherwise the document
  // starts without an entry.
  if (CurrentEntry(id, &contact) && FindEntryByKey(id, contact, 0) == 0) BindEntry(c, id, contact);
  else BindEntry(c, "", 0);
  CopyTextField(c.owner, sizeof c.owner, CurrentUserId);
  return StartConnection(index, kShowNormal);
}

// Asks the editor to close and returns 1 only when the notice was sent; the closing itself comes
// later and the user may refuse it. Open document objects are closed first in either case. One
// live window is enough, since the editor closes all its windows on this notice.
int NotifyDocumentEditor() {
  const auto& objects = GetDocumentsObjectSeams();
  if (objects.closeAll) objects.closeAll();
  EditorWindow window = 0;
  for (const auto& slot : linkState.connections)
    if (slot && Live(slot->editorWindow)) {
      window = slot->editorWindow;
      break;
    }
  if (!window && !linkState.editorClosing && Live(linkState.fallbackWindow)) window = linkState.fallbackWindow;
  if (!window || linkState.editorClosing) return 0;
  if (!transport.notify || !transport.notify(window, kPleaseCloseMessage, kPleaseCloseCode)) return 0;
  // Set only after the notice went out, so a failed one leaves no close request standing.
  linkState.closeRequested = true;
  return 1;
}

// An open transport counts as linked even while no slot is in use.
bool IsDocumentEditorLinked() {
  if (transport.isOpen && transport.isOpen()) return true;
  for (const auto& slot : linkState.connections)
    if (slot) return true;
  return false;
}

int ActivateEditorOfDocument(uint16_t type, int32_t number) {
  for (const auto& slot : linkState.connections) {
    if (!slot || slot->type != type || slot->number != number || !Live(slot->editorWindow)) continue;
    if (!transport.notify(slot->editorWindow, kActivateMessage, kActivateCode)) continue;
    // On the activate notice the editor first tries to open a window for a pending connection.
    // With none pending it can bring up a window it already has.
    linkState.pending = -1;
    return 1;
  }
  return 0;
}

bool IsDocumentInEditorConnection(int32_t number) {
  for (const auto& slot : linkState.connections)
    if (slot && slot->number == number) return true;
  return false;
}

void RefreshEditorDocumentRow(int index) {
  const EditorConnection* c = Slot(index);
  // A document without an entry is passed over, because the row is looked up by entry and contact.
  if (!c || !HasEntry(*c)) return;
  RefreshDocumentsWindowRow(c->number, c->entryId, c->contactNumber, 0);
}

// Called with a peer, it ends that editor's connections only; slots without a window yet belong to
// no peer and stay. The fallback window and the dialog mark go too, or LaunchDocumentEditor would
// still reckon with that editor.
void EndEditorConnectionsOf(int peer) {
  for (int i = 0; i < kConnectionSlots; ++i)
    if (linkState.connections[i] && linkState.connections[i]->editorWindow && EditorPeerOf(linkState.connections[i]->editorWindow) == peer)
      EndConnection(i);
  if (linkState.fallbackWindow && EditorPeerOf(linkState.fallbackWindow) == peer) linkState.fallbackWindow = 0;
  linkState.peersInDialog.erase(peer);
}

void InstallEditorLink() {
  SetPrintCommandHandler(kPrintDocumentCommand, &PrintDocumentsCommand);
}
