/*
 * Builds a tool bar and a status bar from lists of command ids and keeps them in step with the
 * program's command state. Both hold a vector in the order of the ids given, so an index means the
 * same in every accessor, separators included. Clicks leave the tool bar as posted WM_COMMAND
 * messages; state comes back through OnUpdateCmdUI, which asks the target about each id with a
 * fresh CCmdUI and applies only what was reported as changed.
 */
#include "platform/ui/control_bars.h"

#include "platform/codepage/cp1252.h"

#include <QAction>
#include <QLabel>

CToolBar::CToolBar(QWidget* owner) : QToolBar(owner) {}

void CToolBar::SetButtons(const std::vector<UINT>& ids) {
    clear();
    buttons_.clear();
    for (UINT id : ids) {
        // Until SetButtonText is called a button shows its id as text. Separators also get an
        // entry, with id 0, so that indexes match the list passed in.
        QAction* a = id == 0 ? addSeparator() : addAction(QString::number(id));
        a->setData(static_cast<uint>(id));
        if (id != 0) {
            QObject::connect(a, &QAction::triggered, this, [this, id] {
                if (!CommandMayRun(id)) return;
                // The target is looked up at the click, not here, so SetOwner may be called after
                // SetButtons.
                QWidget* target = owner_ ? owner_ : window();
                ::PostMessage(HWND(target), WM_COMMAND, MAKEWPARAM(static_cast<std::uint16_t>(id), 0), 0);
            });
        }
        buttons_.push_back(a);
    }
}

int CToolBar::GetCount() const { return static_cast<int>(buttons_.size()); }

UINT CToolBar::GetItemID(int index) const {
    // An index out of range gives 0, the same answer as a separator.
    return index >= 0 && index < GetCount() ? buttons_[index]->data().toUInt() : 0;
}

int CToolBar::CommandToIndex(UINT id) const {
    for (int i = 0; i < GetCount(); ++i)
        if (buttons_[i]->data().toUInt() == id) return i;
    return -1;
}

void CToolBar::SetButtonText(int index, std::string_view text) {
    if (QAction* a = GetButtonAction(index)) a->setText(AnsiToQString(text));
}

void CToolBar::SetButtonImage(int index, const QIcon& icon) {
    if (QAction* a = GetButtonAction(index)) a->setIcon(icon);
}

QAction* CToolBar::GetButtonAction(int index) const {
    return index >= 0 && index < GetCount() ? buttons_[index] : nullptr;
}

void CToolBar::OnUpdateCmdUI(CCmdTarget* target, bool disableIfNoHandler) {
    for (QAction* a : buttons_) {
        const UINT id = a->data().toUInt();
        if (id == 0) continue;
        CCmdUI ui(id);
        ui.DoUpdate(target, disableIfNoHandler);
        if (ui.enableChanged) a->setEnabled(ui.enabled);
        if (ui.checkChanged) {
            // An action can show a check only once it is checkable. setChecked does not emit
            // triggered, so this update sends no command.
            a->setCheckable(true);
            a->setChecked(ui.checked != 0);
        }
    }
}

CStatusBar::CStatusBar(QWidget* parent) : QStatusBar(parent) {}

void CStatusBar::SetIndicators(const std::vector<UINT>& ids) {
    for (Pane& p : panes_) {
        // removeWidget only hides the label and leaves it alive, so it is deleted separately.
        removeWidget(p.label);
        delete p.label;
    }
    panes_.clear();
    for (std::size_t i = 0; i < ids.size(); ++i) {
        auto* label = new QLabel(this);
        // The first pane takes all spare width; the others are permanent widgets, which sit at the
        // right and are not covered by temporary messages.
        if (i == 0) addWidget(label, 1);
        else addPermanentWidget(label);
        panes_.push_back({ids[i], label, {}});
    }
}

int CStatusBar::CommandToIndex(UINT id) const {
    for (std::size_t i = 0; i < panes_.size(); ++i)
        if (panes_[i].id == id) return static_cast<int>(i);
    return -1;
}

UINT CStatusBar::GetItemID(int index) const {
    return index >= 0 && index < GetCount() ? panes_[index].id : 0;
}

bool CStatusBar::SetPaneText(int index, std::string_view text) {
    if (index < 0 || index >= GetCount()) return false;
    // The text is kept beside the label because OnUpdateCmdUI may blank the label; GetPaneText
    // still returns the kept text.
    panes_[index].text = std::string(text);
    panes_[index].label->setText(AnsiToQString(text));
    return true;
}

std::string CStatusBar::GetPaneText(int index) const {
    return index >= 0 && index < GetCount() ? panes_[index].text : std::string();
}

void CStatusBar::SetPaneWidth(int index, int pixels) {
    if (index >= 0 && index < GetCount()) panes_[index].label->setMinimumWidth(pixels);
}

void CStatusBar::OnUpdateCmdUI(CCmdTarget* target, bool disableIfNoHandler) {
    // Starts at 1 so that the message pane is left to SetPaneText.
    for (std::size_t i = 1; i < panes_.size(); ++i) {
        if (panes_[i].id == 0) continue;
        CCmdUI ui(panes_[i].id);
        if (!ui.DoUpdate(target, false)) continue;
        // New text is stored first because the next step shows the stored text. A disabled "CAP"
        // pane gets an empty label but keeps "CAP" for when it is enabled again.
        if (ui.text) SetPaneText(static_cast<int>(i), *ui.text);
        if (ui.enableChanged) panes_[i].label->setText(ui.enabled ? AnsiToQString(panes_[i].text) : QString());
    }
}
