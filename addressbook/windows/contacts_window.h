#pragma once
// The Contacts window: an MDI child frame (CContactWnd) with one view
// (CContactView) of one document (CContactDoc). The view hosts the contacts pane
// and follows the main list's current entry; while its frame is active its list
// is the current-entry list, and it relays every change of its current row
// (message 0x407) to the windows that follow the entry.

#include <functional>
#include <memory>
#include <vector>

#include "framework/base_documents.h"
#include "framework/base_view.h"

class CDocTemplate;
class QComboBox;
class QLabel;
class QWidget;

inline constexpr int kContactsWindowCommand = 34148;
inline constexpr int kFirstContactsTip = 40050;
inline constexpr int kLastContactsTip = 40083;
// Prompts of the previous and next buttons, which move the Address Book's entry.
inline constexpr int kTextPreviousBookEntry = 36002;
inline constexpr int kTextNextBookEntry = 36003;

// Captions the previous and next buttons of the bar as this window's.
void CaptionEntryButtons(QWidget* bar);

// After the set-ups were added, renamed or deleted: every open window's
// "Columns:" combo offers them as they now are.
void RefillColumnSetupCombos();

class CContactDoc : public CBaseFollowingDoc {
 public:
    CContactDoc();
    const char* GetClassName() const override { return "CContactDoc"; }
    bool OnNewDocument() override;
    bool selectionInProgress = false;
};

class ContactsListWindow;
class ListLoader;
struct ListState;

// What a view of an entry pane is made of: the Contacts window's and the
// Related Entries window's differ only in these.
struct EntryPaneSetup {
    int viewKind;
    int slot;
    int firstTip;
    int lastTip;
    HWND (*createPane)(HWND host, unsigned rights);
    ContactsListWindow* (*adapter)();
    ListState* state;
    int listKind;
    std::unique_ptr<ListLoader> (*makeLoader)();
    // The view whose current entry the pane lists (the main list view for the
    // Contacts pane, the current-entry view for the related entries).
    HWND (*source)();
    std::vector<int> followers;
};

class CContactView : public CBaseFollowingView {
 public:
    CContactView();
    ~CContactView() override;
    const char* RunTimeClassName() const override { return "CContactView"; }

    CContactDoc* GetContactDocument() const;
    HWND GetListWindow() const { return list_; }

    int OnCreate() override;
    void OnInitialUpdate() override;
    void OnActivateView(bool activate, CView* activated, CView* deactivated) override;
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnDestroy() override;
    int OnViewBarNotify(int code) override;
    int IsCommandEnabled(int command) override;
    int LayoutView(int width, int height) override;

    int ApplyColumnSetupChoice(int index, int setupId);
    // Fills the "Columns:" combo with the set-ups the user may see, the one this
    // pane's list uses selected.
    void FillColumnSetupCombo();
    // The current contact changed (message 0x406): relayed to the following windows.
    LRESULT OnContactChanged(int eventCode);
    // A list event (message 0x401).
    LRESULT OnListEvent(int eventCode, HWND list);

 protected:
    explicit CContactView(EntryPaneSetup setup);
    void focusInEvent(QFocusEvent* event) override;

 private:
    void BuildViewBar();
    // Runs a change of the pane's column set-up and lists the entry again under it.
    void ChangeColumns(const std::function<void(ContactsListWindow&)>& change);

    EntryPaneSetup setup_;

    HWND list_;
    QWidget* bar_ = nullptr;
    QLabel* label_ = nullptr;
    QComboBox* combo_ = nullptr;
};

// The Related Entries window: the entries related to the current entry, in a
// pane like the Contacts window's.
class CRelatedEntriesDoc : public CContactDoc {
 public:
    const char* GetClassName() const override { return "CRelatedEntriesDoc"; }
};

inline constexpr int kCommandRelatedEntryProperties = 10409;
inline constexpr int kCommandOutputEntries = 10177;
// The Contacts window's combine of the marked contacts into the current one; the
// Related Entries window does not serve it.
inline constexpr int kCommandCombineContacts = 10307;

class CRelatedEntriesView : public CContactView {
 public:
    CRelatedEntriesView();
    const char* RunTimeClassName() const override { return "CRelatedEntriesView"; }
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;
    // The properties of the link from the listed entry to the current row's entry.
    bool ShowCurrentLinkProperties();
};

class CContactWnd : public CBaseMDIChildWnd {
 public:
    CContactWnd();
    int NotifyActiveView(int code) override;
};

class CRelatedEntriesWnd : public CContactWnd {
 public:
    CRelatedEntriesWnd();
};

CDocTemplate* CreateRelatedEntriesTemplate(int resource);

// The template of the Contacts window (document template index 2).
CDocTemplate* CreateContactsTemplate(int resource);
