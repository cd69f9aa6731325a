#pragma once
// The Preferences sheet and the Page Setup sheet. Their pages hold no controls of
// their own: each page hosts one screen of the dialog run time, made the first time
// the page is shown, and behaves through the callbacks of its PreferencePage.
// A page whose callbacks were never registered (its subsystem is not installed)
// is left out of both sheets.

#include <cstdint>
#include <functional>
#include <string>

#include "core/fields/screen_property_sheet.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/window_handle.h"

// The five callbacks of one page; each may be absent.
struct PreferencePage {
  std::function<int(HWND page)> create;   // first activation; non-zero: the screen is up
  std::function<int(int reload)> init;     // later activations; non-zero lets it become active
  std::function<int()> validate;           // leaving the page (tab, OK, Apply); non-zero: passed
  std::function<int()> apply;              // Apply and OK, for every created page
  std::function<void()> destroy;           // the sheet ends, for every created page
  // Cancel (or the close box) while the page is active, before anything ends;
  // zero keeps the sheet open on the page.
  std::function<int()> cancel;
};

// The pages in the order the Preferences sheet adds them.
enum class PrefPage : int {
  kSecurity,
  kHistory,
  kFormat,
  kCalendar,
  kDialing,
  kOpportunity,
  kTransfer,
  kEnvelopes,
  kLabels,
  kReports,
  kEmail,
  kCount
};

void RegisterPreferencePage(PrefPage page, PreferencePage callbacks);
void UnregisterPreferencePage(PrefPage page);
bool PreferencePageInstalled(PrefPage page);
// Whether the phone dialer window is open: the sheet then has no Dialing page. The
// telephony library fills it; until then the dialer is never open.
void SetPhoneDialerOpenQuery(std::function<bool()> query);
bool IsPhoneDialerOpenQueryInstalled();

// Page sets of the Page Setup sheet.
enum PageSetupSet : int { kPageSetupAll = 0, kPageSetupEnvelopes = 1, kPageSetupLabels = 2, kPageSetupReports = 3 };

class CPrefGeneralPage : public CProtoViewPage {
 public:
  CPrefGeneralPage(PrefPage kind, int captionText, bool pageSetup);
  PrefPage Kind() const { return kind_; }
  bool Created() const { return !firstActivation_; }

  bool OnSetActive() override;
  bool OnKillActive() override;
  void OnOK() override;
  bool OnApply() override;
  void OnCancel() override;
  // Whether Cancel may end the sheet while this page is active.
  bool MayCancel();

 private:
  PrefPage kind_;
  PreferencePage callbacks_;
  bool pageSetup_;
  bool firstActivation_ = true;
};

// Both sheets end the same way: OK validates the active page, applies every page
// that was created, runs their destroy callbacks and ends with IDOK exactly once;
// an apply that fails keeps the sheet open. Cancel asks the active page first (it
// may keep the sheet), then runs the destroy callbacks and ends with IDCANCEL.
class CPrefSheetBase : public CProtoViewSheet {
 public:
  CPrefSheetBase(std::string_view caption, QWidget* parent, UINT firstIndex);
  ~CPrefSheetBase() override;
  bool OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  // The OK (or Close) button's work; false when the sheet stays open.
  bool FinishWithOk();
  // Apply: the active page is validated, every created page applies, and the
  // sheet stays on the active page. False when something failed.
  bool ApplyAndStay();
  CPrefGeneralPage* FindPage(PrefPage kind) const;
};

class CPrefSheet : public CPrefSheetBase {
 public:
  // startPage: 0 the first page, 3 the Calendar page, 10 the E-mail page.
  CPrefSheet(QWidget* parent, int startPage);
  int FirstBlockCount() const { return firstBlock_; }
  int PageCount() const { return pageCount_; }
  // The page index a start page number opens.
  static int MapStartPage(int startPage, int firstBlock, int pageCount, int pagesInSheet);

 private:
  std::uint16_t firstBlock_ = 0;
  std::uint16_t pageCount_ = 0;
};

class CPrintSetupSheet : public CPrefSheetBase {
 public:
  CPrintSetupSheet(QWidget* parent, int pageSet);
  int PageSet() const { return pageSet_; }

 private:
  int pageSet_;
};

// Program-wide state of the sheets.
extern int LastPageValidation;
extern int LastPrintPageValidation;
extern int PreferencesChanged;
// One reload flag per page: an init copies the settings into its fields only while
// its page's flag is set.
int& PageReloadFlag(PrefPage page);

// Runs the Preferences sheet modally over the record in the users file's buffer:
// IDOK or IDCANCEL (the caller pops the help context after Cancel), 0 when the
// sheet could not be made.
int RunPreferenceSheet(HWND parent, int startPage);
// The same for the Page Setup sheet of a page set.
int RunPageSetupSheetModal(HWND parent, int pageSet);
// Runs the Page Setup sheet and pops the help context after Cancel: 1, or 0 when
// the sheet could not be made.
int RunPageSetupSheet(HWND parent, int pageSet);

// Entry points for the pages' procedural code, each 1, or 0 when the window is no
// property page or sheet.
int SetPageModified(HWND page, int flag);
int PageCancelToClose(HWND page);
int EndPreferenceSheet(HWND sheet);
int PressApplyButton(HWND sheet);
int SetPreferencesCaption(HWND sheet, const std::string& text);
// Places a page's screen into its property page and grows the sheet to show all
// of it.
void HostPageScreen(HWND page, PVSCREEN screen);
// The sheet a page or a window inside it belongs to (null when none).
HWND SheetOfWindow(HWND window);

void SetCurrentPrefScreen(PVSCREEN screen);
PVSCREEN CurrentPrefScreen();
void MarkPreferencesChanged();
// Change filters over the WM_COMMAND parameters of a field.
void MarkComboChange(WPARAM wParam, LPARAM lParam);
void MarkCode2Change(WPARAM wParam, LPARAM lParam);
void MarkEditChange(WPARAM wParam, LPARAM lParam);
// Sets every page's reload flag and reloads the Security page: 1.
int ReloadAllPreferencePages();
// Set by the Security page: runs its init with 1.
void SetSecurityReload(std::function<void()> reload);
