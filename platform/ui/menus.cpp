/*
 * Builds Qt menus from menu templates and turns matching keys into commands. The builders walk the
 * template recursively and store each command id in its action's data, which the lookup, update
 * and tracking functions read back. A triggered action posts WM_COMMAND to the target, while an
 * accelerator sends it at once. TrackPopupMenu steers this through two file-wide variables: a sink
 * that answers for the user, and a flag that keeps actions silent.
 */
#include "platform/ui/menus.h"

#include "platform/codepage/cp1252.h"
#include "platform/ui/window_messages.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>
#include <utility>

namespace {

PopupMenuAnswerSink g_popupSink;
bool g_returnOnly = false;  // a TrackPopupMenu that only returns the choice is running

// Declared ahead because MakePopup and AddItems call each other for nested pop-ups.
void AddItems(QMenu* menu, const std::vector<MenuItem>& items, HWND target, CCmdTarget* router);

// "&Open...\tCtrl+O": Qt shows the text after the tab as the shortcut column.
QString ItemText(const std::string& text) { return AnsiToQString(text); }

QAction* AddCommand(QWidget* owner, const MenuItem& item, HWND target) {
    auto* action = new QAction(ItemText(item.text), owner);
    action->setData(static_cast<uint>(item.id));
    action->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
    if (item.flags & MF_CHECKED) {
        action->setCheckable(true);
        action->setChecked(true);
    }
    const UINT id = item.id;
    QObject::connect(action, &QAction::triggered, owner, [target, id] {
        // Posted, so the handler does not run inside the triggered signal. The flag is read at
        // trigger time, so one menu can serve both kinds of TrackPopupMenu call.
        if (!g_returnOnly) PostMessage(target, WM_COMMAND, MAKEWPARAM(static_cast<std::uint16_t>(id), 0), 0);
    });
    return action;
}

QMenu* MakePopup(QWidget* parent, const MenuItem& popup, HWND target, CCmdTarget* router) {
    auto* menu = new QMenu(ItemText(popup.text), parent);
    AddItems(menu, popup.items, target, router);
    // The connection ends with the menu, but the router is held as a bare pointer and must outlive
    // it. Nested pop-ups connect their own update.
    if (router) QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, router] { UpdateMenuCommands(menu, router); });
    return menu;
}

void AddItems(QMenu* menu, const std::vector<MenuItem>& items, HWND target, CCmdTarget* router) {
    for (const MenuItem& item : items) {
        switch (item.kind) {
        case MenuItem::Kind::kSeparator: menu->addSeparator(); break;
        case MenuItem::Kind::kPopup: menu->addMenu(MakePopup(menu, item, target, router)); break;
        case MenuItem::Kind::kItem: menu->addAction(AddCommand(menu, item, target)); break;
        }
    }
}

// Depth first, so the first of several equal ids in menu order wins. Separators are passed over
// because their empty data reads as 0 and would match id 0.
QAction* FindIn(const QList<QAction*>& actions, UINT id) {
    for (QAction* a : actions) {
        if (a->menu()) {
            if (QAction* found = FindIn(a->menu()->actions(), id)) return found;
        } else if (!a->isSeparator() && a->data().toUInt() == id) {
            return a;
        }
    }
    return nullptr;
}

}  // namespace

void BuildMenuBar(QMenuBar* bar, const MenuTemplate& menu, HWND target, CCmdTarget* router) {
    bar->clear();
    // Separators at the top level are dropped.
    for (const MenuItem& item : menu.items) {
        if (item.kind == MenuItem::Kind::kPopup) bar->addMenu(MakePopup(bar, item, target, router));
        else if (item.kind == MenuItem::Kind::kItem) bar->addAction(AddCommand(bar, item, target));
    }
}

QMenu* BuildPopupMenu(const MenuItem& popup, HWND target, CCmdTarget* router) {
    return MakePopup(nullptr, popup, target, router);
}

QAction* FindMenuCommand(QWidget* menuOrBar, UINT id) { return menuOrBar ? FindIn(menuOrBar->actions(), id) : nullptr; }

bool EnableMenuItem(QWidget* menuOrBar, UINT id, bool enable) {
    QAction* a = FindMenuCommand(menuOrBar, id);
    if (!a) return false;
    a->setEnabled(enable);
    return true;
}

bool CheckMenuItem(QWidget* menuOrBar, UINT id, bool check) {
    QAction* a = FindMenuCommand(menuOrBar, id);
    if (!a) return false;
    // A Qt action shows its mark only while checkable; clearing the mark leaves it checkable.
    a->setCheckable(true);
    a->setChecked(check);
    return true;
}

void UpdateMenuCommands(QMenu* menu, CCmdTarget* router) {
    for (QAction* a : menu->actions()) {
        if (a->isSeparator() || a->menu()) continue;
        CCmdUI ui(a->data().toUInt());
        ui.DoUpdate(router, true);
        // Only what the update changed is applied; the rest keeps its earlier state.
        if (ui.enableChanged) a->setEnabled(ui.enabled);
        if (ui.checkChanged) {
            a->setCheckable(true);
            a->setChecked(ui.checked != 0);
        }
        if (ui.text) a->setText(AnsiToQString(*ui.text));
    }
}

UINT TrackPopupMenu(QMenu* menu, int x, int y, HWND target, bool sendCommand) {
    if (!menu) return 0;
    UINT chosen = 0;
    if (g_popupSink) {
        chosen = g_popupSink(menu);
    } else {
        // The chosen action triggers before exec returns, so the flag must already be set.
        // Restoring the saved value, not false, keeps an outer call's setting when calls nest.
        const bool saved = std::exchange(g_returnOnly, !sendCommand);
        QAction* a = menu->exec(QPoint(x, y));
        g_returnOnly = saved;
        if (a && !a->menu()) chosen = a->data().toUInt();
    }
    // The item's own action posted the command already when a person chose it.
    if (chosen != 0 && sendCommand && g_popupSink)
        SendMessage(target, WM_COMMAND, MAKEWPARAM(static_cast<std::uint16_t>(chosen), 0), 0);
    return chosen;
}

PopupMenuAnswerSink SetPopupMenuAnswerSink(PopupMenuAnswerSink sink) { return std::exchange(g_popupSink, std::move(sink)); }

bool TranslateAccelerator(HWND target, const AcceleratorTable& table, const MSG& m) {
    const bool keyDown = m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN;
    const bool character = m.message == WM_CHAR || m.message == WM_SYSCHAR;
    if (!keyDown && !character) return false;
    // A disabled window takes no commands from keys: long work disables the frame
    // while it pumps messages, and a key typed into its busy window must not start
    // a second command inside the first.
    if (QWidget* w = target.widget(); w && !w->isEnabled()) return false;
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool control = GetKeyState(VK_CONTROL) < 0;
    const bool alt = GetKeyState(VK_MENU) < 0;
    // The first match wins. An entry with FVIRTKEY, FCONTROL and key 0x53 takes Ctrl+S but not
    // Ctrl+Shift+S, since all three modifiers must agree.
    for (const Accelerator& a : table) {
        const bool virtualKey = a.flags & FVIRTKEY;
        if (virtualKey != keyDown || a.key != m.wParam) continue;
        if (virtualKey && (((a.flags & FSHIFT) != 0) != shift || ((a.flags & FCONTROL) != 0) != control ||
                           ((a.flags & FALT) != 0) != alt))
            continue;
        // Character entries ignore Shift and Ctrl; FALT must agree with the message being
        // WM_SYSCHAR.
        if (!virtualKey && ((a.flags & FALT) != 0) != (m.message == WM_SYSCHAR)) continue;
        SendMessage(target, WM_COMMAND, MAKEWPARAM(static_cast<std::uint16_t>(a.command), 1), 0);
        return true;
    }
    return false;
}
