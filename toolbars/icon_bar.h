#pragma once
// The icon bar: one large picture button per kind of data window. A click opens
// that window (or brings it forward); the active window's button is drawn as the
// current one; a row dragged out of a list may be dropped on a button to open the
// window and hand the row on. The buttons come in three sizes, with or without
// titles, in a column when the bar is docked at a side and in a row when it is
// wide, and scroll with two arrows when the frame is too short for them all.
// While the Address Book runs as the split window the bar leaves out the windows
// that the split window shows as panes.

#include "toolbars/crv_tool_bar.h"

#include <QAbstractButton>
#include <QImage>
#include <array>
#include <functional>
#include <vector>

inline constexpr unsigned kIconBarId = 154;
inline constexpr unsigned kIconScrollUp = 34108;
inline constexpr unsigned kIconScrollDown = 34152;
// The Related Entries window has no button of its own.
inline constexpr unsigned kRelatedEntriesCommand = 34156;
// The bar's first background: RGB 0, 128, 128 as 0x00BBGGRR.
inline constexpr uint32_t kIconBarBackground = 0x808000;

// A title by text number, with the words shown where the program has no text.
struct IconTitle {
  int id;
  const char* fallback;
};
// One window button: its opening command, its titles and its pictures at 16, 24
// and 32 pixels.
struct IconButtonDefinition {
  unsigned command;
  IconTitle title;          // at sizes 24 and 32
  IconTitle smallTitle;     // at size 16 in a column
  IconTitle smallRowTitle;  // at size 16 in a row
  std::array<int, 3> bitmaps;
};
// The twelve buttons in the order of creation and of the column layout:
// Address Book, Contacts, User-Defined Fields, Notes, Documents, Opportunities,
// Hotlist, Calendar, E-mail, Journal, Expenses, Personal.
const std::array<IconButtonDefinition, 12>& IconBarButtons();

struct IconButtonMetrics {
  int width, height;
};
// A window button's size for a picture size, with or without titles; at size 16
// with titles a row is lower than a column.
IconButtonMetrics IconButtonSize(int pixels, bool titles, bool horizontal);
// The bar's size laid out in a row: ten buttons' width, seven in split mode, five
// in split mode with the Personal window.
QSize IconBarRowSize(int buttonWidth, int pixels, bool titles, bool splitter, bool personal);
// The buttons after the Address Book's, in layout order, for the program's modes.
std::vector<unsigned> IconBarLayoutOrder(bool splitter, bool personal);

// The command of the icon-bar button of a window kind (the window table's
// numbering): -1 for a number that is no kind.
int IconBarCommandOfKind(int kind);

// The look of a first start (no saved section): 32-pixel pictures in split mode or
// on a screen at least 1024 wide, else 24; titles in split mode or from 800 wide.
struct IconBarLook {
  int pixels;
  bool titles;
};
IconBarLook IconBarFirstLook(bool splitter, int screenWidth);

// What decides whether a button takes a dragged row.
struct IconDropFacts {
  int sourceKind = -1;         // the view kind the row comes from (10 E-mail, 11 Related Entries)
  unsigned addressBook = 0;    // the user's rights words: 994
  unsigned fields = 0;         // 998
  unsigned fieldValues = 0;    // 1000
  unsigned notes = 0;          // 1002
  unsigned documents = 0;      // 1008
  unsigned opportunities = 0;  // 1098
  int activeViewKind = -1;
  bool addressBookHasItems = false;   // the Address Book list has rows
  bool contactsHasCurrent = false;    // the Contacts list has a current row
  bool relatedEntriesTab = false;     // the entry's Related Entries tab may take it
  bool mailStoreOpen = false;         // an E-mail window's mail store is open
};
bool IconButtonAcceptsDrop(unsigned command, const IconDropFacts& facts);

class CCrvIconBar;

// An owner-drawn window button: its picture centred, on its frame picture when it
// is the current one, and its title under it.
class CCrvIconBarButton : public QAbstractButton, public MessageHandler {
  Q_OBJECT
 public:
  CCrvIconBarButton(const IconButtonDefinition& definition, CCrvIconBar& bar, QWidget* parent);

  unsigned Command() const { return definition_.command; }
  void SetBitmaps(int picture, int frame, uint32_t transparent);
  void SetTitle(const IconTitle& title);
  int TitleId() const { return titleId_; }
  int SetBitmapSize(int pixels);
  int SetTitleLines(int lines);
  int TitleLines() const { return titleLines_; }
  void SetCurrent(bool on);
  bool IsCurrent() const { return current_; }
  void SetShowTitle(bool on);

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  IconButtonDefinition definition_;
  CCrvIconBar& bar_;
  QImage picture_, frame_;
  uint32_t transparent_ = 0xFF00FF;
  int titleId_ = -1;
  int lineHeight_ = 13;
  int titleLines_ = 2;
  int bitmapSize_ = 32;
  bool current_ = false;
  bool showTitle_ = false;
};

class CCrvIconBar : public CCrvToolBar {
  Q_OBJECT
 public:
  explicit CCrvIconBar(QWidget* owner = nullptr);

  int SetButtonSize(int pixels) override;
  int ApplySizeCode(int sizeCode) override;
  int SaveSettings(BarProfile& profile, const std::string& prefix) override;
  int LoadSettings(const BarProfile& profile, const std::string& prefix) override;
  int GetInfo(CToolbarInfo& info) const override;
  int SetInfo(const CToolbarInfo& info) override;
  // Command state never disables the window buttons.
  void OnUpdateCmdUI(CCmdTarget*, bool) override {}

  // Returns the previous current command; an id without a button leaves none current.
  int SetCurrentButton(int command);
  int CurrentButton() const { return current_; }
  // 1 while the Address Book runs as the split window; returns the previous mode.
  int SetMode(int mode);
  int Mode() const { return mode_; }
  void Refresh();
  void ShowWindowButtons();
  void SetShowTitle(bool on);
  bool IsShowTitle() const { return showTitle_; }
  // Lays the buttons out from (x, y); in a row when asked or when the bar is wide.
  void LayoutButtons(int x, int y, bool horizontal);
  bool IsHorizontal() const { return horizontal_; }
  // The scroll arrows' commands: the buttons move by one button's height.
  void Scroll(unsigned command);
  void UpdateScrollArrows();

  CCrvIconBarButton* Button(unsigned command) const;
  QWidget* ScrollArrow(unsigned command) const;
  IconButtonMetrics Metrics() const { return {buttonWidth_, buttonHeight_}; }
  // The height the buttons of the mode need in a column.
  int ContentHeight() const;

  // The program's modes and the screen, asked as the bar lays itself out.
  std::function<bool()> splitterMode;
  std::function<bool()> personalWindowMode;
  std::function<int()> screenWidth;
  // Whether a button takes the row dragged from a window; unset, every right is missing.
  std::function<IconDropFacts(HWND source)> dropFacts;
  // Opens the window of a command; unset, WM_COMMAND goes to the bar's frame.
  std::function<void(unsigned command)> openWindow;
  // Hands a dropped row on to the window just opened.
  std::function<void()> passDropOn;

 private:
  friend class CCrvIconBarButton;
  bool Splitter() const { return splitterMode && splitterMode(); }
  bool Personal() const { return personalWindowMode && personalWindowMode(); }
  // The buttons of the current mode in layout order, the Address Book's first.
  std::vector<CCrvIconBarButton*> LayoutOrder() const;
  void ApplyButtonSet();
  void ApplyMetrics();
  void ApplyOrientation(Qt::Orientation orientation);

  QWidget* canvas_ = nullptr;
  std::vector<CCrvIconBarButton*> buttons_;
  QAbstractButton* upArrow_ = nullptr;
  QAbstractButton* downArrow_ = nullptr;
  int buttonWidth_ = 64;
  int buttonHeight_ = 60;
  int topMargin_ = 4;
  int leftMargin_ = 4;
  int current_ = -1;
  bool showTitle_ = false;
  int animation_ = 0;
  int mode_ = 1;
  bool horizontal_ = false;
  CCrvIconBarButton* lastShown_ = nullptr;
};
