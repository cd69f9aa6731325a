#pragma once
// CCrvToolBar: the program's own tool bar, the base of every bar of the main
// window. Over the class library's bar it keeps a name, three button sizes, a
// "want visible" wish that outlives the start-up, an optional background colour,
// its own values in the saved bar state, and paints its buttons itself from
// bitmap strips. A button whose command the command rules refuse is disabled,
// and a click on it is refused even before the idle update has caught up.

#include "platform/ui/control_bars.h"
#include "toolbars/toolbar_info.h"

#include <QColor>
#include <QImage>
#include <functional>
#include <string>
#include <vector>

class BarProfile;

// What the bars ask of the rest of the program. The shell fills these in at
// start-up; unset, every command may run and nothing sounds.
struct ToolbarSeams {
  // -1 when no rule governs the command, 0 refused, 1 allowed.
  std::function<int(unsigned command)> commandAllowed;
  // The sound of a refused action.
  std::function<void()> refuse;
  // Opens a web or mail address (nothing else) with the desktop: false when it
  // was refused or failed.
  std::function<bool(const std::string& target)> openWebAddress;
  // A command's prompt and tool tip ("prompt\ntip", Windows-1252); empty for none.
  std::function<std::string(unsigned command)> commandText;
  // A text of the program by number (Windows-1252); empty when it has none.
  std::function<std::string(int number)> text;
  // Asks the main frame to repaint itself and every bar (WM_REPAINT_BARS).
  std::function<void()> repaintBars;
};
ToolbarSeams& GetToolbarSeams();
// The program's text of that number, or the fallback where it has none.
std::string BarText(int number, const char* fallback);
// A message box of the bars' dialogs, captioned with the program's name: the answer.
int BarMessageBox(HWND owner, const std::string& text, UINT style);

// The tool-tip half of a command's text, after its line break; empty for none.
std::string TipOfCommand(unsigned command);
// An RGB value 0x00BBGGRR as a colour.
QColor BarColour(uint32_t rgb);

// From the frame's construction until its bars have been restored: the bars'
// want-visible flags are their own, not their windows' visibility.
extern int MainFrameStartupFlag;

// The names under which bar sections are found in the saved bar state.
inline constexpr const char* kSummarySuffix = "-Summary";
inline constexpr const char* kBarSectionFormat = "-Bar%d";
inline constexpr const char* kBarCountValue = "Bars";
inline constexpr const char* kBarIdValue = "BarID";

// The shared view bar's control id: its visibility follows the view-bar placement.
inline constexpr unsigned kSharedViewBarId = 183;

class CCrvToolBar : public CToolBar {
  Q_OBJECT
 public:
  explicit CCrvToolBar(unsigned barId, QWidget* owner = nullptr);
  ~CCrvToolBar() override;

  unsigned BarId() const { return barId_; }
  // A custom bar takes the next id down when one before it is deleted.
  void SetBarId(unsigned barId);

  virtual void SetSizeCode(int sizeCode);
  // Returns the previous pixels.
  virtual int SetButtonSize(int pixels);
  virtual int ApplySizeCode(int sizeCode);
  virtual void SetTooltips(bool on);
  virtual bool HasTooltips() const { return tooltips_; }
  virtual int SaveSettings(BarProfile& profile, const std::string& prefix);
  virtual int LoadSettings(const BarProfile& profile, const std::string& prefix);
  virtual int GetInfo(CToolbarInfo& info) const;
  virtual int SetInfo(const CToolbarInfo& info);
  virtual bool IsWantVisible() const;
  // An RGB value 0x00BBGGRR; returns the previous colour.
  virtual uint32_t SetBackgroundColor(uint32_t colour);
  virtual bool CanDropOnCommand(unsigned) { return false; }
  virtual int DropOnCommand(unsigned) { return 0; }

  int GetButtonCount() const { return GetCount(); }
  std::string GetName() const { return name_; }
  std::string SetName(const std::string& name);
  bool IsNameTitle() const { return nameTitle_; }
  bool SetNameTitle(bool on);
  bool IsCustomBar() const { return custom_; }
  void SetCustomBar(bool on) { custom_ = on; }
  bool EnableBackgroundColor(bool on);
  bool HasBackgroundColor() const { return backgroundEnabled_; }
  uint32_t BackgroundColor() const { return background_; }
  int GetSizeCode() const;
  void StoreSizeCode(int sizeCode);
  int ButtonPixels() const { return pixels_; }
  bool InWindow() const { return inWindow_; }
  void SetInWindow(bool on) { inWindow_ = on; }
  void SetWantVisible(bool want) { wantVisible_ = want; }
  // The user's wish alone, whatever the window shows now.
  bool WantsVisible() const { return wantVisible_; }

  // The section of this bar in the saved bar state under a prefix; empty when the
  // state has none (a "BarID" of 0 never matches).
  std::string FindStateSection(const BarProfile& profile, const std::string& prefix) const;

  // The buttons: command ids (0 a separator) with their pictures, the i-th button
  // picture being the i-th square of the strip, drawn at the bar's size.
  void SetBitmapButtons(const std::vector<unsigned>& commands, const QImage& strip, int stripPixels);
  // The button under a point of the bar; -1 over a gap or without buttons.
  int ButtonFromPoint(const QPoint& point) const;
  // A drag from a list window over the bar: what WM_DRAG_QUERY_DROP and
  // WM_DRAG_DROP answer.
  int QueryDrop(const QPoint& point);
  int Drop(const QPoint& point);

  void OnUpdateCmdUI(CCmdTarget* target, bool disableIfNoHandler) override;
  void setVisible(bool visible) override;

 protected:
  bool CommandMayRun(UINT command) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  // Repaints the buttons' pictures at the current size.
  void RefreshButtonPictures();

 private:
  unsigned barId_;
  int pixels_ = 0;
  std::string name_;
  bool wantVisible_ = true;
  bool inWindow_ = false;
  bool nameTitle_ = true;
  bool custom_ = false;
  bool backgroundEnabled_ = false;
  uint32_t background_ = 0;
  bool tooltips_ = true;
  QImage strip_;
  int stripPixels_ = 0;
  std::vector<QImage> pictures_;
};
