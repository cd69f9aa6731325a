#pragma once
// The view bars of the data windows. Every data view gets a bar of its own (its
// caption, combo boxes, check boxes and buttons, which the view fills), shown at
// the top of the view while the view bars sit in each window. While they sit in
// the tool-bar area, one shared bar of the main window ("View") carries the bar
// of the active data view: the view's own bar moves into it and goes back to its
// view when another view becomes active or the placement changes. Either way a
// right click offers the two placements (menu 264), and the bar's tool tips follow
// the shared bar's setting.

#include "framework/base_view.h"
#include "toolbars/crv_tool_bar.h"

#include <QImage>
#include <QPalette>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <map>
#include <vector>

class QAbstractButton;
class QHBoxLayout;

inline constexpr unsigned kViewBarInWindowsCommand = 34136;
inline constexpr unsigned kViewBarInToolbarCommand = 34137;
inline constexpr int kViewBarMenu = 264;

// Shows the placement menu at a screen point, the placement in force checked; the
// chosen command goes to the target (the main frame) and is returned, 0 for none.
unsigned ShowViewBarMenu(QPoint screen, bool inWindows, HWND target);

// The bar of one data view. It answers the tool-bar requests the view sends it:
// lay yourself out (at the top of the view), enable or press a button (the button
// named by its command), and the style with or without tool tips.
class ViewBarHost : public QWidget, public MessageHandler {
  Q_OBJECT
 public:
  explicit ViewBarHost(QWidget* view);

  QWidget* OwnerView() const { return view_; }
  QHBoxLayout* Row() const { return row_; }
  bool HasTooltips() const { return tooltips_; }
  void SetTooltips(bool on) { tooltips_ = on; }
  // Held by the shared bar: Escape then gives the focus back to the main window.
  void SetShared(bool shared) { shared_ = shared; }
  bool IsShared() const { return shared_; }
  // Where the placement menu's command goes; the top-level window when unset.
  std::function<HWND()> menuTarget;

  // The buttons' pictures: one square of the strip per command of the list, in
  // its order (0 is a separator and takes none), drawn at the given size as the
  // owner-painted bars draw theirs. A button without a picture keeps its caption.
  void SetButtonPictures(const std::vector<std::int32_t>& commands, const QImage& strip, int pixels);
  // The pictures of the view's document at this size (its bitmap for the size and
  // its button list); false when the view has no document or the bitmap is missing.
  bool LoadDocumentPictures(int pixels);
  int ButtonPixels() const { return pixels_; }
  // The pictures at another size (the shared bar's).
  void SetButtonPixels(int pixels);
  QImage PictureOf(std::int32_t command) const;

  // Whether the bar may take the active look (the view owning the view bar):
  // a bar of a view that was left is drawn plainly. Returns the previous flag.
  bool SetActiveLook(bool allowed);
  bool HasActiveLook() const { return activeLook_; }
  // Where the active look shows at all (the shell's: inside the split window, for
  // the bar of its view in use); none by default.
  static std::function<bool(const ViewBarHost&)>& ActiveLookApplies();
  // Whether the bar starts with its view's icon, its buttons moved right to make
  // room (the shell's: the panes of the split window, where the bars serve as the
  // panes' captions); never by default.
  static std::function<bool(const ViewBarHost&)>& IconApplies();
  // The left margin before the first control: the icon's room when it shows.
  static constexpr int kIconIndent = 24;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Outside the shared bar, the bar never shows in its view while the view bars
  // sit in the tool-bar area.
  void setVisible(bool visible) override;

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // The menu opens on the right button's press, which would otherwise go on to
  // the workspace behind the window and open its menu.
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  // A button takes its picture's size and its caption as its tip.
  void FitButton(QAbstractButton* button) const;
  // The caption colours while the active look applies, so that the labels and
  // check boxes read in the caption's text colour; the plain ones otherwise.
  void ShowLook(bool active);
  // The button runs, each the rectangle around its buttons, in bar order; a
  // separator (or a control that is no button) ends a run.
  std::vector<QRect> ButtonRuns() const;
  void DrawRunFrames(QPainter& painter) const;
  void DrawViewIcon(QPainter& painter, bool active) const;
  // The room for the icon when it shows.
  void FitIndent();

  QPointer<QWidget> view_;
  QHBoxLayout* row_;
  bool tooltips_ = true;
  bool shared_ = false;
  bool activeLook_ = true;
  bool lookShown_ = false;
  QPalette plainPalette_;
  bool picturesTried_ = false;
  int pixels_ = 16;
  std::map<std::int32_t, QImage> pictures_;
};

// The view bar's style word: bit 0x100 is the tool-tip style.
inline constexpr unsigned kViewBarTooltipStyle = 0x100;

// The shared view bar of the main window (id 183, "View").
class CMDIToolsBar : public CCrvToolBar {
  Q_OBJECT
 public:
  explicit CMDIToolsBar(QWidget* owner = nullptr);
  ~CMDIToolsBar() override;

  // Binds the bar to a view: while the view bars sit in the tool-bar area the
  // view's own bar moves in (the one held before goes back to its view); null
  // unbinds. A view already bound changes nothing.
  void SetView(CBaseView* view);
  // Gives the bar it holds back to its view and binds nothing.
  CBaseView* ForgetView();
  CBaseView* BoundView() const { return bound_; }
  ViewBarHost* HeldBar() const { return held_; }
  // Moves the view bars into each window (true) or into this bar: the views hear
  // of it, the active view's bar moves, and this bar shows only in the tool-bar
  // placement.
  void SetPlacement(bool inWindows);

  // The active data view, which the bar binds when the placement changes.
  std::function<CBaseView*()> activeView;

  int ApplySizeCode(int sizeCode) override;
  int LoadSettings(const BarProfile& profile, const std::string& prefix) override;
  int GetInfo(CToolbarInfo& info) const override;
  int SetInfo(const CToolbarInfo& info) override;
  void SetTooltips(bool on) override;
  // While the view bars sit in each window this bar is hidden without the user
  // asking: the wish is the one it keeps.
  bool IsWantVisible() const override;

  // Tells every data view (the shell's broadcast) a view-bar code: 2051 and 2052
  // for the placements, 2055 and 2056 for the tool tips.
  std::function<void(int code)> broadcast;

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void GiveBack();

  // What the bar shows while no data window is active: Column Setup and Search
  // All Fields beside the "Columns:" choice, all greyed until a window comes.
  void MakeIdleBar();
  void ShowIdlePictures();

  QWidget* slot_ = nullptr;
  QWidget* idle_ = nullptr;
  QPointer<CBaseView> bound_;
  QPointer<ViewBarHost> held_;
};
