#pragma once
// New documents for the current Address Book entry: the Insert Object command
// (10309) with its dialog, and the command language's "InsertOLEDocument", which
// the command layer checks in one pass and performs in a second after message
// 1096 to the main frame.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "data/record_heads.h"
#include "platform/ui/window_handle.h"

// The private message that performs a checked command: wParam the from-file flag,
// lParam the DocumentCommand.
inline constexpr unsigned kAddDocumentMessage = 1096;

// Texts of the string module.
inline constexpr int kInsertObjectCaptionText = 2763;  // "... for %s"
inline constexpr int kEmptyDocumentNameText = 2764;
inline constexpr int kNewDocumentNameText = 2765;
inline constexpr int kCommandSourceFileText = 3856;
inline constexpr int kCommandSourceClipboardText = 3857;
inline constexpr int kInsertObjectHelp = 51378;

// Results of AddDocumentCommand.
inline constexpr int kAddDocumentNoEntry = -1;
inline constexpr int kAddDocumentNoClipboard = -18;
inline constexpr int kAddDocumentOwnerRefused = -28;
inline constexpr int kAddDocumentBadFile = -101;
inline constexpr int kAddDocumentBadName = -102;
inline constexpr int kAddDocumentBadPrivate = -103;
inline constexpr int kAddDocumentBadShow = -104;
inline constexpr int kAddDocumentBadIcon = -105;
inline constexpr int kAddDocumentBadLink = -106;
inline constexpr int kAddDocumentBadReuse = -107;
inline constexpr int kAddDocumentNoOwner = -108;
// The user may not add documents (the Documents rights word's bit 0x2).
inline constexpr int kAddDocumentNoRight = -109;
// The document could not be made (the failure was reported).
inline constexpr int kAddDocumentNotStored = -110;
inline constexpr int kNoAddRightText = 3665;

// The arguments of "InsertOLEDocument(source,file,name,private,show,icon,link,
// reuse,owner)" as the command layer read them: argument n at index n - 1, an
// absent one nullopt.
struct DocumentCommand {
  std::vector<std::optional<std::string>> arguments;
};

// The entry new documents go to: the current Address Book row's. Tests and the
// command layer's own entry may replace it; an empty id means none.
using DocumentEntrySource = std::function<EntryKey()>;
void SetDocumentEntrySource(DocumentEntrySource source);
EntryKey CurrentDocumentEntry();

// Whether the user may add documents.
bool MayAddDocuments();
// The check (perform 0) or the insert (perform 1) of "InsertOLEDocument": 0 or
// one of the results above. A file is taken only when it is a regular file the
// user may read, by its canonical path; from the clipboard, a copied document,
// the first file of a file list, or the text.
int AddDocumentCommand(int perform, const DocumentCommand& command, int fromFile);
// The source argument: 1 "File", 0 "Clipboard" (texts 3856, 3857), -1 neither.
int DocumentCommandSource(const std::string& source);

// Whether the entry has an OLE document of that description (collation compare)
// that the user may see: 1, loading it as an open object and, with `show`,
// showing it; 0 when none.
int FindNamedDocument(const char* entryId, uint16_t contactNumber, const char* name, bool show);

class QMimeData;
// What the Insert Object dialog chose.
struct InsertObjectChoice {
  bool fromFile = false;      // else a new object of a template
  std::string fileName;       // the file, or the template's path
  bool link = false;
  bool asIcon = false;
  std::string name;           // 31 characters at most
  std::string owner;          // 12 characters at most
  int privateFlag = 0;
  const QMimeData* data = nullptr;  // set: the object comes from this data
};
// The folder Create New offers the files of: empty (as at start) for the user's
// Templates folder.
void SetInsertObjectTemplatesFolder(const std::string& folder);
// Runs the dialog; true with OK. Tests answer it through their screen driver.
bool RunInsertObjectDialog(HWND owner, const std::string& caption, InsertObjectChoice* choice);
// Command 10309: 1 when the dialog ended with OK (whether or not the object could
// be made), 0 otherwise. A new object goes to its program at once and reaches the
// database at its first save; a file is stored at once.
int InsertObjectForEntry(HWND owner);
// Makes the chosen object for the entry: the object, now in the open list, or
// null (the failure reported).
struct DocumentObject;
DocumentObject* InsertChosenObject(const EntryKey& entry, const InsertObjectChoice& choice);

// Whether the editor's commands (10213, 33227, 33314, 33315) have the document
// editor (crvedit, tasks/editor_link.h) to start.
bool DocumentEditorAvailable();
