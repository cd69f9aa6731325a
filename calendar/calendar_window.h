#pragma once
// The Calendar window: an MDI child frame (CCalendarWnd) with one view
// (CCalendarView) of one document (CCalendarDoc). The view holds no list of its
// own: it hosts one calendar view window at a time (the daily view for now) and
// a view bar with the view-type and user choices. The window exists at most
// once; the calendar state (calendar_state.h) outlives it.

#include <functional>

#include "framework/base_documents.h"
#include "framework/base_view.h"
#include "data/user_file_record.h"

class CDocTemplate;
class QComboBox;
class QFrame;
class QLabel;
class QWidget;

inline constexpr int kCalendarViewTypeCombo = 34404;
inline constexpr int kCalendarUserCombo = 34405;
inline constexpr int kCalendarViewLabel = 188;
inline constexpr int kCalendarUserLabel = 198;
inline constexpr int kCalendarWindowCommand = 32816;
inline constexpr int kOpenCalendarCommand = 10012;
inline constexpr int kCalendarTodayCommand = 10152;
inline constexpr int kCalendarGoToDateCommand = 33377;
inline constexpr int kCalendarViewEntryCommand = 33378;
inline constexpr int kCalendarChooseUserCommand = 10183;
inline constexpr int kDayTaskPaneCommand = 10308;
// The calendar's place in the main frame's view bookkeeping.
inline constexpr int kCalendarViewKind = 7;

// What the Calendar needs of the main frame, which the shell fills at start-up.
// Unset members do nothing.
struct CalendarFrameSeams {
    // The Window menu's item (flags 0 enabled, MF_GRAYED greyed).
    std::function<void(unsigned command, unsigned flags)> enableWindowMenuItem;
    // The Preferences sheet on a page.
    std::function<void(int page)> runPreferences;
};
void SetCalendarFrameSeams(CalendarFrameSeams seams);

class CCalendarDoc : public CBaseOleDocument {
 public:
    CCalendarDoc();
    const char* GetClassName() const override { return "CCalendarDoc"; }
    bool OnNewDocument() override;
    // Daily, Weekly, Monthly, Bi-monthly and Today, each with its command; the
    // views not built yet are listed greyed with their reason.
    int FillViewTypeCombo(QComboBox* combo);
    // The users whose calendar the logged-in user may choose, each by that user's
    // own scope; the shown user selected, else the logged-in user, who then
    // becomes the shown user. The logged-in user's record is read back after.
    int FillUserCombo(QComboBox* combo);
    // The item of the shown user, else of the logged-in user, else 0; -1 for an
    // empty combo.
    int FindShownUserIndex(QComboBox* combo);
    // Whether the view bar offers the user combo.
    bool OffersUserCombo() const { return offersUserCombo_; }
    void SetOffersUserCombo(bool offered) { offersUserCombo_ = offered; }

 private:
    bool offersUserCombo_ = false;
};

class CCalendarView : public CBaseView {
 public:
    CCalendarView();
    ~CCalendarView() override;
    const char* RunTimeClassName() const override { return "CCalendarView"; }

    CCalendarDoc* GetCalendarDocument() const;
    QComboBox* ViewTypeCombo() const { return viewCombo_; }
    QComboBox* UserCombo() const { return userCombo_; }

    int OnCreate() override;
    void OnInitialUpdate() override;
    void OnActivateView(bool activate, CView* activated, CView* deactivated) override;
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnDestroy() override;
    int OnViewBarNotify(int code) override;
    int IsCommandEnabled(int command) override;
    int LayoutView(int width, int height) override;

    // Shows the view of the command (33147, 33148, 33149, 33156); one that is not
    // built yet is refused and the shown view stays. 1 when the view is shown.
    // keepDate: the calendar's date was just set (Today, Go To Date) and does not
    // follow the weekly view's selected day.
    int SwitchView(int viewType, bool keepDate = false);
    // A view type chosen and confirmed in the combo: posted to the main frame as
    // its command, which comes back to OnCommand.
    void OnViewTypeSelected(int index, int data);
    // The drop-down closed without a choice: the combo shows the shown view again.
    void OnViewTypeCancelled();
    int OnUserSelected(int index);
    int FindComboItemByData(int data) const;
    void SyncViewTypeCombo();
    void SelectShownUser();
    void RefillViewBarCombos();
    // The user combo is offered while a folder is open whose users file holds
    // more than the master and one more user.
    void UpdateUserComboState(int notify);
    // The list window the commands go to: the daily view's focus list, else the
    // one three levels down.
    HWND CurrentList() const;
    // The frame's copy of the view bar (the bar while it sits in the frame's
    // tool-bar area): the buttons of the four views with the given one pressed,
    // and the period buttons carrying that view's previous and next commands
    // ("Previous Month", "Next Week", ...). In the window the bar shows its own
    // entries. 0 when the bar or a button is missing.
    int UpdateFrameViewButtons(int viewType, int pressed);

 protected:
    void focusInEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

 private:
    void BuildViewBar();
    HWND CreateViewWindow(int viewType);
    void FocusDayList();
    void UpdateBarButtons();

    QWidget* bar_ = nullptr;
    QLabel* viewLabel_ = nullptr;
    QComboBox* viewCombo_ = nullptr;
    QLabel* userLabel_ = nullptr;
    QComboBox* userCombo_ = nullptr;
    QFrame* frameSeparator_ = nullptr;
};

class CCalendarWnd : public CBaseMDIChildWnd {
 public:
    CCalendarWnd();
    int NotifyActiveView(int code) override;
    void OnClose() override;
    LRESULT BeforeClose(WPARAM wParam, LPARAM lParam) override;
    void OnDestroy() override;
    void ApplySavedPlacement();
};

// The template of the Calendar window (document template index 7).
CDocTemplate* CreateCalendarTemplate(int resource);
// The open Calendar's view; null when it is not open.
CCalendarView* OpenCalendarView();
// The shown view's command while the Calendar is open, else 0.
int OpenCalendarViewType();

// The Hotlist's files and the holiday file (read-only; its failure only
// remembered). 0 opened, 1 the Hotlist's files could not be opened.
int OpenCalendarFiles();
int CloseCalendarFiles(HWND view);
// Closes a data window from inside itself, after the message being handled.
void CloseMdiDataWindow(HWND frame);
// The main frame's commands 10234 and 10311: the Calendar opened or brought up
// and asked to schedule for the current entry.
int SendCommandToCalendar(int command);
// Makes the entry of the active window's selected item the Address Book's
// current entry; non-zero when refused (the user may not see it). bringUp (View
// in Address Book) opens the Address Book when it is closed and brings it to the
// front; without it (the schedule commands) the Calendar stays where it is.
int ShowCurrentItemInAddressBook(bool bringUp = false);

// The item of a list of the daily view (the day list or the day task pane's
// list): true when its current row holds an appointment or a task, whose entry
// (empty for one of no entry) goes to entry.
bool DayViewItemEntry(HWND list, EntryKey* entry);
// The entry of the open Calendar's chosen item: the current appointment or task
// of the daily view's focused pane. False in the other views, with nothing
// chosen, or for an item of no entry. The user's access is not tested.
bool ChosenCalendarEntry(EntryKey* entry);

// The entry of the daily view's current item ({id, contact}); false when there is
// none or it links to no entry. The day rows answer it; tests put their own in
// (null puts the day rows' back).
using DayItemEntrySource = bool (*)(HWND list, char* entryId, int* contact);
void SetDayItemEntrySource(DayItemEntrySource source);

// The open Calendar's views follow a change of the logged-in user's calendar
// settings at once: before and after are his record as it was and is.
void FollowCalendarSettings(const UserFileRecord& before, const UserFileRecord& after);
// The framework's questions about the Calendar (its view and daily window) and
// the Calendar page's news of changed settings.
void InstallCalendarWindowSeams();
