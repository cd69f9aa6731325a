#pragma once
// A wizard plug-in: a "*Wiz.so" library read for its title, description and
// picture, and loaded again to run the wizard with the program's automation
// objects (integration/plugin_api.h). The library is loaded only while its
// texts are read and while a wizard runs.

#include <QLibrary>

#include <memory>
#include <string>
#include <vector>

class AutomationObject;

// The file names of wizard libraries, shared by every place that looks for
// them: a wizard switched off in Wizard Options keeps its name with a "_" after.
constexpr const char* kWizardFilePattern = "*Wiz.so";
constexpr const char* kDisabledWizardFilePattern = "*Wiz.so_";
// The opportunity set-up wizard in the program's Wizards folder.
constexpr const char* kOpportunityWizardFile = "ZIRWiz.so";

class WizardPlugin {
 public:
  // location: 0 the program's Wizards folder, 1 the open folder's.
  WizardPlugin(std::string path, int location);
  ~WizardPlugin();
  WizardPlugin(const WizardPlugin&) = delete;
  WizardPlugin& operator=(const WizardPlugin&) = delete;

  // Reads the four texts; false (the library let go) when it cannot be loaded
  // or lacks one of the four exports.
  bool Load();
  void Unload();
  // Runs the wizard with the objects (opportunity may be null) and the start
  // block made from userRecord (its password field masked; null: none); fromBar
  // 1 from the wizard bar, 0 from a button. False when the library does not
  // load, or is an unread library of the shared folder the user does not trust;
  // true also when it has no StartWizard, which then runs nothing.
  bool Start(AutomationObject* application, AutomationObject* currentRecord, AutomationObject* opportunity,
             const void* userRecord, std::size_t userRecordSize, int fromBar);

  // A library of the shared folder that the user has not trusted yet: listed
  // under its file name and never loaded.
  void ListUnread();
  bool Unread() const { return unread_; }

  const std::string& Path() const { return path_; }
  int Location() const { return location_; }
  const std::string& Title() const { return title_; }
  const std::string& Description() const { return description_; }
  const std::string& AviName() const { return avi_; }
  const std::string& BitmapName() const { return bitmap_; }

 private:
  std::string path_;
  int location_;
  std::unique_ptr<QLibrary> library_;
  std::string title_, description_, avi_, bitmap_;
  bool unread_ = false;
};

// The user's trust in a library of the open folder's Wizards folder, which the
// workgroup shares: its path and the SHA-256 of its content, kept in the user's
// settings; a changed file is trusted no more.
std::string WizardFileDigest(const std::string& path);
bool WizardTrusted(const std::string& path);
void TrustWizard(const std::string& path);

// The wizards in title order (equal titles in the order found): the program's
// Wizards folder first, then the open folder's; "*Wiz.so" files only (".so_" is
// a wizard switched off); a library without the four texts is left out.
class WizardList {
 public:
  // folderWizards empty: no folder open. withSwitchedOff: the switched-off files
  // too (Wizard Options); one of the open folder's is listed by its file name
  // unread, as is every library there the user has not trusted.
  void Load(const std::string& programWizards, const std::string& folderWizards, bool withSwitchedOff = false);
  std::size_t Count() const { return wizards_.size(); }
  WizardPlugin& At(std::size_t index) { return *wizards_[index]; }

 private:
  void Insert(std::unique_ptr<WizardPlugin> wizard);
  std::vector<std::unique_ptr<WizardPlugin>> wizards_;
};

// Whether the wizard file is switched on: its name does not end in "_".
bool WizardSwitchedOn(const std::string& path);
// The name the file takes when switched on or off: ".so" or ".so_".
std::string WizardSwitchedPath(const std::string& path, bool on);

// The user's record as a wizard receives it: the 12-byte password field after
// the kind and the user id (bytes 14 to 25) holds "XXXXXXXXXXX" and a zero.
void MaskWizardUserRecord(void* record, std::size_t size);
