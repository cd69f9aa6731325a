#pragma once
// The list of the Documents window and what a user does with its rows: open a
// document in the program that owns its kind, delete the marked ones, change a
// document's properties, start a new one, print the list. Every operation checks
// the user's Documents rights and the access test of each record itself; the
// menus only reflect them.

#include <cstdint>
#include <functional>

#include "data/document_records.h"
#include "framework/item_list.h"
#include "framework/list_window.h"
#include "platform/ui/window_handle.h"
#include "tasks/documents_window_rows.h"

inline constexpr int kDocumentsListId = 10053;
inline constexpr int kDocumentsListEventPrint = 512;
// The Documents rights word: bit 0 opens the window, 1 adds, 2 changes, 3 deletes.
inline constexpr unsigned kDocumentsRightOpen = 0x1;
inline constexpr unsigned kDocumentsRightAdd = 0x2;
inline constexpr unsigned kDocumentsRightChange = 0x4;
inline constexpr unsigned kDocumentsRightRemove = 0x8;

// Messages of the window.
inline constexpr int kEditorDocumentWaitsMessage = 33290;
inline constexpr int kMailDocumentWaitsMessage = 33291;
inline constexpr int kAutomationDocumentWaitsMessage = 33292;
inline constexpr int kNoDeleteRightMessage = 33293;
inline constexpr int kNoChangeRightMessage = 33294;
inline constexpr int kDocumentsKeptMessage = 33295;
inline constexpr int kNewDocumentWaitsMessage = 33296;
inline constexpr int kMailLinkWaitsMessage = 33297;
inline constexpr int kDeleteDocumentsQuestion = 444;
inline constexpr int kDocumentInEditorMessage = 2498;

// The list window in host, its rows the current list's; null on failure.
HWND CreateDocumentsList(HWND host);
void DocumentsColumnSetup(HWND list);
void PaintDocumentRow(HWND list, ItemNode* node, int xOffset, int y, HDC dc, int charWidth, int height,
                      int lineHeight, const ListColumn* columns, int flags);
int DocumentsListEvent(int code, ItemNode** current, HWND list, std::intptr_t, std::intptr_t, void*);

// Opens the document of a row: 1 when it was opened.
int OpenDocumentRow(HWND list, ItemNode* node);
// A saved e-mail (type 3) or automation document (type 4) of a row: 1 when the
// row was one (this version tells what it waits for), 0 for other types.
int OpenStoredDocument(ItemNode* node);
// Who opens a saved e-mail message (type 3) by its document number: 1 when it
// was shown. Filled by the e-mail library through the program's wiring; unset,
// the window says what it waits for.
using SavedEmailOpener = std::function<int(int32_t number)>;
void SetSavedEmailOpener(SavedEmailOpener opener);
bool HasSavedEmailOpener();
// Opens document `number` as an object and shows it, then repaints the open
// Documents window: 1 when done.
int RefreshDocumentItem(int32_t number);
// Deletes the marked rows' documents (the current row's when none is marked)
// after asking: the number deleted, -1 when the user may not delete documents.
int DeleteMarkedDocuments(HWND list);
// Changes the name, date, time and owner of the current row's document through
// the properties screen: 1 when a change was written, 0 when nothing changed,
// -1 refused; a document the editor has open is left alone (message 2498).
int EditDocumentProperties(HWND list);
// Prints the list: its entry's address, a rule and the rows under their headings.
int PrintDocumentsList(HWND list, HWND owner);

// The properties screen (template 174) over the shared document buffer: 1 OK.
using DocumentPropertiesRun = std::function<int(HWND owner, DocumentRecord& record)>;
void SetDocumentPropertiesRun(DocumentPropertiesRun run);

// The Address Book file set around document work: open answers non-zero on
// failure.
int OpenDocumentsFiles();
void CloseDocumentsFiles();

// The document number of the open Documents window's current row (0 none).
int32_t CurrentDocumentsRowNumber();
// Shows a changed document in the open Documents window when it lists the
// document's entry (RefreshDocumentsWindow); `openWindow` opens the window first.
void RefreshDocumentsWindowRow(int32_t number, const char* entryId, uint16_t contactNumber, int openWindow);
// Installs the two above as the document store's hooks.
void InstallDocumentsWindowHooks();
