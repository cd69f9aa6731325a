#pragma once
// The income and expense register's window: an MDI child frame
// (CIncomeExpenseWnd) or a page of the Personal window, with one view
// (CIncomeExpenseView) of one document (CIncomeExpenseDoc). The view holds a body
// window ("kvzExpenseClass"), which holds the list's host ("kvzExpenseCWListClass"),
// which holds the register's list window; a view bar above offers the month and
// the previous-month, next-month and month-and-year buttons.

#include <functional>

#include "framework/base_documents.h"
#include "framework/base_view.h"
#include "framework/item_list.h"
#include "platform/ui/window_handle.h"

class CDocTemplate;
class QComboBox;
class QLabel;
class QWidget;

inline constexpr int kExpensesWindowCommand = 32772;
inline constexpr int kExpensesWindowDescription = 32818;
inline constexpr int kExpensesWindowMenuCommand = 10027;
inline constexpr int kPreviousMonthCommand = 33077;
inline constexpr int kNextMonthCommand = 33078;
inline constexpr int kMonthAndYearCommand = 33205;
inline constexpr int kExpenseMonthCombo = 205;
inline constexpr int kExpenseMonthLabel = 188;
inline constexpr const char* kExpenseBodyClass = "kvzExpenseClass";
inline constexpr const char* kExpenseHostClass = "kvzExpenseCWListClass";

class CIncomeExpenseDoc : public CBaseOleDocument {
 public:
    CIncomeExpenseDoc();
    const char* GetClassName() const override { return "CIncomeExpenseDoc"; }
    bool OnNewDocument() override;
    // The twelve month names with their index 0-11; the register's month selected.
    int FillMonthCombo(QComboBox* combo);
};

class CIncomeExpenseView : public CBaseView {
 public:
    CIncomeExpenseView();
    ~CIncomeExpenseView() override;
    const char* RunTimeClassName() const override { return "CIncomeExpenseView"; }

    QComboBox* MonthCombo() const { return combo_; }
    int OnCreate() override;
    void OnInitialUpdate() override;
    void OnActivateView(bool activate, CView* activated, CView* deactivated) override;
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnDestroy() override;
    int OnViewBarNotify(int code) override;
    int IsCommandEnabled(int command) override;
    int LayoutView(int width, int height) override;

    // Selects the register's month in the combo.
    void SelectRegisterMonth();
    // A month chosen in the combo becomes the register's (same year).
    void OnMonthChosen(int index);

 protected:
    void focusInEvent(QFocusEvent* event) override;

 private:
    void BuildViewBar();

    HWND body_;
    QWidget* bar_ = nullptr;
    QLabel* label_ = nullptr;
    QComboBox* combo_ = nullptr;
};

class CIncomeExpenseWnd : public CBaseMDIChildWnd {
 public:
    CIncomeExpenseWnd();
    int NotifyActiveView(int code) override;
    void ApplySavedPlacement();
};

// The main frame's Window menu item of the register (flags 0 enabled, MF_GRAYED
// greyed): greyed while the register is open.
void SetExpenseWindowMenuSeam(std::function<void(unsigned command, unsigned flags)> enableItem);

// The template of the register's window (document template index 9).
CDocTemplate* CreateIncomeExpenseTemplate(int resource);
// Lets the Personal window show the register as its Expenses page.
void InstallExpensePersonalPage();

// The open register's view and list; null when it is not open.
CIncomeExpenseView* OpenIncomeExpenseView();
HWND ExpenseListWindow();

// Moves the register one month back (previous) or forward, sets the column
// headings, reloads keeping the current row and focuses the list.
void StepRegisterMonth(int previous);
// Column headings of the shown month and year.
void SetRegisterColumnHeadings(HWND list);
// Reloads the open register keeping its current row.
void ReloadExpenseRegister();

// The screens; each answers 1 when it was confirmed.
// New account (204): inserts it and adds its row.
int RunNewAccountScreen(HWND owner, HWND list);
// The account's month (203) of the row; *reload when the list must be reloaded.
int RunAccountMonthScreen(HWND owner, HWND list, ItemNode* node, bool* reload);
// Month and year (205).
int RunMonthYearScreen(HWND owner);
