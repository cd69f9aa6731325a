/*
 * Moves the keyboard focus between a property page's embedded screen and the sheet around it. Both
 * sides work out the tab order from Qt's focus chain: the page's PreTranslateMessage handles Tab
 * leaving the screen, the sheet's handles Tab entering it and passes Alt+letter or digit inwards.
 * When a page is left, OnKillActive notes in a file-wide flag whether the focus was on the control
 * before OK, and OnSetActive then leaves the focus there instead of moving it into the screen.
 */
#include "core/fields/screen_property_sheet.h"

#include "core/help_context.h"

#include <QApplication>
#include <QScreen>
#include <QTabWidget>

int DialogHelpBlocked = 0;

namespace {

inline constexpr UINT kEmptyPageTemplate = 371;

// Whether the focus was on the control before OK when the last page was left.
bool g_focusBeforeOk = false;

// A held key sets the high bit of the state, which makes the value negative.
bool KeyDown(int key) { return GetKeyState(key) < 0; }

bool TakesTab(QWidget* w, QWidget* within) {
  // Visibility is judged relative to the window, so the test also works before the window itself
  // is shown. A control with a focus proxy is left out because the proxy takes the focus in its
  // place.
  return w != within && within->isAncestorOf(w) && w->isEnabled() && w->isVisibleTo(within->window()) &&
         (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy();
}

std::vector<QWidget*> TabItems(QWidget* container) {
  std::vector<QWidget*> items;
  if (!container) return items;
  QWidget* w = container;
  // The focus chain is a ring through the whole window, so the walk ends on returning to the
  // container, and TakesTab drops controls outside it. The guard bounds the walk if the ring never
  // leads back.
  for (int guard = 0; guard < 10000; ++guard) {
    w = w->nextInFocusChain();
    if (!w || w == container) break;
    if (TakesTab(w, container) && std::find(items.begin(), items.end(), w) == items.end()) items.push_back(w);
  }
  return items;
}

CPropertySheet* SheetOf(QWidget* w) {
  for (; w; w = w->parentWidget())
    if (auto* sheet = dynamic_cast<CPropertySheet*>(w)) return sheet;
  return nullptr;
}

QWidget* OkButton(CPropertySheet* sheet) { return sheet ? GetDlgItem(HWND(sheet), IDOK).widget() : nullptr; }

// The control before OK in the sheet's tab order.
QWidget* BeforeOk(CPropertySheet* sheet) {
  QWidget* ok = OkButton(sheet);
  if (!ok) return nullptr;
  for (QWidget* w = ok->previousInFocusChain(); w && w != ok; w = w->previousInFocusChain())
    if (TakesTab(w, sheet)) return w;
  return nullptr;
}

}  // namespace

QWidget* FirstTabItem(QWidget* container) {
  const std::vector<QWidget*> items = TabItems(container);
  return items.empty() ? nullptr : items.front();
}

QWidget* LastTabItem(QWidget* container) {
  const std::vector<QWidget*> items = TabItems(container);
  return items.empty() ? nullptr : items.back();
}

CProtoViewPage::CProtoViewPage() : CProtoViewPage(kEmptyPageTemplate, {}) {}

CProtoViewPage::CProtoViewPage(UINT templateId, std::string_view caption) : CPropertyPage(templateId, caption) {
  m_pspFlags &= ~PSP_HASHELP;
  // A newly built page starts with its screen's first field, whatever an earlier page left in the
  // flag.
  g_focusBeforeOk = false;
}

// Takes the first child that is a widget, so a widget added to the page before the screen would be
// returned instead.
HWND CProtoViewPage::GetScreenWindow() {
  for (QObject* o : children())
    if (auto* w = qobject_cast<QWidget*>(o)) return HWND(w);
  return HWND();
}

void CProtoViewPage::EmbedScreen(PVSCREEN screen) {
  QWidget* w = PvGetScreenWindow(screen).widget();
  if (!w) return;
  // Qt::Widget turns a top-level screen window into a plain child. Changing the parent also hides
  // it, hence the show() below.
  w->setParent(this, Qt::Widget);
  w->move(0, 0);
  w->show();
}

bool CProtoViewPage::PreTranslateMessage(MSG* message) {
  if (message->message != WM_KEYDOWN) return false;
  QWidget* screen = GetScreenWindow().widget();
  QWidget* focus = QApplication::focusWidget();
  const int key = static_cast<int>(message->wParam);
  if ((key == VK_PRIOR || key == VK_NEXT) && KeyDown(VK_CONTROL)) return false;
  if (key == VK_ESCAPE || key == VK_RETURN) return false;
  if (key != VK_TAB || KeyDown(VK_CONTROL) || !screen) return false;
  CPropertySheet* sheet = GetSheet();
  // With fields A, B and C, Tab on C goes to OK and Shift+Tab on A goes to the control before OK.
  // On B the result is false and the key takes its normal course. A single field counts as both
  // first and last.
  if (!KeyDown(VK_SHIFT) && focus && focus == LastTabItem(screen)) {
    if (QWidget* ok = OkButton(sheet)) {
      ok->setFocus(Qt::TabFocusReason);
      return true;
    }
  }
  if (KeyDown(VK_SHIFT) && focus && focus == FirstTabItem(screen)) {
    if (QWidget* before = BeforeOk(sheet)) {
      before->setFocus(Qt::BacktabFocusReason);
      return true;
    }
  }
  return false;
}

bool CProtoViewPage::OnSetActive() {
  if (!g_focusBeforeOk) {
    const HWND screen = GetScreenWindow();
    // Posted rather than sent, so the screen handles it only after this activation has returned to
    // the message loop.
    if (screen) ::PostMessage(screen, WM_SCREEN_FOCUS_FIRST);
    // A screen without a dialog procedure of its own still gets its first field.
    if (QWidget* first = FirstTabItem(screen.widget())) first->setFocus(Qt::TabFocusReason);
  }
  return true;
}

bool CProtoViewPage::OnKillActive() {
  // Read before the base class call, while the focus is still where the user left it.
  QWidget* before = BeforeOk(GetSheet());
  g_focusBeforeOk = before && QApplication::focusWidget() == before;
  return CPropertyPage::OnKillActive();
}

CProtoViewSheet::CProtoViewSheet(std::string_view caption, QWidget* parent, UINT firstPage)
    : CPropertySheet(caption, parent, firstPage) {
  m_pshFlags &= ~PSH_HASHELP;
  DialogHelpBlocked = 1;
}

CProtoViewSheet::~CProtoViewSheet() { DialogHelpBlocked = 0; }

bool CProtoViewSheet::PreTranslateMessage(MSG* message) {
  // The base class goes first, and a key it has handled is not looked at again.
  if (CPropertySheet::PreTranslateMessage(message)) return true;
  const bool ctrl = KeyDown(VK_CONTROL), shift = KeyDown(VK_SHIFT), alt = KeyDown(VK_MENU);
  auto* page = dynamic_cast<CProtoViewPage*>(GetActivePage());
  QWidget* screen = page ? page->GetScreenWindow().widget() : nullptr;
  QWidget* focus = QApplication::focusWidget();
  if (message->message == WM_KEYDOWN) {
    if (message->wParam == VK_F1 && !ctrl && !shift && !alt) {
      PostHelpCommand();
      return false;
    }
    if (message->wParam == VK_TAB && !ctrl && screen) {
      // The counterpart of the page's handling: Tab from the control before OK enters the screen
      // at its first field, and Shift+Tab from OK enters at its last.
      if (!shift && focus && focus == BeforeOk(this)) {
        if (QWidget* first = FirstTabItem(screen)) {
          first->setFocus(Qt::TabFocusReason);
          return true;
        }
      }
      if (shift && focus && focus == OkButton(this)) {
        if (QWidget* last = LastTabItem(screen)) {
          last->setFocus(Qt::BacktabFocusReason);
          return true;
        }
      }
    }
    return false;
  }
  if (message->message == WM_SYSKEYDOWN && alt && message->wParam != VK_MENU) {
    const auto key = static_cast<int>(message->wParam);
    // Alt+A, Alt with numeric keypad 1 and Alt+F4 are not forwarded to the screen.
    if (key == 'A' || key == VK_NUMPAD1 || key == VK_F4 || !screen) return false;
    QWidget* first = FirstTabItem(screen);
    if (!first) return false;
    // Virtual key codes of letters and digits equal their ASCII capitals and digits, so wParam can
    // be passed on as the WM_SYSCHAR character. It goes to the screen's first control, wherever
    // the focus is.
    const bool letterOrDigit = (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9');
    if (!letterOrDigit) return false;
    ::SendMessage(HWND(first), WM_SYSCHAR, message->wParam, message->lParam);
    return true;
  }
  return false;
}

bool CProtoViewSheet::OnInitDialog() {
  const bool result = CPropertySheet::OnInitDialog();
  // A startPage of 0 skips GetStartPage, so an override is not asked to map it.
  if (startPage != 0) SetActivePage(GetStartPage());
  // For a 600 x 400 sheet in an available area of 1920 x 1040 at the origin, the centre is (959,
  // 519) and the sheet moves to (659, 319).
  if (const QScreen* s = screen() ? screen() : QApplication::primaryScreen())
    move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
  return result;
}

int FocusScreenField(PVSCREEN screen, int fieldId) {
  QWidget* window = PvGetScreenWindow(screen).widget();
  QWidget* focus = QApplication::focusWidget();
  // The focus is not pulled over from another window; the screen's own window counts as inside.
  if (!window || !focus || !(focus == window || window->isAncestorOf(focus))) return 0;
  const HWND field = PvGetFieldWindow(screen, fieldId);
  if (!field) return 0;
  SetFocus(field);
  return 1;
}
