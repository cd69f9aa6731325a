/*
 * Turns a dialog template into live controls once, then runs the dialog modally or shows it
 * modeless. DoModal and Create both go through Build, which sends WM_INITDIALOG when the controls
 * exist; messages pass from WindowProc to OnWndMsg and, if unhandled, to DefDlgProc.
 */
#include "platform/ui/dialog.h"

#include "platform/ui/dialog_builder.h"

CDialog::CDialog(UINT templateId, QWidget* parent) : DialogWindow(parent), templateId_(templateId) {}

CDialog::CDialog(const DialogTemplate& dialogTemplate, QWidget* parent)
    : DialogWindow(parent), template_(dialogTemplate) {}

bool CDialog::Build() {
    if (built_) return true;
    if (!template_) template_ = LoadDialogTemplate(GetDialogResourceModule(), ResourceId(templateId_));
    if (!template_) {
        error_ = "dialog template " + std::to_string(templateId_) + " not found";
        return false;
    }
    if (!PopulateDialog(this, *template_, &error_)) return false;
    // Set before the message goes out, so a Build reached from its handler returns at once instead
    // of adding the controls again.
    built_ = true;
    GiveInitialFocus(this, SendMessage(WM_INITDIALOG));
    return true;
}

INT_PTR CDialog::DoModal() {
    if (!Build()) return -1;
    return runModal();
}

bool CDialog::Create() {
    if (!Build()) return false;
    show();
    return true;
}

bool CDialog::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    // The message map goes first, so a handler there for IDOK or IDCANCEL replaces the OnOK or
    // OnCancel call below.
    if (CWnd::OnWndMsg(message, wParam, lParam, result)) return true;
    if (message == WM_INITDIALOG) {
        *result = OnInitDialog() ? 1 : 0;
        return true;
    }
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        if (LOWORD(wParam) == IDOK) {
            OnOK();
            return true;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            OnCancel();
            return true;
        }
    }
    return false;
}

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (OnWndMsg(message, wParam, lParam, &result)) return result;
    return DefDlgProc(GetSafeHwnd(), message, wParam, lParam);
}
