#pragma once
// The print set-up of the outside paper-planner program: its settings file, the
// list of its page layouts, its printer section, and the set-up (283) and fonts
// (287) screens that the list windows open with command 10251. Confirming the
// set-up hands the chosen fields to the planner link, which the automation
// subsystem runs.
//
// The settings file is a profile file ("[section]" lines and "key=value" lines,
// Windows-1252, CR LF) named by text 2178, in the program folder. Sections and
// keys are texts of the string module.

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/dialog.h"
#include "printing/printer_settings.h"

inline constexpr UINT kPlannerPrintSetupDialog = 283;
inline constexpr UINT kPlannerOptionsDialog = 284;
inline constexpr UINT kPlannerFontsDialog = 287;
inline constexpr int kPlannerPrintSetupCommand = 10251;

// ---- The planner link ------------------------------------------------------------------
// Filled in by the automation subsystem (its planner link); while empty, confirming
// the set-up only stores the settings, and the printer choice does nothing.
struct PlannerLinkSeam {
  // Starts the contact export with the four chosen field names (empty: none).
  std::function<void(HWND owner, const std::vector<std::string>& fieldNames)> startContactExport;
  // The planner's own printer choice (button 110).
  std::function<void(HWND owner)> choosePrinter;
};
// Returns the previous seam.
PlannerLinkSeam SetPlannerLinkSeam(PlannerLinkSeam seam);

// ---- The settings file -------------------------------------------------------------------
// The file's path: the program folder and text 2178.
std::string PlannerSettingsPath();
// The value of a key (both given as text numbers), or the default.
std::string ReadPlannerSetting(int sectionText, int keyText, const std::string& defaultValue = "");
// Sets a key, adding the section and the key where they are missing; false when
// the file could not be written.
bool WritePlannerSetting(int sectionText, int keyText, const std::string& value);

// The same on a profile file's text, for the file's own reading and writing.
std::string ProfileValue(const std::string& file, const std::string& section, const std::string& key,
                         const std::string& defaultValue);
std::string SetProfileValue(const std::string& file, const std::string& section, const std::string& key,
                            const std::string& value);

// ---- Layouts and printer -------------------------------------------------------------------
struct PlannerLayout {
  int text = 0;              // its text number
  std::string displayName;   // before the first tab
  std::string filePart;      // after it
};
// The non-empty texts 3001 to 3078; withoutSpecial leaves out 3068 to 3073.
std::vector<PlannerLayout> FillFormatList(bool withoutSpecial);
// The printer of print kind 0 (or the default printer) into the printer section:
// "0", device, port and driver (without ".drv"). 0, or 1 after message 214 when
// there is no printer.
int WritePlannerPrinterSection(UserRecord& user);

// ---- Screens ---------------------------------------------------------------------------
class PlannerPrintSetupDialog : public CDialog {
  Q_OBJECT
 public:
  PlannerPrintSetupDialog(QWidget* parent, UserRecord& user);
  bool OnInitDialog() override;
  void OnOK() override;
  bool OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  void ChooseFont(int sectionText);
  UserRecord& user_;
  std::vector<PlannerLayout> layouts_;
};
// 1 (IDOK) after the settings were written and the planner link was started.
INT_PTR RunPlannerPrintSetupDialog(HWND owner, UserRecord& user);

// The planner's options (284): the choice list, the two styles, the option boxes
// and the four merge fields, each read from and written to the settings file.
class PlannerOptionsDialog : public CDialog {
  Q_OBJECT
 public:
  explicit PlannerOptionsDialog(QWidget* parent);
  bool OnInitDialog() override;
  void OnOK() override;
  bool OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  void EnableDependents();
  std::vector<std::string> fieldNames_;  // the merge-field lists' names after "none"
};
INT_PTR RunPlannerOptionsDialog(HWND owner);
// The names the merge-field lists offer after "none": the entry's fields and the
// user-defined fields (numbered up to 59,999) the user may see.
std::vector<std::string> PlannerFieldNames();

class PlannerFontsDialog : public CDialog {
  Q_OBJECT
 public:
  explicit PlannerFontsDialog(QWidget* parent);
  bool OnInitDialog() override;
  void OnOK() override;
};
INT_PTR RunPlannerFontsDialog(HWND owner);
