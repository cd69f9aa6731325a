#pragma once
// The document layer: it starts and ends with the program, keeps the temporary
// root storage where new objects live until their program first saves them, and
// shows, draws and renders the objects of the open-document list.
//
// The temporary root storage is a compound file in memory: each new object has a
// storage "OBJ<n>" in it, and its first save makes its record and moves it into
// the record's own compound file. What is still in it when it goes was never
// saved, and is lost.

#include <QMimeData>
#include <QPainter>
#include <QRect>

#include <memory>
#include <string>

#include "oledocs/document_object.h"

// OLEIVERB_SHOW: a new object goes to its program at once.
inline constexpr int kShowVerb = -1;

// Texts of the string module.
inline constexpr int kProgramNameText = 405;
inline constexpr int kNoOpenRightText = 3334;
inline constexpr int kDocumentsStillShownText = 3662;
// What the text rendering says of an object that cannot name its type.
inline constexpr char kUnnamedObjectText[] = "Some OLE thing";

// The private MIME types of the clipboard formats a document offers beside its
// text (the names the clipboard registers them under).
inline constexpr char kEmbedSourceFormat[] = "Embed Source";
inline constexpr char kObjectDescriptorFormat[] = "Object Descriptor";
// The name of a text that becomes a document.
inline constexpr char kTextObjectName[] = "Text.txt";

// Sets the ready flag and makes the temporary root storage: true, even when the
// storage could not be made (new objects then cannot be created).
bool InitOleDocuments();
// Lets go of the temporary root storage (its objects are lost) when the layer is ready.
void ShutdownOleDocuments();
void ReleaseTempRootStorage();
// Releases every open object and makes a new, empty temporary root storage: 1,
// or 0 (reported) when it could not be made.
int ResetOleDocuments();
bool OleDocumentsReady();
// The temporary root storage; null before start-up or after its release.
StorageFile* TemporaryRootStorage();

// A new object, a copy of the file `templatePath`, in a new storage "OBJ<n>" of
// the temporary root storage: no record exists until its first save. Null (with
// the reason in *error) when there is no temporary root or the file is refused.
std::unique_ptr<DocumentObject> MakeTemporaryDocumentObject(const DocumentCreationBlock& block,
                                                            std::string* error);
// An object from data (a copy or a drop) straight into a new record: a copy of a
// document (its "Embed Source" storage), the first local file of a file list
// (linked with kMakeLink), or else the text as a text file. Null (the reason in
// *error) when the data holds none of them.
std::unique_ptr<DocumentObject> MakeDataDocumentObject(const DocumentCreationBlock& block,
                                                       std::string* error);
// Copies streams, storages and class identifiers, all the way down.
StorageStatus CopyStorage(const Storage& from, Storage& to);
// The first save of a new object: makes its record (type 2, today), writes the
// object into the record's compound file and lets go of its temporary storage. A
// StorageStatus; on failure no record is left behind.
StorageStatus MoveNewObjectIntoRecord(DocumentObject& object);

// Lets go of a new object's temporary storage (nothing for a stored object).
void DropTemporaryStorage(DocumentObject& object);

// Whether the user may open documents (the Documents rights word's bit 0x4).
bool MayOpenDocuments();
// Shows the open document with its primary verb when the user may open documents
// (else text 3334): TRUE when it is open.
bool ShowDocumentByKey(int32_t number);
// Carries out a verb on the Documents window's current document when it is open.
void ShowCurrentDocument(int verb);
// Loads a stored document of the Documents window as an open object (the window
// installs it: RefreshDocumentItem).
using DocumentItemLoader = void (*)(int32_t number);
void SetDocumentItemLoader(DocumentItemLoader loader);
// Draws the open document (loading it first when asked) into the rectangle of a
// Documents row: TRUE when something was drawn.
bool DrawOpenDocument(QPainter& painter, const QRect& rectangle, int32_t number, bool loadFirst);
// Draws the object at its position, covered with hatching while its copy is open
// in its program.
void DrawDocumentObject(QPainter& painter, DocumentObject& object);

// At the session's end: TRUE after text 3662 when a document is still open in its
// program (the end is then refused).
bool WarnDocumentsStillOpen();
// Whether any open document is a link (the Links command is offered with it).
bool AnyOpenDocumentIsLink();

// The data a copy of the object takes: its type name as text (or "Some OLE
// thing"), an object descriptor, and its storage as a compound file ("Embed
// Source"). Null for an object without a storage.
std::unique_ptr<QMimeData> RenderDocumentData(DocumentObject& object);
