/*
 * Reads wizard libraries for their texts, lists them by title and runs one on request. A running
 * wizard gets a table of two functions and handles to the program's automation objects; its calls
 * come back through Invoke, which converts values between the plug-in structures and QVariant.
 * Libraries of the open folder stay unread until the digest of their content matches the one in
 * the user's settings. The list unloads each library once its texts are read, and Start loads it
 * again.
 */
#include "integration/wizard_plugin.h"

#include "core/registry_access.h"
#include "data/user_file_record.h"
#include "integration/automation_object.h"
#include "integration/plugin_api.h"
#include "platform/codepage/cp1252.h"


#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <vector>

// The opaque handle a plug-in holds: an object of the program, owned by the
// host's caller or, for an object the host handed out, by the handle itself.
struct CrvObject {
  AutomationObject* object = nullptr;
  // Empty in the handles Start makes, whose objects belong to its caller. Invoke fills it for an
  // object it hands out, so deleting that handle deletes the object too.
  std::unique_ptr<AutomationObject> owned;
};

namespace {

constexpr std::size_t kTextRoom = 1024;
constexpr int16_t kTwo = 2;

// Appends text and a zero behind the texts already in out; used counts the zeros as well. With
// size 8, "abc" takes 4 bytes, a following "defgh" is cut to "def" and fills the rest, and later
// texts are dropped.
void Put(char* out, std::size_t size, std::size_t* used, const std::string& text) {
  if (!out || *used >= size) return;
  const std::size_t n = std::min(text.size(), size - *used - 1);
  std::memcpy(out + *used, text.data(), n);
  out[*used + n] = '\0';
  *used += n + 1;
}

QVariant ArgumentOf(const CrvValue& value) {
  switch (value.type) {
    case kCrvText: return AnsiToQString(value.text ? value.text : "");
    case kCrvShort: return QVariant::fromValue(static_cast<short>(value.number));
    case kCrvLong: return QVariant::fromValue(value.number);
    case kCrvBool: return QVariant::fromValue(value.number != 0);
    case kCrvDouble: return QVariant::fromValue(value.real);
    default: return QVariant();
  }
}

// Returns 0 on success, 1 for a handle without an object, or else the code of the raised
// exception, with its position in result->number. Result and text are cleared first, so a failed
// call leaves no values of an earlier one.
int32_t Invoke(CrvObject* handle, int32_t id, const CrvValue* arguments, int32_t count, CrvValue* result, char* text,
               size_t textSize) {
  if (result) *result = CrvValue{};
  if (text && textSize) text[0] = '\0';
  if (!handle || !handle->object) return 1;
  QVariantList in;
  for (int32_t k = 0; k < count && arguments; ++k) in << ArgumentOf(arguments[k]);
  AutomationReply reply = handle->object->Invoke(id, in);
  if (reply.exception.raised) {
    if (result) result->number = reply.exception.position;
    return reply.exception.code;
  }
  // Shared by the result and the outputs, which lie one after another in text: a result "Paris"
  // takes bytes 0 to 5, and the first output starts at byte 6.
  std::size_t used = 0;
  if (result) {
    if (reply.object) {
      // The library now holds this handle and gives it back through Release.
      auto* made = new CrvObject;
      made->owned = std::move(reply.object);
      made->object = made->owned.get();
      result->type = kCrvObject;
      result->object = made;
    } else {
      switch (reply.value.metaType().id()) {
        case QMetaType::QString:
          result->type = kCrvText;
          Put(text, textSize, &used, QStringToAnsi(reply.value.toString()));
          // Points into the caller's buffer, so it is valid only as long as that buffer is.
          result->text = text;
          break;
        case QMetaType::Bool:
          result->type = kCrvBool;
          result->number = reply.value.toBool() ? 1 : 0;
          break;
        case QMetaType::Double:
          result->type = kCrvDouble;
          result->real = reply.value.toDouble();
          break;
        // No value: the type stays as the cleared result has it.
        case QMetaType::UnknownType: break;
        default:
          result->type = kCrvLong;
          result->number = reply.value.toInt();
          break;
      }
    }
  }
  // Outputs by reference follow as texts.
  for (int16_t output : reply.outputs) Put(text, textSize, &used, std::to_string(output));
  for (const QVariant& value : reply.values) Put(text, textSize, &used, QStringToAnsi(value.toString()));
  return 0;
}

void Release(CrvObject* handle) { delete handle; }

const CrvHost kHost = {sizeof(CrvHost), &Invoke, &Release};

using TextExport = void (*)(char*, size_t);
using StartExport = void (*)(const CrvHost*, CrvObject*, CrvObject*, const CrvWizardStartBlock*, CrvObject*, int32_t);

}  // namespace

void MaskWizardUserRecord(void* record, std::size_t size) {
  auto* bytes = static_cast<char*>(record);
  // Eleven letters and the literal's own zero make the 12 bytes. The size checks keep a short
  // record from being written past its end.
  if (size >= kUserPasswordOffset + 12) std::memcpy(bytes + kUserPasswordOffset, "XXXXXXXXXXX", 12);
  // Nor does the hash of the password leave the program.
  if (size >= kUserPasswordHashOffset + 128) std::memset(bytes + kUserPasswordHashOffset, 0, 128);
}

WizardPlugin::WizardPlugin(std::string path, int location) : path_(std::move(path)), location_(location) {}

WizardPlugin::~WizardPlugin() { Unload(); }

void WizardPlugin::Unload() {
  // Destroying a QLibrary does not unload it, so the unload has to be asked for first.
  if (library_ && library_->isLoaded()) library_->unload();
  library_.reset();
}

bool WizardPlugin::Load() {
  library_ = std::make_unique<QLibrary>(QString::fromStdString(path_));
  if (!library_->load()) {
    library_.reset();
    return false;
  }
  const char* names[] = {"GetWizardTitle", "GetWizardDescription", "GetWizardAVI", "GetWizardBMP"};
  std::string* texts[] = {&title_, &description_, &avi_, &bitmap_};
  TextExport exports[4] = {};
  // All four exports are found before one is called, so a library that lacks any leaves the texts
  // as they were.
  for (int k = 0; k < 4; ++k) {
    exports[k] = reinterpret_cast<TextExport>(library_->resolve(names[k]));
    if (!exports[k]) {
      Unload();
      return false;
    }
  }
  for (int k = 0; k < 4; ++k) {
    std::vector<char> buffer(kTextRoom, '\0');
    exports[k](buffer.data(), buffer.size());
    // Ends the text even if the export filled the whole buffer; at most 1023 characters are kept.
    buffer.back() = '\0';
    *texts[k] = buffer.data();
  }
  return true;
}

bool WizardPlugin::Start(AutomationObject* application, AutomationObject* currentRecord,
                         AutomationObject* opportunity, const void* userRecord, std::size_t userRecordSize,
                         int fromBar) {
  // A shared library runs only once the user trusts this very file.
  if (unread_ && !WizardTrusted(path_)) return false;
  if (!library_ || !library_->isLoaded()) {
    library_ = std::make_unique<QLibrary>(QString::fromStdString(path_));
    if (!library_->load()) {
      library_.reset();
      return false;
    }
  }
  auto start = reinterpret_cast<StartExport>(library_->resolve("StartWizard"));
  if (start) {
    // The wizard gets a masked copy, and the caller's record stays as it is. The copy must outlive
    // the call below, since the start block points into it.
    std::vector<char> record(userRecordSize);
    if (userRecord && userRecordSize) {
      std::memcpy(record.data(), userRecord, userRecordSize);
      MaskWizardUserRecord(record.data(), record.size());
    }
    const CrvWizardStartBlock block{sizeof(CrvWizardStartBlock), record.empty() ? nullptr : record.data(), 0, &kTwo};
    // These handles live on the stack and own nothing: they are valid only until start returns and
    // must not go to Release, which deletes its handle.
    CrvObject app{application, nullptr};
    CrvObject rec{currentRecord, nullptr};
    CrvObject opp{opportunity, nullptr};
    start(&kHost, &app, &rec, &block, opportunity ? &opp : nullptr, fromBar);
  }
  Unload();
  return true;
}

// The file name stands in for the title, so Insert sorts by it. Nothing clears unread_ again, so
// Start checks the trust at every run.
void WizardPlugin::ListUnread() {
  Unload();
  unread_ = true;
  title_ = QFileInfo(QString::fromStdString(path_)).fileName().toStdString();
  description_.clear();
  avi_.clear();
  bitmap_.clear();
}

namespace {
constexpr const char* kTrustedKey = "Wizards\\Trusted";
}  // namespace

// An empty digest means that the file could not be read; otherwise it is 64 hex digits.
std::string WizardFileDigest(const std::string& path) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) return {};
  QCryptographicHash hash(QCryptographicHash::Sha256);
  if (!hash.addData(&file)) return {};
  return hash.result().toHex().toStdString();
}

// The value of a path: a name of letters and digits whatever the path holds.
std::string TrustName(const std::string& path) {
  // Made absolute, so that a relative and a full spelling of one path share an entry. Symbolic
  // links are not resolved: a link has an entry of its own.
  const QString canonical = QFileInfo(QString::fromStdString(path)).absoluteFilePath();
  return QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256).toHex().left(40).toStdString();
}

bool WizardTrusted(const std::string& path) {
  const std::string digest = WizardFileDigest(path);
  // An unreadable file is not trusted, whatever the settings hold.
  if (digest.empty()) return false;
  // Room for the 64 digits; the size passed below is one less, which keeps a zero at the end.
  char stored[80] = {};
  ReadRegistryString(kUserScope, kTrustedKey, TrustName(path).c_str(), "", stored, sizeof stored - 1);
  return digest == stored;
}

// Stores the digest of the content as it is now, in place of an earlier one. If the file cannot be
// read, the earlier entry stays.
void TrustWizard(const std::string& path) {
  const std::string digest = WizardFileDigest(path);
  if (!digest.empty()) WriteRegistryString(kUserScope, kTrustedKey, TrustName(path).c_str(), digest.c_str());
}

void WizardList::Insert(std::unique_ptr<WizardPlugin> wizard) {
  // Before the first greater title: equal titles keep the order found.
  auto at = std::find_if(wizards_.begin(), wizards_.end(),
                         [&](const std::unique_ptr<WizardPlugin>& w) { return w->Title() > wizard->Title(); });
  wizards_.insert(at, std::move(wizard));
}

// The empty path is tested first because back() needs a character; it counts as switched on.
bool WizardSwitchedOn(const std::string& path) { return path.empty() || path.back() != '_'; }

// Works on the name only and renames no file. Off turns "AWiz.so" into "AWiz.so_"; a name already
// in the wanted state comes back unchanged, so no second "_" is added.
std::string WizardSwitchedPath(const std::string& path, bool on) {
  if (WizardSwitchedOn(path) == on) return path;
  return on ? path.substr(0, path.size() - 1) : path + "_";
}

void WizardList::Load(const std::string& programWizards, const std::string& folderWizards, bool withSwitchedOff) {
  wizards_.clear();
  const std::string folders[2] = {programWizards, folderWizards};
  QStringList patterns{kWizardFilePattern};
  if (withSwitchedOff) patterns << kDisabledWizardFilePattern;
  for (int location = 0; location < 2; ++location) {
    // An empty path would make QDir list the current directory.
    if (folders[location].empty()) continue;
    const QDir dir(QString::fromStdString(folders[location]));
    for (const QString& name : dir.entryList(patterns, QDir::Files, QDir::Name)) {
      auto wizard = std::make_unique<WizardPlugin>(dir.filePath(name).toStdString(), location);
      // A shared library is read only once trusted, and a switched-off one there
      // never: the user's trust is in the file under its live name.
      if (location == 1 && (!WizardSwitchedOn(wizard->Path()) || !WizardTrusted(wizard->Path()))) {
        wizard->ListUnread();
      } else if (!wizard->Load()) {
        continue;
      }
      // The texts are copied by now; for an unread wizard this does nothing.
      wizard->Unload();
      Insert(std::move(wizard));
    }
  }
}
