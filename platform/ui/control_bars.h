#pragma once
// Tool bars and the status bar of the class library. A tool bar's buttons are
// command ids (0 a separator); a click sends WM_COMMAND with the id to the bar's
// owner frame. The idle update asks the frame's command routing for each button's
// enabled and checked state. The status bar has panes by indicator id; pane 0 is
// the message pane and stretches.

#include "platform/ui/command_target.h"
#include "platform/ui/wnd.h"

#include <QIcon>
#include <QStatusBar>
#include <QToolBar>
#include <string>
#include <string_view>
#include <vector>

class QAction;
class QLabel;

class CToolBar : public QToolBar, public CWnd {
    Q_OBJECT
public:
    explicit CToolBar(QWidget* owner = nullptr);
    QWidget* GetWidget() override { return this; }

    // Replaces the buttons.
    void SetButtons(const std::vector<UINT>& ids);
    int GetCount() const;
    UINT GetItemID(int index) const;
    int CommandToIndex(UINT id) const;  // −1 when absent
    void SetButtonText(int index, std::string_view text);
    void SetButtonImage(int index, const QIcon& icon);
    QAction* GetButtonAction(int index) const;
    // Where WM_COMMAND goes; the parent frame when not set.
    void SetOwner(QWidget* owner) { owner_ = owner; }

    virtual void OnUpdateCmdUI(CCmdTarget* target, bool disableIfNoHandler);

protected:
    // Asked as a button is clicked: false keeps its command from being sent.
    virtual bool CommandMayRun(UINT) { return true; }

private:
    std::vector<QAction*> buttons_;
    QWidget* owner_ = nullptr;
};

class CStatusBar : public QStatusBar, public CWnd {
    Q_OBJECT
public:
    explicit CStatusBar(QWidget* parent = nullptr);
    QWidget* GetWidget() override { return this; }

    // One pane per indicator id (ID_SEPARATOR 0 for the message pane).
    void SetIndicators(const std::vector<UINT>& ids);
    int GetCount() const { return static_cast<int>(panes_.size()); }
    int CommandToIndex(UINT id) const;
    UINT GetItemID(int index) const;
    bool SetPaneText(int index, std::string_view text);  // Windows-1252
    std::string GetPaneText(int index) const;
    void SetPaneWidth(int index, int pixels);

    // Indicator panes other than 0 show their text only while enabled.
    virtual void OnUpdateCmdUI(CCmdTarget* target, bool disableIfNoHandler);

private:
    struct Pane {
        UINT id;
        QLabel* label;
        std::string text;
    };
    std::vector<Pane> panes_;
};
