/*
 * Keeps the keys and values of two scopes in QSettings objects, opened on first use and held in
 * g_stores until SetFolder drops them. Callers turn key names into stored spellings with Resolve
 * or Create and pass that path on; the value methods then match the value's name themselves.
 * Changes reach QSettings first and then go through Sync, which writes at once or, while a
 * RegistryWriteBatch lives, leaves the writing to the end of the outermost batch.
 */
#include "platform/registry/private/registry_store.h"

#include "platform/files/file_replacement.h"
#include "platform/registry/registry_batch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtGlobal>
#include <algorithm>
#include <array>
#include <sys/stat.h>

namespace {

// Has no leading dot, which is how ValueNames tells it from a value and leaves it out.
constexpr char kKeyEntry[] = "key";
constexpr char kStringPrefix[] = "sz:";
constexpr char kDwordPrefix[] = "dword:";
// QSettings on Windows reaches a key's default value under this name.
constexpr char kNativeDefaultValue[] = "Default";
// These must equal REG_SZ and REG_DWORD, because registry.cpp compares RegistryValue::type with
// those names.
constexpr std::uint32_t kRegSz = 1;
constexpr std::uint32_t kRegDword = 4;

QString g_folder;  // set by tests; empty: CRV_REGISTRY_DIR, else the native stores
std::array<std::unique_ptr<RegistryStore>, 2> g_stores;
int g_batchDepth = 0;

QString GroupOf(const QStringList& path) { return path.join(u'/'); }

QString EntryPath(const QStringList& path, const QString& entry) {
  return path.isEmpty() ? entry : GroupOf(path) + u'/' + entry;
}

// Names that differ only in case are ordered by a second, case-sensitive comparison, so b, a, A
// becomes A, a, b whatever order they came in. Enumeration by index relies on a fixed order.
void SortByName(QStringList& names) {
  std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
    int c = QString::compare(a, b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
  });
}

// Gives back the candidate's spelling, not the caller's. Should a file hold two spellings of one
// name, the first in the list wins.
std::optional<QString> MatchName(const QStringList& candidates, const QString& name) {
  for (const QString& candidate : candidates)
    if (QString::compare(candidate, name, Qt::CaseInsensitive) == 0) return candidate;
  return std::nullopt;
}

QString ActiveFolder() {
  if (!g_folder.isEmpty()) return g_folder;
  return qEnvironmentVariable("CRV_REGISTRY_DIR");
}

}  // namespace

// The folder is looked up only when a store is opened, so a later change of CRV_REGISTRY_DIR does
// not move an open store. The reference is valid until the next SetFolder, which destroys the
// object.
RegistryStore& RegistryStore::Of(RegistryScope scope) {
  auto& store = g_stores[scope == RegistryScope::CurrentUser ? 0 : 1];
  if (!store) {
    const QString folder = ActiveFolder();
    std::unique_ptr<QSettings> settings;
    bool native = false;
    if (!folder.isEmpty()) {
      QDir().mkpath(folder);
      const QString file = scope == RegistryScope::CurrentUser ? "HKEY_CURRENT_USER.ini"
                                                               : "HKEY_LOCAL_MACHINE.ini";
      settings = std::make_unique<QSettings>(QDir(folder).filePath(file), QSettings::IniFormat);
    } else {
#ifdef Q_OS_WIN
      settings = std::make_unique<QSettings>(
          scope == RegistryScope::CurrentUser ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE",
          QSettings::NativeFormat);
      native = true;
#else
      settings = std::make_unique<QSettings>(
          QSettings::NativeFormat,
          scope == RegistryScope::CurrentUser ? QSettings::UserScope : QSettings::SystemScope,
          "Corvantix", "registry");
#endif
    }
    // A user-scope QSettings otherwise reads machine values where the user has none,
    // which the registry never does.
    settings->setFallbacksEnabled(false);
    // Never written in place: QSettings writes a new file, syncs it and renames it
    // over the old one (the folder's sync is ours, in FileWritten).
    settings->setAtomicSyncRequired(true);
    store.reset(new RegistryStore(std::move(settings), native));
  }
  return *store;
}

QString RegistryStore::WriteProblem() {
  const QString folder = ActiveFolder();
  if (folder.isEmpty()) {
    QSettings& settings = *Of(RegistryScope::CurrentUser).settings_;
    return settings.isWritable() ? QString()
                                 : QStringLiteral("The settings file %1 cannot be written.").arg(settings.fileName());
  }
  const QFileInfo info(folder);
  if (info.exists() && !info.isDir())
    return QStringLiteral("The settings folder %1 is a file, not a folder.").arg(folder);
  if (!info.exists() && !QDir().mkpath(folder))
    return QStringLiteral("The settings folder %1 cannot be created.").arg(folder);
  if (!QFileInfo(folder).isWritable())
    return QStringLiteral("The settings folder %1 cannot be written.").arg(folder);
  const QFileInfo file(QDir(folder).filePath("HKEY_CURRENT_USER.ini"));
  if (file.exists() && !file.isWritable())
    return QStringLiteral("The settings file %1 cannot be written.").arg(file.filePath());
  return {};
}

QString RegistryStore::UserFolder() {
  const QString folder = ActiveFolder();
  if (!folder.isEmpty()) return folder;
#ifdef Q_OS_WIN
  return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
#else
  return QFileInfo(Of(RegistryScope::CurrentUser).settings_->fileName()).absolutePath();
#endif
}

// Destroying a QSettings writes its pending changes, so they still go to the old place; the next
// Of opens the new one.
void RegistryStore::SetFolder(const QString& folder) {
  for (auto& store : g_stores) store.reset();
  g_folder = folder;
}

RegistryStore::RegistryStore(std::unique_ptr<QSettings> settings, bool native)
    : settings_(std::move(settings)), native_(native) {}

// The group is state of the shared QSettings object and has to be ended before returning: value
// and setValue are given full paths, which a group left open would prefix once more.
std::optional<QString> RegistryStore::FindChildKey(const QStringList& path, const QString& name) {
  if (!path.isEmpty()) settings_->beginGroup(GroupOf(path));
  const QStringList groups = settings_->childGroups();
  if (!path.isEmpty()) settings_->endGroup();
  return MatchName(groups, name);
}

std::optional<QString> RegistryStore::FindValueKey(const QStringList& path, const QString& name) {
  const QStringList names = ValueNames(path);
  auto stored = MatchName(names, name);
  if (!stored) return std::nullopt;
  return EntryOfValue(*stored);
}

QString RegistryStore::EntryOfValue(const QString& name) const {
  if (native_) return name.isEmpty() ? QString(kNativeDefaultValue) : name;
  return u'.' + name;
}

// Goes down one level at a time because sub-keys can be listed only under the parent's stored
// spelling: SOFTWARE, app may become Software, App. An empty list is the scope's root and always
// resolves.
std::optional<QStringList> RegistryStore::Resolve(const QStringList& names) {
  QStringList stored;
  for (const QString& name : names) {
    auto child = FindChildKey(stored, name);
    if (!child) return std::nullopt;
    stored.append(*child);
  }
  return stored;
}

std::optional<QStringList> RegistryStore::Create(const QStringList& names, bool* created) {
  QStringList stored;
  bool madeLast = false;
  for (const QString& name : names) {
    auto child = FindChildKey(stored, name);
    // Below a new key nothing can exist yet, so once one level is missing the later ones are too.
    // If madeLast is false at the end, nothing was written; otherwise one Sync after the loop
    // covers all new levels.
    madeLast = !child;
    stored.append(child ? *child : name);
    if (madeLast) {
      if (native_) {
        // The registry keeps an empty key; QSettings makes one only by writing into it.
        const QString probe = EntryPath(stored, ".crv-create");
        settings_->setValue(probe, 0);
        settings_->remove(probe);
      } else {
        settings_->setValue(EntryPath(stored, kKeyEntry), 1);
      }
    }
  }
  if (madeLast && !Sync()) return std::nullopt;
  if (created) *created = madeLast;
  return stored;
}

QStringList RegistryStore::SubKeys(const QStringList& path) {
  if (!path.isEmpty()) settings_->beginGroup(GroupOf(path));
  QStringList groups = settings_->childGroups();
  if (!path.isEmpty()) settings_->endGroup();
  SortByName(groups);
  return groups;
}

QStringList RegistryStore::ValueNames(const QStringList& path) {
  if (!path.isEmpty()) settings_->beginGroup(GroupOf(path));
  const QStringList entries = settings_->childKeys();
  if (!path.isEmpty()) settings_->endGroup();
  QStringList names;
  // A file entry without the dot is no value. A lone dot gives the empty name of the default
  // value, which sorts first.
  for (const QString& entry : entries) {
    if (native_)
      names.append(entry == kNativeDefaultValue ? QString() : entry);
    else if (entry.startsWith(u'.'))
      names.append(entry.mid(1));
  }
  SortByName(names);
  return names;
}

std::optional<RegistryValue> RegistryStore::Value(const QStringList& path, const QString& name) {
  auto entry = FindValueKey(path, name);
  if (!entry) return std::nullopt;
  const QVariant stored = settings_->value(EntryPath(path, *entry));
  RegistryValue value;
  if (native_) {
    switch (stored.typeId()) {
      case QMetaType::Int:
      case QMetaType::UInt:
        value.type = kRegDword;
        value.number = stored.toUInt();
        return value;
      default:
        value.type = kRegSz;
        value.text = stored.toString();
        return value;
    }
  }
  // A hand-edited file may hold an unquoted list, which QSettings splits at commas.
  const QString text = stored.typeId() == QMetaType::QStringList
                           ? stored.toStringList().join(u',')
                           : stored.toString();
  // sizeof counts the closing NUL, hence the minus one: dword:0000000a loses six characters and
  // 0000000a is read as 10. Digits that do not parse or exceed 32 bits fall through, and the whole
  // entry is returned as text.
  if (text.startsWith(kDwordPrefix)) {
    bool ok = false;
    const std::uint32_t number = text.mid(int(sizeof kDwordPrefix) - 1).toUInt(&ok, 16);
    if (ok) {
      value.type = kRegDword;
      value.number = number;
      return value;
    }
  }
  value.type = kRegSz;
  // The prefix keeps a string such as dword:5 a string, since it is stored as sz:dword:5. Text
  // with neither prefix is taken whole.
  value.text = text.startsWith(kStringPrefix) ? text.mid(int(sizeof kStringPrefix) - 1) : text;
  return value;
}

bool RegistryStore::SetValue(const QStringList& path, const QString& name,
                             const RegistryValue& value) {
  auto entry = FindValueKey(path, name);
  // An existing entry keeps its spelling; writing under the caller's would leave two entries for
  // one value in a case-sensitive file.
  const QString key = EntryPath(path, entry ? *entry : EntryOfValue(name));
  if (native_) {
    if (value.type == kRegDword)
      settings_->setValue(key, static_cast<int>(value.number));  // stored as REG_DWORD
    else
      settings_->setValue(key, value.text);
  } else if (value.type == kRegDword) {
    // Padded with zeros to eight digits: 255 becomes dword:000000ff.
    settings_->setValue(key, kDwordPrefix + QString("%1").arg(value.number, 8, 16, QChar(u'0')));
  } else {
    settings_->setValue(key, kStringPrefix + value.text);
  }
  return Sync();
}

bool RegistryStore::DeleteValue(const QStringList& path, const QString& name) {
  auto entry = FindValueKey(path, name);
  if (!entry) return true;
  // Trap on Windows: QSettings removes a sub-key of the same name together with the
  // value. The program never names a value like a sub-key beside it.
  settings_->remove(EntryPath(path, *entry));
  return Sync();
}

bool RegistryStore::DeleteKey(const QStringList& path) {
  // QSettings::remove with an empty name would clear the whole scope.
  if (path.isEmpty()) return false;
  settings_->remove(GroupOf(path));
  return Sync();
}

void RegistryStore::SyncAll() {
  for (auto& store : g_stores)
    if (store) store->WriteFile();
}

bool RegistryStore::Sync() {
  // Inside a batch, true means only that no access error is known so far, not that the change is
  // on disk.
  if (g_batchDepth > 0) return settings_->status() != QSettings::AccessError;
  return WriteFile();
}

bool RegistryStore::WriteFile() {
  const std::string file = QFile::encodeName(settings_->fileName()).toStdString();
  struct stat before {};
  // The file's identity is taken before the sync, because afterwards the old inode can no longer
  // be seen under this name.
  const bool existed = !native_ && ::stat(file.c_str(), &before) == 0;
  settings_->sync();
  if (settings_->status() == QSettings::AccessError) return false;
  if (native_) return true;
  // The rename that put a new file in place is lost with the folder on a power cut
  // unless the folder is synced too, and QSettings does not sync it. A sync with
  // nothing to write renames nothing.
  struct stat after {};
  // A changed inode or device shows that a rename took place: inode 41 before and 57 after means
  // the folder gets synced, 41 both times means it is left alone.
  const bool replaced = ::stat(file.c_str(), &after) == 0 &&
                        (!existed || after.st_ino != before.st_ino || after.st_dev != before.st_dev);
  return !replaced || SyncFolderOf(file);
}

RegistryWriteBatch::RegistryWriteBatch() { ++g_batchDepth; }

// An inner batch only lowers the count; the write happens once, when the outermost one ends.
RegistryWriteBatch::~RegistryWriteBatch() {
  if (--g_batchDepth == 0) RegistryStore::SyncAll();
}
