#pragma once
// One scope of the registry over one QSettings object. Paths are lists of key names;
// every name given by a caller is matched without regard to letter case and turned
// into the spelling the key was stored with before QSettings sees it, because the
// files underneath are case-sensitive.
//
// Layout in a settings file (the native registry keeps keys and values as they are):
// - a key is a group; it holds the entry "key" so that a key without values or
//   sub-keys still exists in the file;
// - a value named N is the entry "." + N (the default value is "."), so that no value
//   name can meet the key entry;
// - its text is "sz:" and the string, or "dword:" and eight hexadecimal digits, since
//   the file would lose the type otherwise.

#include <QSettings>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>

enum class RegistryScope { CurrentUser, LocalMachine };

struct RegistryValue {
  std::uint32_t type = 0;  // REG_SZ or REG_DWORD
  QString text;
  std::uint32_t number = 0;
};

class RegistryStore {
 public:
  // The store of a scope; SetFolder replaces both.
  static RegistryStore& Of(RegistryScope scope);
  static void SetFolder(const QString& folder);
  // Empty when the user scope's settings can be written; else what is wrong.
  static QString WriteProblem();
  static QString UserFolder();
  // Writes what both scopes hold to their files.
  static void SyncAll();

  // The stored spellings of an existing key's path, or nothing when a key is missing.
  std::optional<QStringList> Resolve(const QStringList& names);
  // As Resolve, creating the missing keys; *created tells whether the last one was new.
  std::optional<QStringList> Create(const QStringList& names, bool* created);

  // Names of the sub-keys and values of an existing key (stored path), in name order.
  QStringList SubKeys(const QStringList& path);
  QStringList ValueNames(const QStringList& path);

  std::optional<RegistryValue> Value(const QStringList& path, const QString& name);
  // false when the store could not be written.
  bool SetValue(const QStringList& path, const QString& name, const RegistryValue& value);
  // Missing values are not an error for the store: the caller has checked.
  bool DeleteValue(const QStringList& path, const QString& name);
  bool DeleteKey(const QStringList& path);

  // Whether new keys and values would be written somewhere a tool shows as the
  // registry, rather than into a settings file.
  bool IsNative() const { return native_; }

 private:
  RegistryStore(std::unique_ptr<QSettings> settings, bool native);
  std::optional<QString> FindChildKey(const QStringList& path, const QString& name);
  std::optional<QString> FindValueKey(const QStringList& path, const QString& name);
  QString EntryOfValue(const QString& name) const;
  bool Sync();
  bool WriteFile();  // QSettings' sync, then the folder's

  std::unique_ptr<QSettings> settings_;
  bool native_;
};
