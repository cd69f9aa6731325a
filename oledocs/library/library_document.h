#pragma once
// A document of the company library: its object (a file, embedded or linked) in
// the storage "DYL Object Storage" of the compound file that a record of file 5
// holds, the record's number being the node id. The object is opened as a
// private copy by the desktop's program for its type; each change of the copy is
// the program's save (saved, not committed), and the record is only written
// when the user agrees: when the tree or the library window closes the document,
// or when the program ends. The desktop does not say when its program is done
// with a file, so those closings stand for the program's close.
//
// Nothing another user put into the library is run: the stored program path
// only names the type, and the private copy is refused when it would be run
// rather than shown (platform/ole/object_opening.h).

#include <QIcon>
#include <QImage>
#include <QRect>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/date_time.h"
#include "oledocs/library/library_tree_records.h"
#include "platform/ole/compound_storage.h"
#include "platform/ole/ole_object.h"

class QMimeData;
class QPainter;
class QLabel;
struct DocumentObject;
class OpenedObject;

inline constexpr char kLibraryObjectStorage[] = "DYL Object Storage";

// What a document tells its tree (wParam the document, lParam kLibraryMessageTag).
inline constexpr int kLibraryServerClosedMessage = 1036;
inline constexpr int kLibraryDocumentLoadedMessage = 1037;
inline constexpr int kLibraryDocumentOpenedMessage = 1038;
inline constexpr int kLibraryMessageTag = 91163;

class LibraryDocument {
 public:
  using Notify = std::function<void(int message, LibraryDocument* document)>;

  // A new document.
  LibraryDocument(int32_t nodeId, Notify notify, const std::string& owner, bool package, bool link);
  // One read from its tree record; nothing is opened.
  LibraryDocument(const LibraryTreeRecord& record, Notify notify);
  virtual ~LibraryDocument();
  LibraryDocument(const LibraryDocument&) = delete;
  LibraryDocument& operator=(const LibraryDocument&) = delete;

  // Icon and type name from what the record says, and with openStorage the
  // storage opened (without lock): whether that worked.
  bool PrepareAfterLoad(bool openStorage);

  // Non-zero on success; a failure leaves no record behind.
  int CreateFromFile(const std::string& path);
  int CreateLinkToFile(const std::string& path);
  int CreateFromData(const QMimeData* data);
  // A copy of the file `templatePath` as a new object of its type.
  int CreateNew(const std::string& templatePath);
  // 0 linked, 1 embedded instead (the data could not be linked and the user
  // agreed), 2 the user declined embedding, -1 failure.
  int CreateLinkFromData(const QMimeData* data);

  int Load(bool lockRecord);          // 0 or -1; the stored record stays on failure
  int OpenStorage(bool lockRecord);   // 0 or the failure
  int OpenAndLock();                  // 0, 84, 85 or another failure
  int UnlockDocumentRecord();

  void SetName(const std::string& name);
  std::string GetDisplayName() const;

  // 0 opened (or nothing to do, or another user holds it), -1 or another failure;
  // *error (when given) the reason a failure had.
  int Open(std::string* error = nullptr);
  // Takes the program's last save from the private copy; 1 when there was one.
  int Save(bool forced);
  // Writes the saved object into the record: 0; kLibraryCommitHeld when another
  // user holds the tree record and the wait was cancelled (nothing written); -1.
  static constexpr int kLibraryCommitHeld = 1;
  int Commit();
  // FALSE when the user cancelled, or when a change the user kept could not be
  // written (it stays pending).
  bool CloseWithPrompt();
  void OnServerClosed();
  void Release(bool deleteNewRecord, bool storeSize, bool unlock);

  // The record lock of the document's tree record: 0, 84, 85 or -12.
  int LockTreeRecord();
  int UnlockTreeRecord();

  // 1 drawn or nothing to draw, 0 failure.
  int DrawPreview(QPainter& painter, const QRect& pane, int margin);
  bool DrawIcon(QPainter& painter, int x, int y, QLabel* label);

  int32_t nodeId() const { return nodeId_; }
  const std::string& name() const { return name_; }
  const std::string& owner() const { return owner_; }
  void setOwner(const std::string& owner) { owner_ = owner; }
  const std::string& programPath() const { return programPath_; }
  const ClassId& classId() const { return classId_; }
  bool packageFlag() const { return package_; }
  bool linkFlag() const { return link_; }
  CalendarDate createdDate() const { return createdDate_; }
  ClockTime createdTime() const { return createdTime_; }
  CalendarDate accessedDate() const { return accessedDate_; }
  ClockTime accessedTime() const { return accessedTime_; }
  void SetAccessed(CalendarDate date, ClockTime time) {
    accessedDate_ = date;
    accessedTime_ = time;
  }
  const std::string& typeName() const { return typeName_; }
  const std::string& sourceFile() const { return sourceFile_; }
  const QIcon& icon() const { return icon_; }
  bool loaded() const { return loaded_; }
  bool running() const { return opened_ != nullptr; }
  bool savedNotCommitted() const { return savedNotCommitted_; }
  bool hasStorage() const { return object_ != nullptr; }
  const std::optional<ObjectInfo>& info() const { return info_; }
  // The storage holding the object while the record is open; null otherwise.
  Storage* objectStorage() const { return storage_; }
  // The bytes of the object's file, an embedded one's or a link's source's.
  std::vector<uint8_t> ObjectBytes() const;
  // The private copy or the linked file the program has open; empty when none.
  std::string OpenedPath() const;

 private:
  bool CreateStorage();
  int Attach(bool isNew);
  int AfterStore(StorageStatus status);
  void Post(int message);

  int32_t nodeId_ = 0;
  Notify notify_;
  std::string name_;
  bool package_ = false;
  bool link_ = false;
  std::string owner_ = kLibraryPublicOwner;
  std::string programPath_;
  ClassId classId_{};
  CalendarDate createdDate_{};
  ClockTime createdTime_{};
  CalendarDate accessedDate_{};
  ClockTime accessedTime_{};
  std::string sourceFile_;
  std::string typeName_;
  bool loaded_ = false;
  bool savedNotCommitted_ = false;
  bool releasing_ = false;
  std::unique_ptr<DocumentObject> object_;
  Storage* storage_ = nullptr;
  std::optional<ObjectInfo> info_;
  std::unique_ptr<OpenedObject> opened_;
  QIcon icon_;
  // A PDF's first page as the preview last drew it, and the hash of the bytes
  // it was drawn from.
  QImage previewPage_;
  std::optional<size_t> previewKey_;  // the object the page was drawn for, drawn or not
};

// The rectangle of the pane (W × H) an extent (w × h) is drawn into: centred at
// its size when it fits, else scaled with its proportions kept to touch two
// opposite edges at 1 pixel; a margin m widens it by m × 0.5 % on each side.
QRect FitPreviewRect(int paneWidth, int paneHeight, int extentWidth, int extentHeight, int margin);

// -1 the data names a file that cannot be inserted; 0 nothing usable; otherwise
// bit 0 an object can be made from it, bit 1 a link can.
int ClassifyLibraryData(const QMimeData* data);
int ClassifyClipboard();
// The first local file the data names; empty when none.
std::string GetDataFileName(const QMimeData* data);
// The desktop's program for the file (its desktop file id); empty when none.
std::string FindAssociatedProgram(const std::string& path);
// A file the library takes: not empty, a program for it, no folder.
bool IsInsertableFile(const std::string& path);
// The file's name without folders; withoutExtension drops the last ".…" and
// makes a first letter a to z a capital.
std::string FileTitleOf(const std::string& path, bool withoutExtension);
QIcon IconOfFile(const std::string& path, bool programOnly);
QIcon IconOfClass(const ClassId& classId, const std::string& mimeType = {});
void CurrentDateTime(CalendarDate* date, ClockTime* time);
