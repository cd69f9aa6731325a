#pragma once
// The help tours and the companion program.
//
// A tour is a data file (*.TUR) in the HlpTours folder of the program folder:
// lines of "key=value" in Windows-1252 naming the tour, its level, its description
// and its items, read as text and never run or loaded as code. The tour player of
// the program folder plays the chosen file. The Help Tours dialog (476) lists the
// tours; the frame shows it after start-up unless the user switched it off, and on
// command 10429.
//
// The companion program is a program of its own installed in a sub-folder of the
// program folder; command 10414 starts it or says that it is missing.

#include "core/fields/dib_static.h"
#include "platform/ui/dialog.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QTreeWidget;

inline constexpr UINT kHelpToursDialog = 476;

struct TourItem {
  std::string name;
  std::string description;
  int level = 0;
  std::vector<std::string> items;
  std::string path;  // the tour file's full path
};

// Read limits of a tour file; longer values are cut, a longer file is refused.
inline constexpr std::size_t kTourNameLength = 80;
inline constexpr std::size_t kTourDescriptionLength = 255;
inline constexpr std::size_t kTourItemLength = 255;
inline constexpr std::size_t kMaxTourItems = 100;
inline constexpr qint64 kMaxTourFileSize = 64 * 1024;

// The tour a file describes; nothing when it cannot be read, is too large or names
// no tour.
std::optional<TourItem> ReadTourFile(const std::string& path);
// The tours of the folder as the list shows them: each file found (in name order)
// goes to the top, so the last found is first. Files that are no tour are reported
// by path (one message box each) and left out.
std::vector<TourItem> ListTours(const std::string& folder);
// The tour folder: the program folder's HlpTours.
std::string TourFolder();

// Plays the tour file with the tour player of the program folder; when the player
// is missing the user is told to reinstall and nothing starts. True when started.
bool StartTour(const TourItem& tour, HWND owner);

class HelpToursDialog : public CDialog {
  Q_OBJECT
 public:
  explicit HelpToursDialog(QWidget* parent);

  // Set by the creator: 1 for the showing after start-up.
  int startup = 0;
  // Bound to the show-at-start-up box.
  int showAtStartup = 1;
  // The tour chosen when the dialog ended with OK.
  std::optional<TourItem> selected;
  // Whether View already started a tour in this showing (the frame does not start
  // it a second time).
  bool tourStarted = false;

  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  bool OnCommand(WPARAM wParam, LPARAM lParam) override;

  QTreeWidget* TourList() const { return list_; }
  const std::vector<TourItem>& Tours() const { return tours_; }
  // View: starts the selected tour; nothing without a selection.
  void ViewSelected();

 private:
  const TourItem* Selected() const;
  void WriteShowAtStartup();

  QTreeWidget* list_ = nullptr;
  DibStatic logo_;
  std::vector<TourItem> tours_;
};

// Runs the tours dialog as the frame needs it: IDOK, IDCANCEL or -1. Tests replace
// it so that nothing waits for a user; an empty function restores the modal run.
using HelpToursRunner = std::function<INT_PTR(HelpToursDialog& dialog)>;
HelpToursRunner SetHelpToursRunner(HelpToursRunner runner);

// The frame's showing (startup 1 after start-up, 0 for command 10429).
void RunHelpTours(QWidget* owner, int startup);

// The companion program's full path when its file is there (1), else 0.
int FindCompanionProgram(std::string& path);
// Command 10414.
void LaunchCompanionProgram(HWND owner);
