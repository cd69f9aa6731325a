/*
 * Runs a modal dialog that paints one tip at a time, and keeps in one TipState for the whole run
 * which tip comes next. TipOfTheDay checks the stored setting, picks a random number on the first
 * showing, runs the dialog, then saves the box and advances the number. The buttons only change
 * number and direction and invalidate the tip button; the owner-draw message that follows calls
 * DrawTip, where ChooseTip settles the tip. Between a click and that paint the number may lie
 * outside 1 to 49.
 */
#include "shell/tip_of_the_day.h"

#include "core/busy_windows.h"
#include "core/error_report.h"
#include "core/help_context.h"
#include "core/registry_access.h"
#include "core/text_store.h"
#include "platform/resources/resource_module.h"
#include "platform/ui/drawing_context.h"
#include "platform/ui/owner_draw.h"
#include "platform/ui/window_geometry.h"
#include "platform/ui/window_handle.h"
#include "platform/ui/window_messages.h"
#include "shell/command_owners.h"

#include <QGuiApplication>
#include <QScreen>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kNextButton = 101;
constexpr int kPreviousButton = 102;
constexpr int kOkMark = 103;
constexpr int kCheckMark = 105;
constexpr int kTipButton = 106;
constexpr int kBottomMark = 107;
constexpr int kShowAtStartBox = 110;
constexpr int kLayoutMarks[] = {103, 104, 105, 107};
constexpr int kSettingsSubKeyText = 906;
constexpr std::uint16_t kTipHelpContext = 51396;

TipDialogRunner& Runner() {
  static TipDialogRunner runner;
  return runner;
}

std::string TipText(int number) { return GetText(kFirstTipText + number); }

// GetWindowRect answers in screen coordinates while moving a child needs the dialog's client
// coordinates, so both corners are converted. A missing child gives an all-zero rectangle.
RECT ChildRect(HWND dialog, int id) {
  RECT r{};
  const HWND child = GetDlgItem(dialog, id);
  if (!child) return r;
  GetWindowRect(child, &r);
  POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
  MapWindowPoints({}, dialog, corners, 2);
  return RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

void MoveChildTop(HWND dialog, int id, int top) {
  const RECT r = ChildRect(dialog, id);
  if (const HWND child = GetDlgItem(dialog, id)) MoveWindow(child, r.left, top, r.right - r.left, r.bottom - r.top);
}

}  // namespace

// A number out of range goes to the opposite end and is not reduced modulo 49: 55 becomes 1, not
// 6, and -3 becomes 49.
int WrapTipNumber(int number) {
  if (number >= kTipCount + 1) return 1;
  if (number <= 0) return kTipCount;
  return number;
}

TipChoice ChooseTip(int number, TipDirection direction, const std::function<std::string(int text)>& textOf) {
  TipChoice choice;
  choice.number = WrapTipNumber(number);
  // The count allows one look per tip. Going forward from 48 when only tip 2 begins with '0', the
  // loop looks at 48, 49, 1 and 2 and returns number 2.
  for (int looked = 0; looked < kTipCount; ++looked) {
    const std::string text = textOf(choice.number);
    if (text.empty()) return TipChoice{choice.number, {}};
    if (text[0] == '0') return TipChoice{choice.number, text.substr(1)};
    choice.number += direction == TipDirection::kForward ? 1 : -1;
    if (choice.number > kTipCount) choice.number = 1;
    if (choice.number < 1) choice.number = kTipCount;
  }
  // A whole round without a tip to show: the first tip as it stands.
  const std::string first = textOf(1);
  return TipChoice{1, first.empty() ? std::string() : first.substr(1)};
}

TipState& CurrentTipState() {
  static TipState state;
  return state;
}

TipOfTheDayDialog::TipOfTheDayDialog(QWidget* parent) : CDialog(kTipOfTheDayDialog, parent) {}

bool TipOfTheDayDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  const HWND dialog = GetSafeHwnd();
  for (int mark : kLayoutMarks)
    if (const HWND field = GetDlgItem(mark)) EnableWindow(field, false);
  const RECT checkMark = ChildRect(dialog, kCheckMark);
  const RECT okMark = ChildRect(dialog, kOkMark);
  const RECT bottomMark = ChildRect(dialog, kBottomMark);
  MoveChildTop(dialog, kShowAtStartBox, checkMark.top);
  MoveChildTop(dialog, IDOK, okMark.top);
  // The marks below OK give way: the dialog ends where the bottom mark says.
  const RECT ok = ChildRect(dialog, IDOK);
  RECT frame{};
  GetWindowRect(dialog, &frame);
  // The frame is in screen coordinates and the other two in client coordinates, so only
  // differences are used. With a frame height of 300, the mark's top at 220 and the OK button from
  // 200 to 225, the height is 300 + 220 - 225 = 295. OK has to be measured after its move.
  const int height = frame.bottom - frame.top + bottomMark.top - ok.top - (ok.bottom - ok.top);
  int x = frame.left, y = frame.top;
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    x = area.left() + (area.width() - (frame.right - frame.left)) / 2;
    y = area.top() + (area.height() - height) / 2;
  }
  MoveWindow(dialog, x, y, frame.right - frame.left, height);
  CheckDlgButton(dialog, kShowAtStartBox, showAtStart ? BST_CHECKED : 0);
  WaitCursorOff();
  // PushHelpContext reports success with 0; the flag lets TipOfTheDay pop the context only if it
  // was pushed here.
  helpContextPushed = PushHelpContext(kTipHelpContext) == 0;
  return true;
}

void TipOfTheDayDialog::OnOK() {
  // The box is read before the base class ends the dialog. Cancelling does not come through here,
  // so showAtStart then keeps its opening value.
  showAtStart = IsDlgButtonChecked(GetSafeHwnd(), kShowAtStartBox) == BST_CHECKED ? 1 : 0;
  CDialog::OnOK();
}

bool TipOfTheDayDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  if (id == kNextButton || id == kPreviousButton) {
    TipState& state = CurrentTipState();
    state.direction = id == kNextButton ? TipDirection::kForward : TipDirection::kBackward;
    // The number is not wrapped here: 49 + 1 gives 50, which ChooseTip turns into 1 at the next
    // paint, and 1 - 1 gives 0, which becomes 49.
    state.number += id == kNextButton ? 1 : -1;
    InvalidateRect(GetDlgItem(kTipButton), nullptr, true);
    return true;
  }
  return CDialog::OnCommand(wParam, lParam);
}

bool TipOfTheDayDialog::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_DRAWITEM && wParam == kTipButton) {
    const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    if (item && (item->itemAction & ODA_DRAWENTIRE)) DrawTip(*item);
    *result = 1;
    return true;
  }
  return CDialog::OnWndMsg(message, wParam, lParam, result);
}

void TipOfTheDayDialog::DrawTip(const DRAWITEMSTRUCT& item) {
  TipState& state = CurrentTipState();
  const TipChoice tip = ChooseTip(state.number, state.direction, &TipText);
  // Storing the number found makes the next click count from the tip on view: if 7 was skipped for
  // 8, the next button leads to 9. A plain repaint finds 8 again at once.
  state.number = tip.number;
  if (tip.text.empty()) return;
  const HDC dc = item.hDC;
  RECT area = item.rcItem;
  FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  RECT edge = area;
  DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT);

  // Starts as zeros, so that without the bitmap the picture counts as 0 by 0 and the text moves
  // into its place.
  BITMAP picture{};
  if (HBITMAP bitmap = LoadBitmap(GetResourceModule(), ResourceId::Named("TIPOFDAY"))) {
    GetObject(bitmap, sizeof picture, &picture);
    const HDC memory = CreateCompatibleDC(dc);
    const HGDIOBJ old = SelectObject(memory, static_cast<HGDIOBJ>(bitmap));
    BitBlt(dc, area.left + 2, area.top + 2, picture.bmWidth, picture.bmHeight, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(bitmap);
  }
  const int left = area.left + 2 + picture.bmWidth + 5;
  const int right = area.right - 10;

  LOGFONT face{};
  // A negative height asks for the character height instead of the cell height. 8 points at 96
  // dots per inch give -768 / 72, cut to -10.
  face.lfHeight = -8 * GetDeviceCaps(dc, LOGPIXELSY) / 72;
  face.lfWeight = 700;
  std::strcpy(face.lfFaceName, "MS Sans Serif");
  const HFONT bold = CreateFontIndirect(&face);
  face.lfWeight = 400;
  const HFONT normal = CreateFontIndirect(&face);

  const HFONT previousFont = SelectObject(dc, bold);
  SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
  SetBkMode(dc, TRANSPARENT);
  RECT heading{left, area.top + 5, right, area.top + picture.bmHeight + 10};
  DrawText(dc, GetText(kTipHeadingText), -1, &heading, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);

  SelectObject(dc, normal);
  TEXTMETRIC metrics{};
  GetTextMetrics(dc, &metrics);
  // The tip starts one line of the normal font lower than the picture's height, so the metrics are
  // read after that font is selected. A line of 13, no external leading and a picture 32 high give
  // 50 below the area's top.
  RECT body{left, area.top + metrics.tmHeight + metrics.tmExternalLeading + picture.bmHeight + 5, right, area.bottom};
  if (body.top < area.bottom)
    DrawText(dc, tip.text.c_str(), static_cast<int>(tip.text.size()), &body, DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, previousFont);
  DeleteObject(bold);
  DeleteObject(normal);
}

TipDialogRunner SetTipDialogRunner(TipDialogRunner runner) {
  TipDialogRunner previous = std::move(Runner());
  Runner() = std::move(runner);
  return previous;
}

INT_PTR TipOfTheDay(QWidget* owner, int onDemand) {
  TipState& state = CurrentTipState();
  if (state.up) return 0;
  // Each text is copied: the store's answers share their buffer.
  const std::string subKey = GetText(kSettingsSubKeyText);
  const std::string valueName = GetText(kTipShowAtStartValueText);
  const int showAtStart = ReadRegistryDword(kUserScope, subKey.c_str(), valueName.c_str(), 1);
  if (!onDemand && showAtStart == 0) return 0;
  if (state.number == -1) {
    std::srand(static_cast<unsigned>(std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch()).count()));
    // The result runs from 0 to 49: random values up to 668 give 0, which ChooseTip turns into 49,
    // 669 gives 1, and only 32767 gives 49 directly.
    state.number = (std::rand() % 32768) * kTipCount / 32767;
  }
  state.up = true;
  state.direction = TipDirection::kForward;
  TipOfTheDayDialog dialog(owner);
  dialog.showAtStart = showAtStart ? 1 : 0;
  const INT_PTR result = Runner() ? Runner()(dialog) : dialog.DoModal();
  if (result == -1) {
    ReportDialogCreateFailure();
    WaitCursorOff();
    state.up = false;
    return -1;
  }
  if (result == IDOK) WriteRegistryDword(kUserScope, subKey.c_str(), valueName.c_str(), dialog.showAtStart);
  // Cancelling advances the number too, so the next showing in this run starts one tip further on.
  // A dialog that could not be run has returned above and keeps its number.
  ++state.number;
  state.up = false;
  if (dialog.helpContextPushed) PopHelpContext();
  state.direction = TipDirection::kForward;
  return result;
}

void InstallTipOfTheDay() {
  SetCommandOwner(CommandOwner::kTipOfTheDay, [](HWND frame, UINT, LPARAM) {
    return static_cast<int>(TipOfTheDay(frame.widget(), 1));
  });
}
