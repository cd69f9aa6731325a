#pragma once
// The views and frames of the data windows.
//
// CBaseView is the base of every data view: it places the view bar (when one is
// made, by the tool-bar library) and the view's list window, keeps the view's
// status-line text, cycles the tips, answers the view-bar codes, and carries out
// the commands every data window shares (format, timer, e-mail, web page, focus).
//
// CBaseFollowingView follows the current Address Book entry: it owns the window's
// list loader, steps it on WM_LOADER_STEP, and moves to the previous and next
// entry. CBaseMDIChildWnd is the frame of a data window: it routes commands to its
// active view (the Address Book's own commands to the Address Book) and passes
// broadcasts on.
#include "framework/data_window_operations.h"
#include "framework/list_loader.h"
#include "platform/ui/frames.h"
#include "platform/ui/view.h"

#include <memory>
#include <string>

class CBaseOleDocument;

// Where the view bars live: 1 every data view shows its own; 0 one shared bar in
// the main frame's tool-bar area shows the active view's.
int GetViewBarInWindows();
void SetViewBarInWindows(int value);

// View kinds (also the kinds of drag sources).
inline constexpr int kViewOpportunities = 0;
inline constexpr int kViewAddressBook = 1;
inline constexpr int kViewContacts = 2;
inline constexpr int kViewNotes = 4;
inline constexpr int kViewDocuments = 5;
inline constexpr int kViewRelatedEntries = 11;

// View-bar codes broadcast to the data views.
inline constexpr int kViewBarsInWindows = 2051;
inline constexpr int kViewBarsInToolArea = 2052;
inline constexpr int kCurrentEntryChanged = 2054;
inline constexpr int kToolTipsOn = 2055;
inline constexpr int kToolTipsOff = 2056;
inline constexpr int kViewBarRepaint = 2065;

// Commands the data views share.
inline constexpr int kCommandBold = 33046;
inline constexpr int kCommandItalic = 32807;
inline constexpr int kCommandUnderline = 32808;
inline constexpr int kCommandSetColour = 32809;
inline constexpr int kCommandTimer = 34146;
inline constexpr int kCommandSendEmail = 34147;
inline constexpr int kCommandWebPage = 34143;
// Entry > Dial <entry>...: the phone dialer on the current entry (command 10212).
inline constexpr int kCommandDialEntry = 10335;
inline constexpr int kDialCurrentEntryCommand = 10212;
inline constexpr int kCommandFocusNext = 10000;
inline constexpr int kCommandWriteNote = 33403;
inline constexpr int kViewBarId = 204;

// The current entry of the current-entry list: its id and contact number; false
// when there is none (or its id is blank).
bool DefaultSelectedEntry(std::string* id, int* contact);

// Moves the current entry one row (SB_LINEDOWN or SB_LINEUP) in the list of the
// current-entry view and lets that view refresh (message 1030); its answer.
LRESULT ScrollCurrentEntryList(HWND caller, int code);

class CBaseView : public CView, public DataViewInterface {
    Q_OBJECT
public:
    CBaseView();
    ~CBaseView() override;

    CBaseOleDocument* GetBaseDocument() const;
    int GetViewKind() const { return viewKind_; }
    void SetViewKind(int kind) { viewKind_ = kind; }
    HWND GetViewBar() const { return viewBar_; }
    int GetViewBarHeight() const { return viewBarHeight_; }
    int GetViewBarIndent() const { return viewBarIndent_; }

    // The view's message for status-bar pane 1.
    void SetStatusText(const std::string& text) override { statusText_ = text; }
    // The window kind whose window-table slot holds this view, -1 when none.
    int WindowKind() const override;
    const char* RunTimeClassName() const override { return "CBaseView"; }
    const std::string& GetStatusText() const { return statusText_; }

    // Shows the next tip on the tip bar: the ids cycle first to last.
    void ShowNextTip(int flag);
    int GetNextTipId() const { return nextTipId_; }

    int OnCreate() override;
    void OnInitialUpdate() override;

    virtual void OnFolderNotify(int /*code*/) {}
    virtual int OnViewBarNotify(int code);
    virtual int LayoutView(int width, int height);
    virtual int OnFilterComboSelected(int /*index*/, std::intptr_t /*data*/) { return 0; }
    virtual int OnSecondComboSelected(int /*index*/, std::intptr_t /*data*/) { return 0; }
    virtual int IsCommandEnabled(int /*command*/) { return 0; }
    virtual void LayoutViewBarControls(int /*create*/) {}
    virtual void RepaintViewBar() {}
    virtual int RefreshFromViewBar1() { return 0; }
    virtual int RefreshFromViewBar2() { return 0; }
    virtual int RefreshFromViewBar3() { return 0; }
    virtual int ApplyListSetting() { return 0; }
    virtual bool IsViewBarVisible();
    // The bar measures itself at the top of the view and the view lays its list
    // out under it.
    virtual void LayoutViewBar();
    // Switches the view bar's tool tips on or off (its tool-tip style); 1.
    int SetViewBarStyle(int on);

    // The web page of the selected Address Book entry (command 34143).
    void OpenWebPage();

protected:
    void resizeEvent(QResizeEvent* event) override;
    // The state of a format style the format bar keeps: bold, italic, underline.
    void OnFormatCommand(int command);

    int viewKind_ = -1;
    std::string statusText_;
    int viewBarHeight_ = 40;
    HWND viewBar_;
    int viewBarIndent_ = 0;
    int layoutValues_[9] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
    int firstTipId_ = 40450;
    int lastTipId_ = 40451;
    int nextTipId_ = 40450;
    int filterChoice_ = 0;
};

class CBaseFollowingView : public CBaseView {
    Q_OBJECT
public:
    CBaseFollowingView();
    ~CBaseFollowingView() override;

    // The view takes the loader over; the previous one is reset and deleted.
    void SetLoader(std::unique_ptr<ListLoader> loader);
    ListLoader* GetLoader() const { return loader_.get(); }
    ListLoader* GetListLoader() override { return loader_.get(); }
    const char* RunTimeClassName() const override { return "CBaseFollowingView"; }

    bool OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnDestroy() override;
    int OnViewBarNotify(int code) override;
    int IsCommandEnabled(int command) override;

private:
    std::unique_ptr<ListLoader> loader_;
};

class CBaseMDIChildWnd : public CMDIChildWnd {
    Q_OBJECT
public:
    CBaseMDIChildWnd();

    // The view the frame routes to: the active view of the frame.
    virtual CView* GetRoutedView();
    // The step before the main frame destroys the frame (message 0x801).
    virtual LRESULT BeforeClose(WPARAM /*wParam*/, LPARAM /*lParam*/) { return 0; }
    // Passes a broadcast code to the active view's OnViewBarNotify.
    virtual int NotifyActiveView(int code);
    virtual void SelectKindTab(int /*kind*/) {}
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnClose() override;

    int windowCommandId = -1;
};

// Commands of the Address Book that any data window passes to it.
bool IsAddressBookCommand(int command);
