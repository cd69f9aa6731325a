#pragma once
// The Categories window ("User-Defined Fields"): the user-defined field values of
// the current Address Book entry. It follows the Address Book selection like the
// other following windows; its view bar holds the previous and next entry
// buttons and the Filter View combo that limits the pane to one value type.

#include "framework/base_documents.h"
#include "framework/base_view.h"

class CDocTemplate;
class QComboBox;
class QLabel;
class QWidget;
class EntryCategoriesLoader;

inline constexpr int kFilterComboId = 34404;
inline constexpr int kFilterLabelId = 188;
inline constexpr int kCategoriesWindowCommand = 32773;
inline constexpr int kTextFilterCaption = 34308;
inline constexpr int kTextFilterAll = 34324;  // then Table, Date, Numeric, Alphanumeric
inline constexpr int kFirstCategoriesTip = 40100;
inline constexpr int kLastCategoriesTip = 40124;
inline constexpr int kCommandPrint = 10041;
inline constexpr int kPrintPaneEvent = 512;

class CCategoryDoc : public CBaseFollowingDoc {
public:
    CCategoryDoc();
    const char* GetClassName() const override { return "CCategoryDoc"; }
    bool OnNewDocument() override;
    // Fills the combo with the five filters and selects the one of list setting 1;
    // the item count.
    int FillFilterCombo(QComboBox* combo);
};

class CCategoryView : public CBaseFollowingView {
public:
    CCategoryView();
    ~CCategoryView() override;
    const char* RunTimeClassName() const override { return "CCategoryView"; }

    CCategoryDoc* GetCategoryDocument() const;
    HWND GetPane() const { return pane_; }
    QComboBox* FilterCombo() const { return combo_; }
    EntryCategoriesLoader* GetCategoriesLoader() const;

    int OnCreate() override;
    void OnInitialUpdate() override;
    void OnActivateView(bool activate, CView* activated, CView* deactivated) override;
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnDestroy() override;
    int OnViewBarNotify(int code) override;
    int OnFilterComboSelected(int index, std::intptr_t data) override;
    int LayoutView(int width, int height) override;

    // Selects the combo item of the document's list setting 1 (nothing when missing).
    void SyncFilterCombo();
    int FindFilterComboItem(int filter) const;

protected:
    void focusInEvent(QFocusEvent* event) override;

private:
    void BuildViewBar();
    LRESULT OnEntryListEvent(int code, std::intptr_t lParam);

    HWND pane_;
    QWidget* bar_ = nullptr;
    QLabel* label_ = nullptr;
    QComboBox* combo_ = nullptr;
};

class CCategoryWnd : public CBaseMDIChildWnd {
public:
    CCategoryWnd();
    int NotifyActiveView(int code) override;
    // The saved placement (text 911); without one the frame covers the MDI client.
    void ApplySavedPlacement();
};

// The template of the Categories window (document template index 3).
CDocTemplate* CreateCategoriesTemplate(int resource);

// The printing of the pane is filled in by the printing library; until then the
// print command is grey and says why.
using FieldValuesPanePrinter = int (*)(HWND pane, HWND owner);
void SetFieldValuesPanePrinter(FieldValuesPanePrinter printer);
FieldValuesPanePrinter GetFieldValuesPanePrinter();
