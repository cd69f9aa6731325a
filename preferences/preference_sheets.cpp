/*
 * Builds and runs two modal property sheets whose pages act through registered callbacks. A runner
 * creates the sheet, which adds a page for each installed kind; a page calls create on its first
 * activation and init on later ones. The buttons arrive in CPrefSheetBase::OnWndMsg, which
 * validates the active page and applies the others before the sheet ends or stays. Registrations,
 * reload flags and the current screen are shared by the whole program, so pages must be registered
 * before a sheet is constructed. The free functions at the end let code that knows only a window
 * handle reach its page or sheet by climbing the parent widgets.
 */
#include "preferences/preference_sheets.h"

#include <QPushButton>
#include <QScreen>
#include <QWidget>
#include <array>
#include <memory>

#include "core/help_context.h"
#include "framework/base_documents.h"
#include "platform/codepage/cp1252.h"
#include "platform/ui/window_messages.h"

// Holds what the last validate callback of a Preferences page returned, also when it refused; the
// next line does the same for Page Setup pages.
int LastPageValidation = 0;
int LastPrintPageValidation = 0;
int PreferencesChanged = 0;

namespace {

constexpr int kPageCount = static_cast<int>(PrefPage::kCount);
// The page itself is empty: its screen is placed into it.
constexpr UINT kEmptyPage = 371;
constexpr int kPreferencesCaption = 34173;
constexpr int kPageSetupCaption = 34189;
constexpr int kCloseText = 36350;
constexpr UINT kPressButtonMessage = 1137;
constexpr int kApplyButtonIndex = 4;

// The order of the table below is the order of the pages in the Preferences sheet, and the start
// page numbers depend on it.
struct PageSlot {
  PrefPage kind;
  int captionText;
};
// The E-mail page's caption is its own template's.
constexpr PageSlot kPageSlots[] = {
    {PrefPage::kSecurity, 34153},  {PrefPage::kHistory, 34155},  {PrefPage::kFormat, 34174},
    {PrefPage::kCalendar, 34154},  {PrefPage::kDialing, 34162},  {PrefPage::kOpportunity, 34163},
    {PrefPage::kTransfer, 34157},  {PrefPage::kEnvelopes, 34158}, {PrefPage::kLabels, 34160},
    {PrefPage::kReports, 34159},   {PrefPage::kEmail, 36351},
};

// The array is built on first use, so that a page can register during static initialization,
// whichever source file is initialized first.
std::array<PreferencePage, kPageCount>& Registry() {
  static std::array<PreferencePage, kPageCount> pages;
  return pages;
}
std::array<bool, kPageCount>& Installed() {
  static std::array<bool, kPageCount> installed{};
  return installed;
}
std::array<int, kPageCount>& ReloadFlags() {
  // Every flag starts at 1, so the first load of each page takes its settings from the record.
  static std::array<int, kPageCount> flags = [] {
    std::array<int, kPageCount> all{};
    all.fill(1);
    return all;
  }();
  return flags;
}

// While no query is set the dialer counts as closed.
std::function<bool()> dialerOpen;
std::function<void()> securityReload;
// Not owned: the sheet's destructor clears it before the pages go.
PVSCREEN currentScreen = 0;

int CaptionOf(PrefPage kind) {
  for (const PageSlot& slot : kPageSlots)
    if (slot.kind == kind) return slot.captionText;
  return 0;
}

bool DialerOpen() { return dialerOpen && dialerOpen(); }

// The pages the Preferences sheet holds, in order.
std::vector<PrefPage> PreferencePages() {
  std::vector<PrefPage> pages;
  for (const PageSlot& slot : kPageSlots) {
    if (!Installed()[static_cast<int>(slot.kind)]) continue;
    // Asked each time the list is built, so the Dialing page comes and goes from one sheet to the
    // next with the dialer window.
    if (slot.kind == PrefPage::kDialing && DialerOpen()) continue;
    pages.push_back(slot.kind);
  }
  return pages;
}

std::vector<PrefPage> PageSetupPages(int pageSet) {
  // A page set outside 0 to 3 stands for all three pages.
  if (pageSet < 0 || pageSet > kPageSetupReports) pageSet = kPageSetupAll;
  std::vector<PrefPage> pages;
  auto add = [&pages](PrefPage kind) {
    if (Installed()[static_cast<int>(kind)]) pages.push_back(kind);
  };
  if (pageSet == kPageSetupAll || pageSet == kPageSetupEnvelopes) add(PrefPage::kEnvelopes);
  if (pageSet == kPageSetupAll || pageSet == kPageSetupLabels) add(PrefPage::kLabels);
  if (pageSet == kPageSetupAll || pageSet == kPageSetupReports) add(PrefPage::kReports);
  return pages;
}

// Positions for MapStartPage: firstBlock counts the pages before Calendar and pageCount those
// other than E-mail. With all eleven pages present they are 3 and 10, and inSheet is 11.
struct PreferenceCounts {
  int firstBlock = 0;
  int pageCount = 0;
  int inSheet = 0;
};

PreferenceCounts CountPreferencePages() {
  PreferenceCounts counts;
  bool calendarSeen = false;
  for (PrefPage kind : PreferencePages()) {
    if (kind == PrefPage::kCalendar) calendarSeen = true;
    // Without a Calendar page this counts every page, and firstBlock equals inSheet.
    if (!calendarSeen) ++counts.firstBlock;
    if (kind != PrefPage::kEmail) ++counts.pageCount;
    ++counts.inSheet;
  }
  return counts;
}

// The search starts at the window itself and climbs its parents, so both a page and a control
// inside it find the page.
CPropertyPage* PageOf(HWND window) {
  for (QWidget* w = window.widget(); w; w = w->parentWidget())
    if (auto* page = dynamic_cast<CPropertyPage*>(w)) return page;
  return nullptr;
}

CPropertySheet* SheetOf(HWND window) {
  for (QWidget* w = window.widget(); w; w = w->parentWidget())
    if (auto* sheet = dynamic_cast<CPropertySheet*>(w)) return sheet;
  return nullptr;
}

}  // namespace

void RegisterPreferencePage(PrefPage page, PreferencePage callbacks) {
  // A page that already exists keeps the callbacks it copied when it was constructed; a new
  // registration reaches only sheets built later.
  Registry()[static_cast<int>(page)] = std::move(callbacks);
  Installed()[static_cast<int>(page)] = true;
}

void UnregisterPreferencePage(PrefPage page) {
  Registry()[static_cast<int>(page)] = {};
  Installed()[static_cast<int>(page)] = false;
}

bool PreferencePageInstalled(PrefPage page) { return Installed()[static_cast<int>(page)]; }

void SetPhoneDialerOpenQuery(std::function<bool()> query) { dialerOpen = std::move(query); }
bool IsPhoneDialerOpenQueryInstalled() { return bool(dialerOpen); }

// The reference points into a static array and stays valid for the program's run, so callers may
// read or clear the flag through it.
int& PageReloadFlag(PrefPage page) { return ReloadFlags()[static_cast<int>(page)]; }

// ---- Pages -----------------------------------------------------------------------------

CPrefGeneralPage::CPrefGeneralPage(PrefPage kind, int captionText, bool pageSetup)
    : CProtoViewPage(kEmptyPage, ProgramString(captionText)),
      kind_(kind),
      callbacks_(Registry()[static_cast<int>(kind)]),
      pageSetup_(pageSetup) {}

bool CPrefGeneralPage::OnSetActive() {
  if (firstActivation_) {
    // A page whose screen could not be made stays inactive and tries again on
    // its next activation.
    if (callbacks_.create && !callbacks_.create(GetSafeHwnd())) return false;
    // Cleared only after create succeeded, because validate, apply, destroy and cancel run only
    // for a page whose flag is cleared.
    firstActivation_ = false;
  } else if (callbacks_.init && !callbacks_.init(0)) {
    return false;
  }
  return CProtoViewPage::OnSetActive();
}

bool CPrefGeneralPage::OnKillActive() {
  // A page whose screen was never made has nothing to validate and may be left freely.
  if (callbacks_.validate && !firstActivation_) {
    const int passed = callbacks_.validate();
    (pageSetup_ ? LastPrintPageValidation : LastPageValidation) = passed;
    if (!passed) return false;
  }
  return CProtoViewPage::OnKillActive();
}

void CPrefGeneralPage::OnOK() { OnApply(); }

bool CPrefGeneralPage::OnApply() {
  // A page that was never shown, or has no apply callback, counts as applied; otherwise it would
  // hold the sheet open.
  if (firstActivation_ || !callbacks_.apply) return true;
  return callbacks_.apply() != 0;
}

void CPrefGeneralPage::OnCancel() {
  if (!firstActivation_ && callbacks_.destroy) callbacks_.destroy();
}

// Asked by OnWndMsg before Cancel goes any further; a page without a screen or a cancel callback
// agrees.
bool CPrefGeneralPage::MayCancel() { return firstActivation_ || !callbacks_.cancel || callbacks_.cancel() != 0; }

// ---- Sheets ----------------------------------------------------------------------------

CPrefSheetBase::CPrefSheetBase(std::string_view caption, QWidget* parent, UINT firstIndex)
    : CProtoViewSheet(caption, parent, firstIndex) {}

CPrefSheetBase::~CPrefSheetBase() {
  // The page screens die with the sheet: nothing may mark them any more.
  currentScreen = 0;
  // Each page leaves the sheet's table as it goes.
  while (GetPageCount() > 0) delete GetPage(0);
}

CPrefGeneralPage* CPrefSheetBase::FindPage(PrefPage kind) const {
  for (int i = 0; i < GetPageCount(); ++i)
    if (auto* page = dynamic_cast<CPrefGeneralPage*>(GetPage(i)); page && page->Kind() == kind) return page;
  return nullptr;
}

bool CPrefSheetBase::FinishWithOk() {
  // The active page has to pass validation before any page applies; the pages left earlier were
  // validated as they were left.
  if (CPropertyPage* active = GetActivePage(); active && !active->OnKillActive()) return false;
  for (int i = 0; i < GetPageCount(); ++i) {
    CPropertyPage* page = GetPage(i);
    if (page->IsBuilt() && !page->OnApply()) {
      // The page that could not apply its settings keeps the sheet.
      SetActivePage(i);
      // Pages before this one have already applied and stay applied. No destroy callback has run
      // yet, so every screen is still usable.
      return false;
    }
  }
  // Destroy runs in a loop of its own, after the last apply has succeeded, since a page torn down
  // earlier could not stay open when a later one fails.
  for (int i = 0; i < GetPageCount(); ++i)
    if (GetPage(i)->IsBuilt()) GetPage(i)->OnCancel();
  // The active page's validate popped its help context: the sheet ends with OK
  // once, and nobody pops again.
  EndDialog(IDOK);
  return true;
}

// Unlike OK, a failing page does not stop the others from applying.
bool CPrefSheetBase::ApplyAndStay() {
  CPropertyPage* active = GetActivePage();
  if (active && !active->OnKillActive()) return false;
  bool all = true;
  for (int i = 0; i < GetPageCount(); ++i)
    if (GetPage(i)->IsBuilt()) all = GetPage(i)->OnApply() && all;
  // The active page was validated as if it were left, but it stays: it is
  // activated again, which puts its help context back.
  if (active) active->OnSetActive();
  // The Apply button stays enabled after a failure, so the user can try again.
  if (all)
    if (QWidget* apply = ::GetDlgItem(GetSafeHwnd(), ID_APPLY_NOW).widget()) apply->setEnabled(false);
  return all;
}

// OK and Apply are handled here completely. Cancel is stopped only when the active page refuses;
// otherwise it goes on to the base class, which ends the sheet.
bool CPrefSheetBase::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDOK) {
    FinishWithOk();
    *result = 0;
    return true;
  }
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDCANCEL) {
    // A page whose changes were written at once may hold the user on it.
    if (auto* active = dynamic_cast<CPrefGeneralPage*>(GetActivePage()); active && !active->MayCancel()) {
      *result = 0;
      return true;
    }
  }
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == ID_APPLY_NOW) {
    ApplyAndStay();
    *result = 0;
    return true;
  }
  if (message == kPressButtonMessage) {
    // Button index 3 presses OK, 4 Apply and 5 Cancel; any other index does nothing and gives the
    // result 0.
    const int id = wParam == kApplyButtonIndex ? ID_APPLY_NOW : wParam == 3 ? IDOK : wParam == 5 ? IDCANCEL : 0;
    *result = id ? 1 : 0;
    if (id) SendCommand(HWND(this), id, BN_CLICKED, ::GetDlgItem(GetSafeHwnd(), id));
    return true;
  }
  return CProtoViewSheet::OnWndMsg(message, wParam, lParam, result);
}

// Start page 3 becomes the Calendar index and 10 the E-mail index, wherever they stand. With the
// Dialing page left out, pageCount is 9 and start page 10 opens index 9, which is E-mail. An index
// past the end falls back to the last page, and an empty sheet gives 0.
int CPrefSheet::MapStartPage(int startPage, int firstBlock, int pageCount, int pagesInSheet) {
  int index = startPage == 3 ? firstBlock : startPage == 10 ? pageCount : startPage;
  if (index >= pagesInSheet) index = pagesInSheet - 1;
  return index < 0 ? 0 : index;
}

CPrefSheet::CPrefSheet(QWidget* parent, int startPage)
    : CPrefSheetBase(ProgramString(kPreferencesCaption), parent, [startPage] {
        // The base class needs the first index before any page or member of this class exists, so
        // the pages are counted here and once more in the body.
        const PreferenceCounts counts = CountPreferencePages();
        return static_cast<UINT>(
            MapStartPage(startPage, counts.firstBlock, counts.pageCount, counts.inSheet));
      }()) {
  const PreferenceCounts counts = CountPreferencePages();
  firstBlock_ = static_cast<std::uint16_t>(counts.firstBlock);
  pageCount_ = static_cast<std::uint16_t>(counts.pageCount);
  // The sheet takes over the pages: the base destructor deletes them.
  for (PrefPage kind : PreferencePages()) AddPage(new CPrefGeneralPage(kind, CaptionOf(kind), false));
}

CPrintSetupSheet::CPrintSetupSheet(QWidget* parent, int pageSet)
    : CPrefSheetBase(ProgramString(kPageSetupCaption), parent, 0),
      pageSet_(pageSet < 0 || pageSet > kPageSetupReports ? kPageSetupAll : pageSet) {
  for (PrefPage kind : PageSetupPages(pageSet_)) AddPage(new CPrefGeneralPage(kind, CaptionOf(kind), true));
}

// ---- Runners ---------------------------------------------------------------------------

int RunPreferenceSheet(HWND parent, int startPage) {
  auto sheet = std::make_unique<CPrefSheet>(parent.widget(), startPage);
  // With no page installed the sheet is not run, and 0 tells the caller so.
  if (sheet->GetPageCount() == 0) return 0;
  return static_cast<int>(sheet->DoModal());
}

int RunPageSetupSheetModal(HWND parent, int pageSet) {
  auto sheet = std::make_unique<CPrintSetupSheet>(parent.widget(), pageSet);
  if (sheet->GetPageCount() == 0) return 0;
  return static_cast<int>(sheet->DoModal());
}

// A result of 1 means only that the sheet ran, after OK as well as Cancel. After OK the help
// context was already popped by the active page's validation, so it is popped here for Cancel
// alone. A sheet ended by EndPreferenceSheet gives 0.
int RunPageSetupSheet(HWND parent, int pageSet) {
  const int result = RunPageSetupSheetModal(parent, pageSet);
  if (result == 0) return 0;
  if (result == IDCANCEL) PopHelpContext();
  return 1;
}

// ---- Entry points ----------------------------------------------------------------------

void HostPageScreen(HWND page, PVSCREEN screen) {
  auto* host = dynamic_cast<CProtoViewPage*>(page.widget());
  QWidget* window = PvGetScreenWindow(screen).widget();
  // The screen's window must exist by now; without it, or when the handle is no such page, nothing
  // is placed.
  if (!host || !window) return;
  host->EmbedScreen(screen);
  // Takes the larger of the actual and the preferred size in each direction. The page's minimum
  // only grows, so a second screen cannot shrink it.
  const QSize size = window->size().expandedTo(window->sizeHint());
  host->setMinimumSize(host->minimumSize().expandedTo(size));
  if (CPropertySheet* sheet = SheetOf(page)) {
    sheet->adjustSize();
    // The sheet has just changed its size, so it is centred again within the usable area of its
    // monitor.
    if (const QScreen* desktop = sheet->screen())
      sheet->move(desktop->availableGeometry().center() - QPoint(sheet->width() / 2, sheet->height() / 2));
  }
}

HWND SheetOfWindow(HWND window) {
  CPropertySheet* sheet = SheetOf(window);
  return sheet ? HWND(sheet) : HWND();
}

int SetPageModified(HWND page, int flag) {
  CPropertyPage* p = PageOf(page);
  if (!p || !p->GetSheet()) return 0;
  p->SetModified(flag != 0);
  return 1;
}

// OK takes the close text and Cancel is disabled.
int PageCancelToClose(HWND page) {
  CPropertySheet* sheet = SheetOf(page);
  if (!sheet) return 0;
  if (QWidget* ok = ::GetDlgItem(HWND(sheet), IDOK).widget())
    if (auto* button = qobject_cast<QPushButton*>(ok)) button->setText(AnsiToQString(ProgramString(kCloseText)));
  if (QWidget* cancel = ::GetDlgItem(HWND(sheet), IDCANCEL).widget()) cancel->setEnabled(false);
  return 1;
}

int EndPreferenceSheet(HWND window) {
  CPropertySheet* sheet = SheetOf(window);
  if (!sheet) return 0;
  // Ends the sheet with 0 and does not validate or apply the pages.
  sheet->EndDialog(0);
  return 1;
}

// Goes through the sheet's press message, so it acts like a click on Apply, with validation and
// apply callbacks.
int PressApplyButton(HWND window) {
  CPropertySheet* sheet = SheetOf(window);
  if (!sheet) return 0;
  SendMessage(HWND(sheet), kPressButtonMessage, kApplyButtonIndex, 0);
  return 1;
}

int SetPreferencesCaption(HWND window, const std::string& text) {
  CPropertySheet* sheet = SheetOf(window);
  if (!sheet) return 0;
  SetWindowText(HWND(sheet), ProgramString(kPreferencesCaption) + "  -  " + text);
  return 1;
}

void SetCurrentPrefScreen(PVSCREEN screen) { currentScreen = screen; }
PVSCREEN CurrentPrefScreen() { return currentScreen; }

// The flag is set even when no screen is current; only the marking of the page needs one.
void MarkPreferencesChanged() {
  if (currentScreen) {
    if (HWND window = PvGetScreenWindow(currentScreen)) SetPageModified(window, 1);
  }
  PreferencesChanged = 1;
}

namespace {
void MarkOn(WPARAM wParam, LPARAM lParam, std::initializer_list<int> codes) {
  // A zero lParam means that the command came from no control, as with a menu, and is no change of
  // a field.
  if (!wParam || !lParam) return;
  const int code = HIWORD(wParam);
  for (int c : codes)
    if (c == code) {
      MarkPreferencesChanged();
      return;
    }
}
}  // namespace

void MarkComboChange(WPARAM wParam, LPARAM lParam) { MarkOn(wParam, lParam, {1, 5}); }
void MarkCode2Change(WPARAM wParam, LPARAM lParam) { MarkOn(wParam, lParam, {2}); }
void MarkEditChange(WPARAM wParam, LPARAM lParam) { MarkOn(wParam, lParam, {768}); }

void SetSecurityReload(std::function<void()> reload) { securityReload = std::move(reload); }

int ReloadAllPreferencePages() {
  // The flags are set before the Security page reloads: its init copies the settings only while
  // its own flag is set.
  ReloadFlags().fill(1);
  if (securityReload) securityReload();
  return 1;
}
