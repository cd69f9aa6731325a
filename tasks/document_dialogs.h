#pragma once
// The small screens of the documents: a document's properties (name, date, time
// and owner), a new document (its name, owner and template), and the choice of
// a template; and the list box of templates they share: the editor documents
// that belong to no entry and that the user may see.

#include <cstdint>
#include <functional>
#include <string>

#include "data/document_records.h"
#include "platform/ui/window_handle.h"

inline constexpr int kDocumentPropertiesScreen = 174;
inline constexpr int kNewDocumentScreen = 173;
inline constexpr int kChooseDocumentScreen = 177;

// The properties screen over `record` (name, date, time, owner and owner
// mode): 1 OK with the record changed, 0 cancelled or failed.
int RunDocumentPropertiesDialog(HWND owner, DocumentRecord& record);

// Fills a list box with the templates: first, when asked, the "no template"
// item (type 1, number 0); then every editor document of no entry the user may
// see, under its name. Selects item 0 when asked. The number of items.
int FillDocumentListBox(HWND listBox, bool firstItem, bool selectFirst);
// Every item's data cleared.
void FreeDocumentListBoxData(HWND listBox);
// The selected item's index (-1 none) with its type and number.
int GetDocumentListBoxSelection(HWND listBox, int* type, int32_t* number);
void GetDocumentListBoxItem(HWND listBox, int index, int* type, int32_t* number);

struct DocumentChoice {
  int type = 1;
  int32_t number = 0;
  std::string name;
};
// The choice of a template (screen 177): 1 OK with the choice, 0 otherwise.
int RunChooseDocumentDialog(HWND owner, DocumentChoice* choice);

struct NewDocument {
  std::string name;
  char owner[kOwnerFieldSize] = {};
  int ownerMode = 0;
  DocumentChoice template_;
};
// A new document's name, owner and template (screen 173), which the document
// editor then starts with. The Insert Object button ends the screen with 0 and asks the main frame for
// command 10309. 1 OK, 0 otherwise.
int RunNewDocumentDialog(HWND owner, NewDocument* document);
// Whether the main frame carries out Insert Object (command 10309); the program
// fills it at start-up.
void SetInsertObjectAvailable(std::function<bool()> available);
