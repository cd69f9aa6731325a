/*
 * Keeps one library document between its stored record, the open compound storage and the private
 * copy a desktop program edits. Each way of creating a document stores an object and then goes
 * through AfterStore and Attach, which writes it, closes it and loads it again like any existing
 * one. An opened program's saves go into the open storage and set savedNotCommitted_; Commit alone
 * carries them on to the record. Release is the common way out and resets the shared state of
 * storage, program and flags. The free functions below the class classify dropped data and find
 * names, icons and preview rectangles.
 */
#include "oledocs/library/library_document.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QMimeDatabase>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <cstring>
#include <map>

#include "core/busy_windows.h"
#include "core/error_report.h"
#include "core/text_store.h"
#include "data/record_calls.h"
#include "oledocs/document_layer.h"
#include "oledocs/document_object.h"
#include "platform/desktop/desktop_open.h"
#include "platform/ole/object_drawing.h"
#include "platform/ole/object_opening.h"
#include "platform/ui/clipboard.h"
#include "platform/codepage/cp1252.h"
#include "platform/ui/message_box.h"

namespace {

constexpr int kNewDocumentText = 42044;
constexpr int kHostNameText = 42049;
constexpr int kSaveChangesText = 42050;
constexpr int kPackageStillOpenText = 42052;
constexpr int kNoPreviewText = 42055;
constexpr int kDocumentWordText = 42064;
constexpr int kCannotLinkText = 42193;
constexpr int kChangesKeptText = 42086;
// The longer side of a PDF's first page as the preview draws it, in pixels.
constexpr int kPdfPreviewSide = 1024;

// An identifier of zeros means that no class has been set.
bool IsNullClass(const ClassId& id) {
  for (uint8_t b : id)
    if (b != 0) return false;
  return true;
}

// The MIME type whose objects carry this class identifier; empty when none does.
std::string MimeTypeOfClass(const ClassId& id) {
  // Class identifiers are made from type names, so the way back needs a table of all known types.
  // It is built at the first call and kept; should two types share an identifier, emplace keeps
  // the first.
  static std::map<ClassId, std::string> types;
  if (types.empty())
    for (const QMimeType& type : QMimeDatabase().allMimeTypes())
      types.emplace(ObjectClassId(type.name().toStdString()), type.name().toStdString());
  const auto found = types.find(id);
  return found == types.end() ? std::string() : found->second;
}

// The text a preview shows of a text document: its first 64 KB, read as UTF-8
// when they are that, else as Windows-1252.
QString PreviewText(const std::vector<uint8_t>& bytes) {
  // The limit is counted in bytes, so a large file costs no more decoding than its first 65536
  // bytes.
  const QByteArray head(reinterpret_cast<const char*>(bytes.data()),
                        static_cast<qsizetype>(std::min<size_t>(bytes.size(), 64 * 1024)));
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString text = utf8.decode(head);
  // A cut at the 64 KB may end inside a letter; anything else wrong is no UTF-8.
  if (utf8.hasError() && head.size() == static_cast<qsizetype>(bytes.size())) text = AnsiToQString(head.toStdString());
  // Done before the lines are measured, so that a tab counts as four spaces when a line is
  // shortened to the page.
  text.replace(QLatin1Char('\t'), QStringLiteral("    "));
  return text;
}

// The first lines of a text on a white page inside the pane.
void DrawTextPreview(QPainter& painter, const QRect& pane, const QString& text) {
  // The page stands 8 pixels inside the pane on every side, so a pane 16 pixels wide or high
  // leaves no page and nothing is drawn.
  const QRect page = pane.adjusted(8, 8, -8, -8);
  if (page.isEmpty()) return;
  painter.save();
  painter.fillRect(page, Qt::white);
  painter.setPen(Qt::black);
  painter.setClipRect(page);
  const QFontMetrics metrics(painter.font());
  // y is the baseline of a line, not its top: the first one lies 4 pixels plus the ascent below
  // the page's edge.
  int y = page.top() + 4 + metrics.ascent();
  const QStringList lines = text.split(QLatin1Char('\n'));
  for (QString line : lines) {
    // Stops at the first line whose top lies below the page; a line that only partly fits is still
    // drawn and cut by the clip.
    if (y - metrics.ascent() > page.bottom()) break;
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    // The width less 8 leaves 4 pixels free on both sides of the text.
    painter.drawText(page.left() + 4, y, metrics.elidedText(line, Qt::ElideRight, page.width() - 8));
    y += metrics.lineSpacing();
  }
  painter.restore();
}

// The first page of a PDF as a picture whose longer side is about `side`
// pixels, drawn by poppler's pdftoppm where it is installed; a null picture
// without it, or when it cannot draw the file in good time. The file goes to a
// folder of its own that only this user can read.
QImage PdfFirstPage(const std::vector<uint8_t>& bytes, int side) {
  const QString program = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
  if (program.isEmpty() || bytes.empty()) return {};
  QTemporaryDir folder;
  if (!folder.isValid()) return {};
  QFile pdf(folder.filePath(QStringLiteral("document.pdf")));
  if (!pdf.open(QIODevice::WriteOnly) ||
      pdf.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())) !=
          static_cast<qint64>(bytes.size()))
    return {};
  // Closing flushes the file; without it pdftoppm could find the end still missing.
  pdf.close();
  QProcess run;
  run.setProgram(program);
  // With -singlefile the output is named page.png without a page number, which is the name read at
  // the end.
  run.setArguments({QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                    QStringLiteral("-singlefile"), QStringLiteral("-png"), QStringLiteral("-scale-to"),
                    QString::number(side), pdf.fileName(), folder.filePath(QStringLiteral("page"))});
  // Both outputs are discarded, as nothing here reads them.
  run.setStandardOutputFile(QProcess::nullDevice());
  run.setStandardErrorFile(QProcess::nullDevice());
  run.start();
  // Blocks the caller for up to 20 seconds. A program that could not be started also ends up here
  // and gives a null picture.
  if (!run.waitForFinished(20000)) {
    run.kill();
    // The killed process gets 2 seconds to end before the QProcess object and the folder are
    // destroyed.
    run.waitForFinished(2000);
    return {};
  }
  if (run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0) return {};
  // The picture is read into memory here, so it outlives the folder, which is deleted on return.
  return QImage(folder.filePath(QStringLiteral("page.png")));
}

// The program's title followed by the word for a document: "writer.desktop" gives "Writer" plus
// that word. Without a program it is the text for a new document.
std::string PackageTypeName(const std::string& programPath) {
  if (programPath.empty()) return GetText(kNewDocumentText);
  return FileTitleOf(programPath, true) + " " + GetText(kDocumentWordText);
}

std::string LocalFileOf(const QMimeData* data) {
  if (data == nullptr) return {};
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) return url.toLocalFile().toStdString();
  return {};
}

// Can be empty when the format has no MIME type, so callers test for that before they ask the data
// for it.
QString EmbedSourceType() {
  return QString::fromStdString(ClipboardFormatMimeType(RegisterClipboardFormat(kEmbedSourceFormat)));
}

}  // namespace

LibraryDocument::LibraryDocument(int32_t nodeId, Notify notify, const std::string& owner, bool package, bool link)
    : nodeId_(nodeId), notify_(std::move(notify)), package_(package), link_(link), owner_(owner) {
  if (owner_.empty()) owner_ = kLibraryPublicOwner;
}

// The name and the creation time are not taken from the record: the name stays empty until
// SetName, the time at its default.
LibraryDocument::LibraryDocument(const LibraryTreeRecord& record, Notify notify)
    : nodeId_(record.nodeId), notify_(std::move(notify)) {
  // The record's texts are fixed-size fields that may be filled to the last byte without a
  // terminator, hence the bounded length.
  owner_ = std::string(record.owner, strnlen(record.owner, sizeof record.owner));
  programPath_ = std::string(record.programPath, strnlen(record.programPath, sizeof record.programPath));
  std::memcpy(classId_.data(), record.identification, classId_.size());
  package_ = record.packageFlag != 0;
  link_ = record.linkFlag != 0;
  createdDate_ = record.createdDateValue;
  accessedDate_ = record.accessedDateValue;
  accessedTime_ = record.accessedTimeValue;
}

// Closes the storage and gives up the lock without committing, so saves still pending are lost;
// callers that want them commit first.
LibraryDocument::~LibraryDocument() { Release(false, false, true); }

void LibraryDocument::Post(int message) {
  if (notify_) notify_(message, this);
}

// A package is described by its program, any other document by its class. If the class matches no
// known type, the type name stays empty and Attach fills it in from the object itself.
bool LibraryDocument::PrepareAfterLoad(bool openStorage) {
  if (package_ && !programPath_.empty()) {
    icon_ = IconOfFile(programPath_, false);
    typeName_ = PackageTypeName(programPath_);
  } else if (!IsNullClass(classId_)) {
    const std::string type = MimeTypeOfClass(classId_);
    icon_ = IconOfClass(classId_, type);
    typeName_ = type.empty() ? std::string() : ObjectTypeName(type);
  }
  if (!openStorage) return true;
  return OpenStorage(false) == 0;
}

// Makes the record and, inside its compound file, the storage for the object. If the inner storage
// fails, the record just made is deleted again. The name given here is provisional; Attach sets
// the final one.
bool LibraryDocument::CreateStorage() {
  object_ = CreateLibraryDocumentStorage(GetDisplayName().c_str(), 0, "", nodeId_);
  if (object_ == nullptr) return false;
  StorageStatus status = StorageStatus::kOk;
  storage_ = object_->storage->root().CreateStorage(kLibraryObjectStorage, &status);
  if (storage_ == nullptr) {
    Release(true, false, true);
    return false;
  }
  return true;
}

// The common end of every creation: turns a storage status into the callers' 1 or 0 and removes
// the new record when storing failed.
int LibraryDocument::AfterStore(StorageStatus status) {
  if (status != StorageStatus::kOk) {
    Release(true, false, true);
    return 0;
  }
  return Attach(true) == 0 ? 1 : 0;
}

int LibraryDocument::CreateNew(const std::string& templatePath) {
  if (templatePath.empty()) return 0;
  if (!CreateStorage()) return 0;
  std::string error;
  // With no source file the display name falls back to the type's name, so the document is not
  // named after its template.
  sourceFile_.clear();
  return AfterStore(StoreFileObject(*storage_, templatePath, false, &error));
}

int LibraryDocument::CreateFromFile(const std::string& path) {
  if (!CreateStorage()) return 0;
  std::string error;
  const StorageStatus status = StoreFileObject(*storage_, path, false, &error);
  if (status == StorageStatus::kOk) {
    // Set before AfterStore, because Attach writes the display name into the record and takes it
    // from this path when no name was given.
    sourceFile_ = path;
    programPath_ = FindAssociatedProgram(path);
  }
  return AfterStore(status);
}

int LibraryDocument::CreateLinkToFile(const std::string& path) {
  if (!CreateStorage()) return 0;
  std::string error;
  const StorageStatus status = StoreFileObject(*storage_, path, true, &error);
  if (status == StorageStatus::kOk) {
    sourceFile_ = path;
    programPath_ = FindAssociatedProgram(path);
  }
  return AfterStore(status);
}

int LibraryDocument::CreateFromData(const QMimeData* data) {
  if (data == nullptr) return 0;
  const QString embedSource = EmbedSourceType();
  // A copied document keeps its object as it was; a file list gives its first
  // file; anything else that is text becomes a text file.
  if (!embedSource.isEmpty() && data->hasFormat(embedSource)) {
    // Data that does not parse as a compound file, or holds no object, falls through to the file
    // and text cases. Once it has parsed, a failure to store it is final.
    const QByteArray bytes = data->data(embedSource);
    Storage copy;
    if (StorageFile::Parse(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size()),
                           copy) == StorageStatus::kOk &&
        ReadObjectInfo(copy)) {
      if (!CreateStorage()) return 0;
      return AfterStore(CopyStorage(copy, *storage_));
    }
  }
  const std::string file = GetDataFileName(data);
  if (!file.empty()) return CreateFromFile(file);
  if (data->hasText()) {
    if (!CreateStorage()) return 0;
    const QByteArray text = data->text().toUtf8();
    return AfterStore(StoreObject(*storage_, {kTextObjectName, "text/plain", ""},
                                  std::vector<uint8_t>(text.begin(), text.end())));
  }
  return 0;
}

// A file is linked without a question. For anything else the user is asked first, and agreeing
// gives an embedded object and the result 1.
int LibraryDocument::CreateLinkFromData(const QMimeData* data) {
  if (data == nullptr) return -1;
  const std::string file = GetDataFileName(data);
  if (file.empty()) {
    // Only a file can be linked; nothing is made before the user chose.
    if (AskYesNo(kCannotLinkText, MB_ICONQUESTION) != 1) return 2;
    return CreateFromData(data) ? 1 : -1;
  }
  return CreateLinkToFile(file) ? 0 : -1;
}

// Reads the object's description from the open storage and completes the document from it. An
// existing document only has its gaps filled and is reported as loaded. A new one is described,
// committed, closed and loaded again, so the loaded message comes once, from the inner call with
// isNew false.
int LibraryDocument::Attach(bool isNew) {
  info_ = storage_ != nullptr ? ReadObjectInfo(*storage_) : std::nullopt;
  if (!info_) {
    Release(isNew, false, true);
    return -1;
  }
  link_ = info_->IsLink();
  if (isNew) {
    typeName_ = ObjectTypeName(info_->type);
    // An identifier already known is kept; only a document without one takes it from the storage.
    if (IsNullClass(classId_)) classId_ = storage_->classId();
    icon_ = IconOfClass(classId_, info_->type);
    CurrentDateTime(&createdDate_, &createdTime_);
    accessedDate_ = {};
    accessedTime_ = {};
    // Must follow the type name, which is the last fallback of the display name before the text
    // for a new document.
    SetDocumentDisplayName(object_.get(), GetDisplayName().c_str());
    if (CommitDocumentObject(*object_) != StorageStatus::kOk) {
      Release(true, false, true);
      return -1;
    }
    // Clears loaded_, without which the following Load would return early and never attach the
    // stored object.
    Release(false, true, true);
    if (Load(false) != 0) return -1;
    return 0;
  }
  if (typeName_.empty()) typeName_ = ObjectTypeName(info_->type);
  if (icon_.isNull()) icon_ = IconOfClass(classId_, info_->type);
  loaded_ = true;
  Post(kLibraryDocumentLoadedMessage);
  return 0;
}

// Does nothing when the storage is already open, even if a lock is asked for; OpenAndLock is the
// way to add a lock to an open document.
int LibraryDocument::OpenStorage(bool lockRecord) {
  if (object_ != nullptr) return 0;
  const int status = OpenLibraryDocumentStorage(nodeId_, lockRecord, &object_);
  if (status != 0) return status;
  storage_ = object_->storage->root().SubStorage(kLibraryObjectStorage);
  if (storage_ == nullptr) {
    // Gives up the lock only if this call asked for one.
    Release(false, false, lockRecord);
    return -1;
  }
  return 0;
}

int LibraryDocument::Load(bool lockRecord) {
  if (OpenStorage(lockRecord) != 0) return -1;
  if (loaded_ && info_) return 0;
  return Attach(false) == 0 ? 0 : -1;
}

// Three cases: the lock is already held, the storage is open and only the lock is added, or both
// are still to be had.
int LibraryDocument::OpenAndLock() {
  if (object_ != nullptr && object_->holdsLock) return 0;
  if (object_ != nullptr) {
    const int status = LockLibraryDocumentRecord(object_.get());
    if (status == 0) object_->holdsLock = true;
    return status;
  }
  return OpenStorage(true);
}

int LibraryDocument::UnlockDocumentRecord() {
  if (object_ == nullptr) return -1;
  const int status = UnlockLibraryDocumentRecord(object_.get());
  object_->holdsLock = false;
  return status;
}

void LibraryDocument::SetName(const std::string& name) { name_ = name; }

// The first that is not empty wins: the given name, the source file's name, the type's name, the
// text for a new document. The result is cut to at most kLibraryNameLength - 1 bytes.
std::string LibraryDocument::GetDisplayName() const {
  std::string text = GetText(kNewDocumentText);
  if (!name_.empty())
    text = name_;
  else if (!sourceFile_.empty())
    text = FileTitleOf(sourceFile_, false);
  else if (!typeName_.empty())
    text = typeName_;
  if (text.size() >= kLibraryNameLength) text.resize(kLibraryNameLength - 1);
  return text;
}

int LibraryDocument::Open(std::string* error) {
  if (running()) return 0;
  const int status = OpenAndLock();
  // Another user's lock also returns 0, so a caller learns from running() whether the program was
  // really started.
  if (status == rm::kStatusRecordLocked || status == rm::kStatusFileLocked) return 0;
  if (status != 0) return status;
  // The storage may have been read before the lock was gained, so it is closed and read afresh,
  // with the lock left in place in between.
  Release(false, false, false);
  if (Load(true) != 0) return -1;
  std::string reason;
  opened_ = OpenedObject::Open(
      *info_, ObjectContents(*storage_),
      [this](const std::vector<uint8_t>& bytes) {
        // The program saved its copy: the object changes, the record not yet.
        if (storage_ != nullptr && info_ && StoreObject(*storage_, *info_, bytes) == StorageStatus::kOk)
          savedNotCommitted_ = true;
      },
      &reason);
  if (opened_ == nullptr) {
    if (error != nullptr) *error = reason;
    return -1;
  }
  Post(kLibraryDocumentOpenedMessage);
  return 0;
}

// The result only says that the storage is open. Whether there is a change to write shows in
// savedNotCommitted_, so callers test that after this call.
int LibraryDocument::Save(bool forced) {
  if (object_ == nullptr || storage_ == nullptr) return 0;
  if (opened_ != nullptr) opened_->TakeSave();
  (void)forced;
  return 1;
}

int LibraryDocument::LockTreeRecord() {
  // Only a place to read into; its contents are not used, the call is made for the lock.
  static LibraryTreeRecord record;
  const int status = ReadLibraryRecord(nodeId_, &classId_, kLockWait, &record);
  if (status == rm::kStatusRecordLocked || status == rm::kStatusFileLocked) return status;
  // Every failure other than the two lock states is reported as a missing node.
  return status == 0 ? 0 : kLibraryNodeGone;
}

int LibraryDocument::UnlockTreeRecord() {
  static LibraryTreeRecord record;
  // Read again without a lock so that this record is the current one: the position asked for next
  // is the current record's, and the unlocking goes by position.
  int status = ReadLibraryRecord(nodeId_, &classId_, kNoLock, &record);
  if (status != 0) return status;
  uint32_t position = 0;
  uint32_t length = sizeof position;
  char key[256] = {};
  status = GetRecordPosition(kLibraryTreeFile, &position, &length, key, kLibraryNodeKey, MainFileTable());
  if (status != 0) return status;
  // Set again because the call before received it by pointer and may have changed it.
  length = sizeof position;
  return UnlockRecord(kLibraryTreeFile, &position, &length, rm::kUnlockOne, MainFileTable());
}

// Holds the tree record's lock from before the write until the document has been loaded again. A
// failed write leaves savedNotCommitted_ set, so the change stays pending and can be committed
// later.
int LibraryDocument::Commit() {
  if (object_ == nullptr) return -1;
  const int lock = LockTreeRecord();
  if (lock == rm::kStatusRecordLocked || lock == rm::kStatusFileLocked) return kLibraryCommitHeld;
  if (lock != 0) return -1;
  if (CommitDocumentObject(*object_) != StorageStatus::kOk) {
    UnlockTreeRecord();
    return -1;
  }
  savedNotCommitted_ = false;
  // The record keeps its lock while the program still has the document.
  const bool held = object_->holdsLock;
  // Release would close the program's copy, so it is set aside and put back after loading. Until
  // then running() is false, also for whoever handles the loaded message sent by Load.
  std::unique_ptr<OpenedObject> keep = std::move(opened_);
  Release(false, true, false);
  Load(held);
  opened_ = std::move(keep);
  UnlockTreeRecord();
  return 0;
}

// Ends the program's hold on the document. A package or link is committed even without a noted
// save; an embedded object is asked about only when it has one. Each false return leaves the
// document open and its state as it was.
bool LibraryDocument::CloseWithPrompt() {
  if (object_ == nullptr || !running()) return true;
  // Must come first: it can bring in a last save, and the tests of savedNotCommitted_ below depend
  // on that.
  Save(false);
  if (BoxesUnattended()) {
    // Nobody to ask: what the program already saved is kept.
    if (savedNotCommitted_ && Commit() != 0) return false;
    Release(false, false, true);
    return true;
  }
  if (!link_) {
    if (package_) {
      if (AskYesNo(kPackageStillOpenText, MB_ICONQUESTION, name_.c_str()) != 1) return false;
      if (Commit() != 0) {
        ShowInfoMessage(kChangesKeptText, name_.c_str());
        return false;
      }
      opened_.reset();
    } else if (savedNotCommitted_) {
      if (QWidget* main = QApplication::activeWindow()) main->raise();
      switch (AskYesNoCancel(kSaveChangesText, MB_ICONQUESTION, name_.c_str())) {
        case 1:
          if (Commit() != 0) {
            // Confirmed changes are never dropped: they stay pending.
            ShowInfoMessage(kChangesKeptText, name_.c_str());
            return false;
          }
          break;
        // The answer no: the storage is closed uncommitted, which drops the saves, and the record
        // is read again. The lock taken by Load is given up at the end.
        case 0:
          Release(false, false, true);
          Load(true);
          break;
        default:
          return false;
      }
    }
  } else if (running()) {
    Commit();
  }
  opened_.reset();
  UnlockDocumentRecord();
  savedNotCommitted_ = false;
  return true;
}

// Like CloseWithPrompt, but the program is already gone, so there is no cancelling. The releasing_
// test ignores a close reported while Release is taking the document down.
void LibraryDocument::OnServerClosed() {
  if (object_ == nullptr || releasing_) return;
  WaitCursorOn();
  Save(false);
  if (link_ || package_) {
    Commit();
  } else if (savedNotCommitted_) {
    if (QWidget* main = QApplication::activeWindow()) main->raise();
    if (AskYesNo(kSaveChangesText, MB_ICONQUESTION, name_.c_str()) == 1) {
      if (Commit() != 0) {
        ShowInfoMessage(kChangesKeptText, name_.c_str());
        WaitCursorOff();
        // Leaves the lock, the copy and the pending flag in place, so the change can still be
        // written later.
        return;
      }
    } else {
      // The user declined: closing without a commit drops the saves, and the stored state is
      // loaded without a lock.
      Release(false, false, true);
      Load(false);
    }
  }
  opened_.reset();
  savedNotCommitted_ = false;
  UnlockDocumentRecord();
  WaitCursorOff();
}

// Can be called repeatedly: without an open storage it only resets the flags, and a record is
// deleted only if its storage was open. info_ keeps its last value, so loaded_ is what tells
// whether it is current.
void LibraryDocument::Release(bool deleteNewRecord, bool storeSize, bool unlock) {
  releasing_ = true;
  // The program's copy goes first, since its save callback writes through storage_. That pointer
  // in turn leads into object_ and must be cleared before object_ is closed.
  opened_.reset();
  storage_ = nullptr;
  loaded_ = false;
  if (object_ != nullptr) {
    CloseLibraryDocumentStorage(std::move(object_), storeSize, unlock);
    if (deleteNewRecord) DeleteLibraryDocumentRecord(nodeId_);
  }
  savedNotCommitted_ = false;
  releasing_ = false;
}

// A link is read from its source file at each call, up to the first 64 MB, and needs no open
// storage. The result is empty when the object has no contents or the file cannot be read.
std::vector<uint8_t> LibraryDocument::ObjectBytes() const {
  if (storage_ != nullptr && info_ && !info_->IsLink()) {
    const std::vector<uint8_t>* contents = ObjectContents(*storage_);
    if (contents != nullptr) return *contents;
  }
  if (info_ && info_->IsLink()) {
    QFile file(QString::fromStdString(info_->link));
    if (file.open(QIODevice::ReadOnly)) {
      const QByteArray bytes = file.read(64 * 1024 * 1024);
      return std::vector<uint8_t>(bytes.begin(), bytes.end());
    }
  }
  return {};
}

std::string LibraryDocument::OpenedPath() const { return opened_ != nullptr ? opened_->path() : std::string(); }

int LibraryDocument::DrawPreview(QPainter& painter, const QRect& pane, int margin) {
  if (releasing_) return 1;
  // Loads the object at the first paint. A package is not loaded, as it shows only a line of text.
  if (!loaded_ && !package_ && Load(false) != 0) return 0;
  if (package_) {
    painter.save();
    painter.setBackgroundMode(Qt::TransparentMode);
    // Starts 8 pixels above the middle and reaches the pane's bottom: in a pane 200 high, from 92
    // down with a height of 108.
    const QRect text(pane.left(), pane.top() + pane.height() / 2 - 8, pane.width(), pane.height() / 2 + 8);
    painter.drawText(text, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                     QString::fromLocal8Bit(GetText(kNoPreviewText)));
    painter.restore();
    return 1;
  }
  if (!loaded_ || !info_) return 1;
  // Held while the object is read and drawn. Every path from here on must reach UnlockTreeRecord
  // at the end, so do not return in between.
  if (LockTreeRecord() != 0) return 0;
  const std::vector<uint8_t> bytes = ObjectBytes();
  // Tried on the bytes whatever the stated type; the type matters only when they are no picture Qt
  // can read.
  QImage picture = QImage::fromData(bytes.data(), static_cast<int>(bytes.size()));
  const QMimeType type = QMimeDatabase().mimeTypeForName(QString::fromStdString(info_->type));
  if (picture.isNull() && type.inherits(QStringLiteral("application/pdf"))) {
    // The page is drawn once for the object as it stands: a page that could not
    // be drawn is not tried again at every paint.
    const size_t key = qHashBits(bytes.data(), bytes.size());
    if (key != previewKey_) {
      previewPage_ = PdfFirstPage(bytes, kPdfPreviewSide);
      previewKey_ = key;
    }
    picture = previewPage_;
  }
  painter.fillRect(pane, QApplication::palette().button());
  // inherits also accepts types derived from plain text, such as source code.
  if (picture.isNull() && type.inherits(QStringLiteral("text/plain"))) {
    DrawTextPreview(painter, pane, PreviewText(bytes));
  } else if (!picture.isNull()) {
    // The fitted rectangle counts from the pane's corner, so it is moved to where the pane lies.
    const QRect fit = FitPreviewRect(pane.width(), pane.height(), picture.width(), picture.height(), margin)
                          .translated(pane.topLeft());
    // Gives transparent pictures a white ground instead of the button colour.
    painter.fillRect(fit, Qt::white);
    painter.drawImage(fit, picture);
  } else {
    DrawObject(painter, pane, *info_, bytes.empty() ? nullptr : &bytes);
  }
  UnlockTreeRecord();
  return 1;
}

bool LibraryDocument::DrawIcon(QPainter& painter, int x, int y, QLabel* label) {
  if (icon_.isNull()) return false;
  if (label != nullptr) label->setText(QString::fromStdString(typeName_));
  painter.drawPixmap(x, y, icon_.pixmap(32, 32));
  return true;
}

QRect FitPreviewRect(int W, int H, int w, int h, int margin) {
  if (w <= 0 || h <= 0) return QRect();
  // 1000 marks a side that fits; a real ratio is below 1, so the two cannot be confused. The
  // smaller ratio belongs to the side that limits the size.
  const double rw = W >= w ? 1000.0 : static_cast<double>(W) / w;
  const double rh = H >= h ? 1000.0 : static_cast<double>(H) / h;
  double left, top, right, bottom;
  if (rw == 1000.0 && rh == 1000.0) {
    left = (W - w) / 2;
    top = (H - h) / 2;
    right = left + w;
    bottom = top + h;
  } else if (rw >= rh) {
    top = 1;
    bottom = H - 1;
    const double t = H * (static_cast<double>(w) / h);
    left = static_cast<int>((W - t) / 2);
    right = left + static_cast<int>(t);
  } else {
    // The width limits. A picture of 400 × 100 in a pane of 200 × 100 has rw 0.5 and rh 1000: left
    // 1, right 199, t = 200 × 100 / 400 = 50, so top 25 and bottom 75.
    left = 1;
    right = W - 1;
    const double t = W * (static_cast<double>(h) / w);
    top = static_cast<int>((H - t) / 2);
    bottom = top + static_cast<int>(t);
  }
  if (margin != 0) {
    // Each edge moves by a share of its own coordinate. With margin 10, m is 0.05: a right edge at
    // 200 goes to 210, a left edge at 100 to 95.
    const double m = margin * 0.005;
    right += right * m;
    bottom += bottom * m;
    left -= left * m;
    top -= top * m;
  }
  // QRect's right and bottom are inclusive; the rectangle is kept as its edges.
  return QRect(QPoint(static_cast<int>(left), static_cast<int>(top)),
               QPoint(static_cast<int>(right) - 1, static_cast<int>(bottom) - 1));
}

std::string GetDataFileName(const QMimeData* data) { return LocalFileOf(data); }

// A file with a program gives 3, text alone gives 1. A file that cannot be inserted gives -1 even
// when the data also holds text or a copied object.
int ClassifyLibraryData(const QMimeData* data) {
  if (data == nullptr) return 0;
  int result = 0;
  const std::string file = GetDataFileName(data);
  if (!file.empty()) result |= 3;
  const QString embedSource = EmbedSourceType();
  if ((!embedSource.isEmpty() && data->hasFormat(embedSource)) || data->hasText()) result |= 1;
  if (!file.empty() && !IsInsertableFile(file)) return -1;
  return result;
}

int ClassifyClipboard() {
  QClipboard* clipboard = QApplication::clipboard();
  return clipboard != nullptr ? ClassifyLibraryData(clipboard->mimeData()) : 0;
}

std::string FindAssociatedProgram(const std::string& path) {
  if (path.empty()) return {};
  return DesktopHandlerForFile(path);
}

bool IsInsertableFile(const std::string& path) {
  if (path.empty()) return false;
  if (QFileInfo(QString::fromStdString(path)).isDir()) return false;
  return !FindAssociatedProgram(path).empty();
}

std::string FileTitleOf(const std::string& path, bool withoutExtension) {
  std::string name = QFileInfo(QString::fromStdString(path)).fileName().toStdString();
  // Stored paths may use backslashes, which QFileInfo does not split at on every platform:
  // "C:\apps\writer.exe" becomes "writer.exe", and without its extension "Writer".
  const size_t slash = name.find_last_of("\\/");
  if (slash != std::string::npos) name = name.substr(slash + 1);
  if (!withoutExtension) return name;
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  // The name can be empty here, since ".profile" loses everything from its only dot on. Only the
  // letters a to z are changed.
  if (!name.empty() && name[0] >= 'a' && name[0] <= 'z') name[0] = static_cast<char>(name[0] - 'a' + 'A');
  return name;
}

QIcon IconOfFile(const std::string& path, bool programOnly) {
  if (path.empty()) return QIcon();
  if (!programOnly) {
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QString::fromStdString(path));
    // Qt gives a general binary type for unknown files, so the program's icon below is mainly for
    // calls with programOnly.
    if (type.isValid()) return ObjectTypeIcon(type.name().toStdString());
  }
  const std::string program = FindAssociatedProgram(path);
  if (program.empty()) return QIcon();
  QString name = QString::fromStdString(program);
  // Takes off the 8 characters of ".desktop", leaving the name to look up in the icon theme.
  if (name.endsWith(".desktop")) name.chop(8);
  return QIcon::fromTheme(name);
}

// Without a class there is no icon, even if a type is given. A given type saves the search through
// the table.
QIcon IconOfClass(const ClassId& classId, const std::string& mimeType) {
  if (IsNullClass(classId)) return QIcon();
  const std::string type = mimeType.empty() ? MimeTypeOfClass(classId) : mimeType;
  return type.empty() ? QIcon() : ObjectTypeIcon(type);
}

// Either pointer may be null when only the other value is wanted.
void CurrentDateTime(CalendarDate* date, ClockTime* time) {
  if (date != nullptr) *date = GetTodayDate();
  if (time != nullptr) *time = GetCurrentClockTime();
}
