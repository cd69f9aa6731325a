#pragma once
// Dialog boxes with dialog procedures, as the platform runs them.
//
// DialogWindow is the QDialog under every dialog of the program (template dialogs,
// the class library's CDialog and property sheets, dialog run-time screens). It
// turns the dialog keys into the dialog messages: Escape and the close button send
// WM_COMMAND IDCANCEL (through WM_CLOSE), Enter sends WM_COMMAND with the default
// push button's id (IDOK without one) unless the focus is on a push button, which
// Enter then clicks. Nothing closes the dialog but EndDialog, as on Windows.
//
// A dialog procedure (DLGPROC) sees each message first and answers nonzero when it
// handled it (its result set with SetDialogMessageResult); the rest goes to
// DefDlgProc.

#include "platform/resources/dialog_template.h"
#include "platform/resources/resource_module.h"
#include "platform/ui/messages.h"

#include <QDialog>
#include <cstdint>
#include <functional>
#include <string>

using INT_PTR = std::intptr_t;
using DLGPROC = std::function<INT_PTR(HWND, UINT, WPARAM, LPARAM)>;

class DialogWindow : public QDialog {
    Q_OBJECT
public:
    explicit DialogWindow(QWidget* owner = nullptr);

    // Ends the dialog: a modal one's run returns `result`; a modeless one is hidden.
    void endDialog(INT_PTR result);
    bool isEnded() const { return ended_; }
    bool isRunningModal() const { return modal_; }
    INT_PTR result() const { return result_; }
    // Runs the dialog modally (the event loop keeps running) and returns the value
    // given to endDialog.
    INT_PTR runModal();

    void done(int r) override;
    void reject() override;
    void setVisible(bool visible) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool ended_ = false;
    bool modal_ = false;
    INT_PTR result_ = 0;
};

// The default processing of dialog messages: WM_CLOSE becomes WM_COMMAND IDCANCEL,
// WM_NEXTDLGCTL moves the focus, WM_GETDLGCODE and the rest as DefWindowProc.
LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
bool EndDialog(HWND dialog, INT_PTR result);

// The first control of a window's tab order that can take the focus: enabled,
// shown with the window and a tab stop; null when it has none.
QWidget* FirstTabStop(QWidget* container);
// Where the focus goes when a dialog (or a page of one) has been initialised: the
// procedure's nonzero answer leaves it to the system, which gives it to `first`
// (FirstTabStop of the dialog when null); a zero answer keeps the control the
// procedure chose, and a dialog that chose none still opens on its first field,
// so that nothing typed is lost.
void GiveInitialFocus(QWidget* dialog, LRESULT initAnswer, QWidget* first = nullptr);
void SetDialogMessageResult(HWND dialog, LRESULT result);

// Creates the dialog of template `id` of `module` (or of the dialog resource module
// when null) owned by `owner`, sends WM_INITDIALOG with `initParam`, then runs it
// modally; -1 when the template is missing or the dialog cannot be made.
INT_PTR DialogBoxParam(const ResourceModule* module, const ResourceId& id, HWND owner, DLGPROC procedure,
                       LPARAM initParam);
INT_PTR DialogBoxIndirectParam(const DialogTemplate& dialogTemplate, HWND owner, DLGPROC procedure,
                               LPARAM initParam);
// Modeless: the dialog window (shown when the template has WS_VISIBLE), null on failure.
HWND CreateDialogParam(const ResourceModule* module, const ResourceId& id, HWND owner, DLGPROC procedure,
                       LPARAM initParam);
HWND CreateDialogIndirectParam(const DialogTemplate& dialogTemplate, HWND owner, DLGPROC procedure,
                               LPARAM initParam, std::string* error = nullptr);
