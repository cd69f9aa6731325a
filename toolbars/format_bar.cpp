/*
 * Runs the formatting bar: a face list, a size box and style buttons that act on the list of the
 * active window. Data goes both ways. UpdateFromTarget reads the target's font into the boxes and
 * the three style flags, while ApplyFromControls and OnFormatCommand write the user's choices
 * back. The flags are the bar's own record of the style, and ShowStyleButtons copies them to the
 * buttons. InitControls must create the boxes before they can be filled; after a size change they
 * are put back among the newly made buttons.
 */
#include "toolbars/format_bar.h"

#include "core/event_sounds.h"
#include "core/fields/font_pickers.h"
#include "core/fields/list_appearance.h"
#include "platform/resources/dialog_template.h"
#include "platform/ui/window_classes.h"
#include "platform/ui/window_messages.h"
#include "toolbars/bar_profile.h"
#include "toolbars/list_font_commands.h"
#include "toolbars/standard_bars.h"

#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <cstdint>
#include <cstdlib>
#include <tuple>
#include <utility>

namespace {

constexpr int kSmallSet = 145, kLargeSet = 240, kExtraLargeSet = 201;
constexpr int kFaceWidth = 128, kSizeWidth = 50;
constexpr int kTypedSizeLength = 4;
constexpr int kPlainBeep = 0;
// Bits that ApplyStyleToTarget joins into one value, so each must stay a separate power of two.
constexpr int kBold = 1, kItalic = 2, kUnderline = 4;

QComboBox* Combo(HWND window) { return qobject_cast<QComboBox*>(window.widget()); }

// Gives an empty text when no entry is selected, which ApplyFromControls takes as leaving that
// setting alone.
std::string SelectedText(HWND combo) {
  QComboBox* box = Combo(combo);
  if (!box || box->currentIndex() < 0) return {};
  return GetWindowText(combo);
}

// A size is typed in digits (and a full stop); keys that type no character
// (moving, Backspace, Escape, Tab) pass.
bool AcceptedSizeKey(const QKeyEvent& key) {
  const QString text = key.text();
  if (text.isEmpty() || !text.front().isPrint()) return true;
  const QChar c = text.front();
  return c.isDigit() || c == u'.';
}

}  // namespace

const std::vector<unsigned>& FormatBarCommands(int bitmapSet) {
  static const std::vector<unsigned> smaller = {kFaceComboId,      0, kSizeComboId, 0, kBoldCommand, kItalicCommand,
                                                kUnderlineCommand, kSetColourCommand};
  // Differs from the other list only by one more 0, between italic and underline.
  static const std::vector<unsigned> largest = {kFaceComboId,   0, kSizeComboId,      0, kBoldCommand,
                                                kItalicCommand, 0, kUnderlineCommand, kSetColourCommand};
  return bitmapSet == kExtraLargeSet ? largest : smaller;
}

int FormatBarBitmapSet(int sizeCode) {
  // Any code other than the two named ones takes the extra large set.
  return sizeCode == kSizeStandard ? kSmallSet : sizeCode == kSizeLarge ? kLargeSet : kExtraLargeSet;
}

FormatBar::FormatBar(QWidget* owner) : CCrvToolBar(kFormatBarId, owner) { SetWantVisible(false); }

QComboBox* FormatBar::FaceCombo() const { return Combo(face_); }
QComboBox* FormatBar::SizeCombo() const { return Combo(size_); }

int FormatBar::InitControls() {
  // The boxes are created here, so this comes before filling them. 0 reports that one could not be
  // made.
  if (!PositionControls(true)) return 0;
  FillFaces();
  if (QComboBox* size = SizeCombo(); size && size->lineEdit()) size->lineEdit()->setMaxLength(kTypedSizeLength);
  return 1;
}

// With create it makes the boxes and connects them; in both cases it then puts them in the row.
// ApplySizeCode calls it without create, so the same boxes live on with their contents and
// connections.
int FormatBar::PositionControls(bool create) {
  if (create) {
    face_ = CreateWindowEx(0, "COMBOBOX", "", WS_CHILD | WS_TABSTOP | WS_VSCROLL | CBS_AUTOHSCROLL | CBS_DROPDOWNLIST,
                           0, 0, kFaceWidth, 100, HWND(this), static_cast<int>(kFaceComboId));
    size_ = CreateWindowEx(0, "COMBOBOX", "", WS_CHILD | WS_TABSTOP | WS_VSCROLL | CBS_AUTOHSCROLL | CBS_DROPDOWN, 0,
                           0, kSizeWidth, 100, HWND(this), static_cast<int>(kSizeComboId));
    QComboBox* face = FaceCombo();
    QComboBox* size = SizeCombo();
    if (!face || !size) return 0;
    // Both start disabled, and AttachTarget enables them once there is a document to format.
    face->setEnabled(false);
    size->setEnabled(false);
    // Only a choice by the user raises this signal, so showing the target's font in the boxes does
    // not write it back to the target.
    connect(face, &QComboBox::activated, this, [this] { ApplyFromControls(Part::kFace, false); });
    connect(size, &QComboBox::activated, this, [this] { ApplyFromControls(Part::kSize, false); });
    // The combo box and its line edit are separate objects that each get their own key and focus
    // events, so the filter watches both.
    size->installEventFilter(this);
    if (size->lineEdit()) size->lineEdit()->installEventFilter(this);
  }
  // Each box takes the place of its button in the bar's row.
  const int height = ButtonPixels() + 6;
  for (const auto& [command, combo, width, boxAction] :
       {std::tuple{kFaceComboId, FaceCombo(), kFaceWidth, &faceAction_},
        std::tuple{kSizeComboId, SizeCombo(), kSizeWidth, &sizeAction_}}) {
    const int index = CommandToIndex(command);
    QAction* place = index >= 0 ? GetButtonAction(index) : nullptr;
    // A row without this command has no place for the box, which is then skipped while the other
    // is still handled.
    if (!combo || !place) continue;
    combo->setFixedWidth(width);
    combo->setMaximumHeight(height);
    // The first time Qt wraps the box in a new action. Later that action is only inserted again if
    // rebuilding the buttons took it off the bar.
    if (!*boxAction) *boxAction = insertWidget(place, combo);
    else if (!actions().contains(*boxAction)) insertAction(place, *boxAction);
    // The button stays in the row, hidden, as the mark for where the box belongs.
    place->setVisible(false);
    (*boxAction)->setVisible(true);
  }
  return 1;
}

void FormatBar::FillFaces() {
  FillFontFaceCombo(nullptr, face_);
  FillFontSizeCombo(nullptr, face_, size_);
}

int FormatBar::ApplySizeCode(int sizeCode) {
  // The boxes' places come back with the buttons made for the new size.
  const int set = FormatBarBitmapSet(sizeCode);
  const int pixels = CToolbarInfo::GetButtonPixels(sizeCode);
  // The order matters: this makes new buttons, then the boxes need those as their places, and last
  // the new buttons need their pressed state from the flags.
  SetBitmapButtons(FormatBarCommands(set), BitmapSet(set, pixels), pixels);
  SetSizeCode(sizeCode);
  PositionControls(false);
  ShowStyleButtons();
  return 1;
}

int FormatBar::LoadSettings(const BarProfile& profile, const std::string& prefix) {
  const bool saved = !FindStateSection(profile, prefix).empty();
  const int result = CCrvToolBar::LoadSettings(profile, prefix);
  // Without a saved state the bar stays hidden, whatever the general loading decided.
  if (!saved) SetWantVisible(false);
  return result;
}

void FormatBar::AttachTarget(int documentKind) {
  attachedKind_ = documentKind;
  // -1 stands for no document: the boxes lose their selection and are disabled, but their entries
  // stay.
  const bool attached = documentKind != -1;
  for (QComboBox* combo : {FaceCombo(), SizeCombo()}) {
    if (!combo) continue;
    if (!attached) combo->setCurrentIndex(-1);
    combo->setEnabled(attached);
  }
}

bool FormatBar::FindTarget(HWND* list) {
  int kind = -1;
  const bool found = GetActiveWindowType(&kind, list);
  // Stored even when no target is found, so the kind of an earlier target does not linger.
  targetKind_ = kind;
  return found;
}

void FormatBar::UpdateFromTarget() {
  HWND list;
  // Without a target the boxes and flags keep what they last showed.
  if (!FindTarget(&list)) return;
  int bold = 0, italic = 0, underline = 0;
  ReadTargetFont(list, face_, size_, &bold, &italic, &underline);
  bold_ = bold != 0;
  italic_ = italic != 0;
  underline_ = underline != 0;
  ShowStyleButtons();
}

void FormatBar::ShowStyleButtons() {
  for (const auto& [command, on] :
       {std::pair{kBoldCommand, bold_}, std::pair{kItalicCommand, italic_}, std::pair{kUnderlineCommand, underline_}}) {
    const int index = CommandToIndex(command);
    if (QAction* action = index >= 0 ? GetButtonAction(index) : nullptr) {
      // Set each time because the actions may be new ones made for another size, and a check mark
      // needs a checkable action.
      action->setCheckable(true);
      action->setChecked(on);
    }
  }
}

// Reads the button and not the flag, so a change through SetBold shows here only after
// ShowStyleButtons. A command with no button counts as not pressed.
bool FormatBar::IsButtonPressed(unsigned command) const {
  const int index = CommandToIndex(command);
  const QAction* action = index >= 0 ? GetButtonAction(index) : nullptr;
  return action && action->isChecked();
}

void FormatBar::ApplyStyleToTarget() {
  HWND list;
  if (!FindTarget(&list)) return;
  // The three flags are written as one value: bold and underline give 1 | 4 = 5, and 0 clears the
  // style.
  const int style = (bold_ ? kBold : 0) | (italic_ ? kItalic : 0) | (underline_ ? kUnderline : 0);
  SetListSetting(list, kPropertyStyle, 0, style, 1);
}

// These three return the former state and change only the flag; the caller updates the buttons and
// the target.
bool FormatBar::SetBold(bool on) { return std::exchange(bold_, on); }
bool FormatBar::SetItalic(bool on) { return std::exchange(italic_, on); }
bool FormatBar::SetUnderline(bool on) { return std::exchange(underline_, on); }

void FormatBar::OnFormatCommand(unsigned command) {
  switch (command) {
    // Toggles the flag and then sets the button from it, so the two agree even though Qt has
    // already toggled the button on a click.
    case kBoldCommand: SetBold(!bold_); break;
    case kItalicCommand: SetItalic(!italic_); break;
    case kUnderlineCommand: SetUnderline(!underline_); break;
    case kSetColourCommand:
      if (chooseColours) chooseColours();
      // Colours are not part of the style value, so nothing is shown or applied afterwards.
      return;
    default: return;
  }
  ShowStyleButtons();
  ApplyStyleToTarget();
}

// Any part but kSize takes the face, and any part but kFace takes the size. An empty face or a
// size of 0 means no choice and is not written.
void FormatBar::ApplyFromControls(Part part, bool typed) {
  std::string face;
  int size = 0;
  if (part != Part::kSize) face = SelectedText(face_);
  if (part != Part::kFace) {
    if (typed) {
      // Conversion stops at the first character that is no digit, so "10.5" gives 10. An empty
      // text gives 0, which the next line raises to 1.
      size = std::atoi(GetWindowText(size_).substr(0, kTypedSizeLength).c_str());
      if (size <= 0) size = 1;
      SetWindowText(size_, FormatFontSize(size));
      // The size is already in the variable at this point. Leaving the box can run
      // UpdateFromTarget, which may replace the text with the target's old size.
      if (focusActiveView) focusActiveView();
    } else {
      size = std::atoi(SelectedText(size_).c_str());
    }
  }
  HWND list;
  if (FindTarget(&list)) {
    if (!face.empty())
      SetListSetting(list, kPropertyFace, 0, reinterpret_cast<std::intptr_t>(face.c_str()), part == Part::kFace ? 1 : 0);
    if (size > 0) {
      // Remembered only when there is a target to receive it.
      lastSize_ = size;
      SetListSetting(list, kPropertySize, 0, size, part != Part::kFace ? 1 : 0);
    }
  }
  // The sizes follow the face; a typed size stays as typed.
  if (part != Part::kSize) FillFontSizeCombo(nullptr, face_, size_);
  ApplyStyleToTarget();
}

void FormatBar::OnSizeEnter() {
  ApplyFromControls(Part::kSize, true);
  // Reads the font back, so the bar shows what the target really has.
  UpdateFromTarget();
}

bool FormatBar::eventFilter(QObject* watched, QEvent* event) {
  QComboBox* size = SizeCombo();
  const bool sizeBox = size && (watched == size || watched == size->lineEdit());
  if (sizeBox && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      // Runs after this key event is finished, because applying the size moves the focus and
      // refills the boxes. Returning true keeps the combo box from handling Enter itself.
      QTimer::singleShot(0, this, [this] { OnSizeEnter(); });
      return true;
    }
    if (!AcceptedSizeKey(*key)) {
      PlayEventSound(kPlainBeep);
      return true;
    }
  }
  // Leaving the box without Enter drops a typed size and shows the target's font again. The event
  // itself still goes on to the base class.
  if (sizeBox && event->type() == QEvent::FocusOut) UpdateFromTarget();
  return CCrvToolBar::eventFilter(watched, event);
}
