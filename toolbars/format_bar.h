#pragma once
// The Formatting bar: the font face, point size and bold, italic and underline of
// the active data window's list, and its colours. The bar works on whatever list
// the active data window shows (the Calendar's own appearance in its monthly and
// two-month views); the lists keep their fonts themselves.

#include "toolbars/crv_tool_bar.h"

#include <QPointer>
#include <functional>
#include <string>
#include <vector>

class QComboBox;

inline constexpr unsigned kFormatBarId = 145;
inline constexpr unsigned kFaceComboId = 32811;
inline constexpr unsigned kSizeComboId = 32810;
inline constexpr unsigned kBoldCommand = 33046;
inline constexpr unsigned kItalicCommand = 32807;
inline constexpr unsigned kUnderlineCommand = 32808;
inline constexpr unsigned kSetColourCommand = 32809;

// The bar's commands of a bitmap set (145 and 240 for 16 and 24 pixels, 201 for
// 32); 0 a separator. The face and size places are covered by their boxes.
const std::vector<unsigned>& FormatBarCommands(int bitmapSet);
int FormatBarBitmapSet(int sizeCode);

class FormatBar : public CCrvToolBar {
  Q_OBJECT
 public:
  enum class Part { kFace, kSize, kBoth };

  explicit FormatBar(QWidget* owner = nullptr);

  // Makes and fills the boxes; 1 done, 0 when a box could not be made.
  int InitControls();
  // The active data view's document kind, or -1 for none: the boxes are usable
  // only while a view is attached.
  void AttachTarget(int documentKind);
  int AttachedKind() const { return attachedKind_; }
  // Shows the target's face, size and style.
  void UpdateFromTarget();
  // Sends the style flags to the target, redrawn.
  void ApplyStyleToTarget();
  // Takes the face, the size or both from the boxes (typed: the size as typed)
  // and sends them and the style to the target.
  void ApplyFromControls(Part part, bool typed);
  void OnSizeEnter();
  // The data views' bold, italic and underline commands (the flag inverted, the
  // button pressed to match, the style applied) and the colour command.
  void OnFormatCommand(unsigned command);

  bool SetBold(bool on);
  bool SetItalic(bool on);
  bool SetUnderline(bool on);
  bool IsBold() const { return bold_; }
  bool IsItalic() const { return italic_; }
  bool IsUnderline() const { return underline_; }
  int TargetKind() const { return targetKind_; }
  int LastSize() const { return lastSize_; }
  bool IsButtonPressed(unsigned command) const;

  QComboBox* FaceCombo() const;
  QComboBox* SizeCombo() const;

  int ApplySizeCode(int sizeCode) override;
  // A bar without saved settings (the first start) is not shown.
  int LoadSettings(const BarProfile& profile, const std::string& prefix) override;

  // The colour dialog of the active list (32809).
  std::function<void()> chooseColours;
  // Gives the focus back to the active view after a typed size.
  std::function<void()> focusActiveView;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Finds the target: false when the active data window has none.
  bool FindTarget(HWND* list);
  int PositionControls(bool create);
  void FillFaces();
  void ShowStyleButtons();

  HWND face_, size_;
  // The boxes as items of the bar's row, put back whenever the buttons are made again.
  QAction* faceAction_ = nullptr;
  QAction* sizeAction_ = nullptr;
  int attachedKind_ = -1;
  int targetKind_ = -1;
  int lastSize_ = -1;
  bool bold_ = false, italic_ = false, underline_ = false;
};
