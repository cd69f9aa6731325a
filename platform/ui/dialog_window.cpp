#include "platform/ui/dialog_window.h"

#include "platform/ui/dialog_builder.h"
#include "platform/ui/private/window_record.h"
#include "platform/ui/window_messages.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>

namespace {

// A dialog made from a template for a dialog procedure.
class ProcedureDialog : public DialogWindow, public MessageHandler {
public:
    ProcedureDialog(QWidget* owner, DLGPROC procedure) : DialogWindow(owner), procedure_(std::move(procedure)) {}

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        const HWND self(this);
        if (procedure_) {
            const DLGPROC procedure = procedure_;
            const INT_PTR handled = procedure(self, message, wParam, lParam);
            // WM_INITDIALOG answers the procedure's own value (whether to set the focus),
            // and so do the colour messages (the brush itself).
            if (message == WM_INITDIALOG || (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC))
                return handled;
            if (handled) {
                WindowRecord* r = WindowRecord::Of(this, false);
                return r ? r->dialogResult : 0;
            }
        }
        return DefDlgProc(self, message, wParam, lParam);
    }

private:
    DLGPROC procedure_;
};

}  // namespace

QWidget* FirstTabStop(QWidget* container) {
    if (!container) return nullptr;
    for (QWidget* w = container->nextInFocusChain(); w && w != container; w = w->nextInFocusChain())
        if (container->isAncestorOf(w) && w->isEnabled() && w->isVisibleTo(container->window()) &&
            (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy())
            return w;
    return nullptr;
}

void GiveInitialFocus(QWidget* dialog, LRESULT initAnswer, QWidget* first) {
    if (!dialog) return;
    QWidget* chosen = dialog->focusWidget();
    if (!initAnswer && chosen && chosen != dialog && dialog->isAncestorOf(chosen) && chosen->isVisibleTo(dialog->window()))
        return;
    if (!first || !first->isEnabled() || !first->isVisibleTo(dialog->window())) first = FirstTabStop(dialog);
    if (first) first->setFocus(Qt::TabFocusReason);
}

DialogWindow::DialogWindow(QWidget* owner) : QDialog(owner) {}

void DialogWindow::endDialog(INT_PTR result) {
    result_ = result;
    ended_ = true;
    if (modal_) QDialog::done(static_cast<int>(result));
    else hide();
}

INT_PTR DialogWindow::runModal() {
    if (ended_) return result_;
    modal_ = true;
    QPointer<QWidget> ownerWindow = parentWidget() ? parentWidget()->window() : nullptr;
    exec();
    modal_ = false;
    // The keyboard goes back to the owner, as when a modal box closes on Windows;
    // without a window manager to hand it on it would stay with nobody.
    if (ownerWindow && ownerWindow->isVisible()) ownerWindow->activateWindow();
    return result_;
}

void DialogWindow::done(int r) {
    // QDialog's own ways out (accept(), reject(), done()) end the dialog as EndDialog.
    endDialog(r);
}

void DialogWindow::setVisible(bool visible) {
    // QDialog ends its modal run when it is hidden; a dialog box ends only through
    // EndDialog, so a modal one that is merely hidden is hidden as a plain window.
    if (!visible && modal_ && !ended_) QWidget::setVisible(false);
    else QDialog::setVisible(visible);
}

void DialogWindow::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    SendMessage(HWND(this), WM_SHOWWINDOW, 1);
}

void DialogWindow::hideEvent(QHideEvent* e) {
    QDialog::hideEvent(e);
    SendMessage(HWND(this), WM_SHOWWINDOW, 0);
}

void DialogWindow::reject() {
    // Escape: the dialog decides, through its IDCANCEL command.
    SendCommand(HWND(this), IDCANCEL, BN_CLICKED, GetDlgItem(HWND(this), IDCANCEL));
}

void DialogWindow::keyPressEvent(QKeyEvent* e) {
    // A dialog shown inside another window (the screen of a property page) leaves
    // Enter and Escape to the dialog that holds it: ending itself would only
    // blank the page and leave the sheet open.
    const bool enterOrEscape = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape;
    if (!isWindow() && enterOrEscape) {
        e->ignore();
        return;
    }
    // Ctrl+Enter reaches the dialog from a text of several lines, where Enter
    // starts a new line. It is the default button's wherever the keyboard is, so
    // that it saves a note even from its Spelling button; plain Enter presses the
    // focused button.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
        !(e->modifiers() & ~(Qt::KeypadModifier | Qt::ControlModifier))) {
        auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
        if (focused && isAncestorOf(focused) && !(e->modifiers() & Qt::ControlModifier)) {
            focused->click();
            return;
        }
        int id = IDOK;
        for (QPushButton* b : findChildren<QPushButton*>())
            if (b->isDefault() && b->isEnabled()) id = GetDlgCtrlID(HWND(b));
        SendCommand(HWND(this), id, BN_CLICKED, GetDlgItem(HWND(this), id));
        return;
    }
    if (e->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(e);
}

void DialogWindow::closeEvent(QCloseEvent* e) {
    if (ended_) {
        e->accept();
        return;
    }
    e->ignore();
    SendMessage(HWND(this), WM_CLOSE);
}

LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CLOSE:
        SendCommand(dialog, IDCANCEL, BN_CLICKED, GetDlgItem(dialog, IDCANCEL));
        return 0;
    case WM_INITDIALOG: return 1;
    default: return DefWindowProc(dialog, message, wParam, lParam);
    }
}

bool EndDialog(HWND dialog, INT_PTR result) {
    auto* d = qobject_cast<DialogWindow*>(dialog.widget());
    if (!d) return false;
    d->endDialog(result);
    return true;
}

void SetDialogMessageResult(HWND dialog, LRESULT result) {
    if (WindowRecord* r = WindowRecord::Of(dialog.widget(), true)) r->dialogResult = result;
}

HWND CreateDialogIndirectParam(const DialogTemplate& t, HWND owner, DLGPROC procedure, LPARAM initParam,
                               std::string* error) {
    QWidget* parent = owner.widget() ? owner.widget()->window() : nullptr;
    auto* dialog = new ProcedureDialog(parent, std::move(procedure));
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    if (!PopulateDialog(dialog, t, error)) {
        delete dialog;
        return HWND();
    }
    QPointer<ProcedureDialog> alive(dialog);
    QPointer<QWidget> first = FirstTabStop(dialog);
    const LRESULT answer =
        SendMessage(HWND(dialog), WM_INITDIALOG, static_cast<WPARAM>(HandleToParam(HWND(first))), initParam);
    if (!alive) return HWND();
    GiveInitialFocus(dialog, answer, first.data());
    if ((t.style & DS_CENTER) && parent) {
        const QRect p = parent->frameGeometry();
        dialog->move(p.center() - dialog->rect().center());
    }
    if ((t.style & WS_VISIBLE) && !dialog->isEnded()) dialog->show();
    return HWND(dialog);
}

HWND CreateDialogParam(const ResourceModule* module, const ResourceId& id, HWND owner, DLGPROC procedure,
                       LPARAM initParam) {
    const auto t = LoadDialogTemplate(module ? module : GetDialogResourceModule(), id);
    if (!t) return HWND();
    return CreateDialogIndirectParam(*t, owner, std::move(procedure), initParam);
}

INT_PTR DialogBoxIndirectParam(const DialogTemplate& t, HWND owner, DLGPROC procedure, LPARAM initParam) {
    DialogTemplate hidden = t;
    hidden.style &= ~WS_VISIBLE;
    const HWND h = CreateDialogIndirectParam(hidden, owner, std::move(procedure), initParam);
    auto* dialog = qobject_cast<DialogWindow*>(h.widget());
    if (!dialog) return -1;
    // exec() blocks input to the other windows while the dialog runs, as a modal
    // dialog box disables its owner.
    const INT_PTR result = dialog->runModal();
    delete dialog;
    return result;
}

INT_PTR DialogBoxParam(const ResourceModule* module, const ResourceId& id, HWND owner, DLGPROC procedure,
                       LPARAM initParam) {
    const auto t = LoadDialogTemplate(module ? module : GetDialogResourceModule(), id);
    if (!t) return -1;
    return DialogBoxIndirectParam(*t, owner, std::move(procedure), initParam);
}
