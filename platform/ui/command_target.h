#pragma once
// Command routing of the class library. A command (a menu item, tool-bar button,
// accelerator or control notification) is an id and a code; each CCmdTarget holds a
// table of handlers (the message map, as a table filled in the constructor) and
// OnCmdMsg looks in it. Windows route further by overriding OnCmdMsg:
//   main frame → active MDI child frame → its active view → the view's document →
//   the document's template; then back in the child frame's own table, the main
//   frame's own table, and the application's.
// So a command reaches, in this order: active view, document, child frame, main
// frame, application. Enable/check updates (CN_UPDATE_COMMAND_UI) take the same way;
// a command with an update handler nowhere is enabled exactly when some target
// has a handler for it.

#include "platform/ui/messages.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int CN_COMMAND = 0;
inline constexpr int CN_UPDATE_COMMAND_UI = -1;

class CCmdTarget;

// The state an update handler gives a command; the owner of the user interface
// (tool bar, menu, status pane) applies it.
class CCmdUI {
public:
    explicit CCmdUI(UINT id = 0) : m_nID(id) {}
    virtual ~CCmdUI() = default;

    virtual void Enable(bool on = true) { enabled = on; enableChanged = true; }
    virtual void SetCheck(int check = 1) { checked = check; checkChanged = true; }
    virtual void SetRadio(bool on = true) { SetCheck(on ? 1 : 0); }
    virtual void SetText(std::string_view newText) { text = std::string(newText); }

    // Asks `target` (and the targets it routes to) for the state; a command that no
    // update handler answers is enabled when a command handler exists, disabled
    // otherwise when `disableIfNoHandler`.
    bool DoUpdate(CCmdTarget* target, bool disableIfNoHandler = true);

    UINT m_nID;
    bool m_bContinueRouting = false;  // set by a handler that lets later targets decide
    bool enabled = true;
    bool enableChanged = false;
    int checked = 0;
    bool checkChanged = false;
    std::optional<std::string> text;  // Windows-1252
};

class CCmdTarget {
public:
    using CommandHandler = std::function<void(UINT id)>;
    using UpdateHandler = std::function<void(CCmdUI* ui)>;

    virtual ~CCmdTarget() = default;

    // Message-map entries: ON_COMMAND / ON_COMMAND_RANGE, ON_<control>_<notification>
    // (a code other than CN_COMMAND; BN_CLICKED is 0, the same as a command),
    // ON_UPDATE_COMMAND_UI / ..._RANGE.
    void MapCommand(UINT id, std::function<void()> handler);
    void MapCommandRange(UINT first, UINT last, CommandHandler handler);
    void MapNotification(UINT id, int code, std::function<void()> handler);
    void MapUpdate(UINT id, UpdateHandler handler);
    void MapUpdateRange(UINT first, UINT last, UpdateHandler handler);

    // Handles the command from this target's table; with `probe`, only answers
    // whether a handler exists. `ui` is given for CN_UPDATE_COMMAND_UI.
    virtual bool OnCmdMsg(UINT id, int code, CCmdUI* ui, bool probe);

protected:
    bool DispatchOwnTable(UINT id, int code, CCmdUI* ui, bool probe);

private:
    struct Entry {
        UINT first, last;
        int code;
        CommandHandler command;
        UpdateHandler update;
    };
    std::vector<Entry> entries_;
};
