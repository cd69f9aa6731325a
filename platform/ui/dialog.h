#pragma once
// CDialog: a template dialog of the class library. The template comes from the
// dialog resource module by number (dialog_builder.h) or is given. WM_INITDIALOG
// calls OnInitDialog; IDOK and IDCANCEL commands that the message map leaves call
// OnOK and OnCancel, which end the dialog.

#include "platform/resources/dialog_template.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/wnd.h"

#include <optional>
#include <string>

class CDialog : public DialogWindow, public CWnd {
    Q_OBJECT
public:
    explicit CDialog(UINT templateId, QWidget* parent = nullptr);
    CDialog(const DialogTemplate& dialogTemplate, QWidget* parent = nullptr);
    QWidget* GetWidget() override { return this; }

    // −1 when the template is missing or a control cannot be made.
    virtual INT_PTR DoModal();
    // Modeless: builds, initialises and shows the dialog; false on failure.
    virtual bool Create();
    void EndDialog(INT_PTR result) { endDialog(result); }
    HWND GetDlgItem(int id) { return ::GetDlgItem(GetSafeHwnd(), id); }
    UINT GetTemplateId() const { return templateId_; }

    virtual bool OnInitDialog() { return true; }
    virtual void OnOK() { EndDialog(IDOK); }
    virtual void OnCancel() { EndDialog(IDCANCEL); }

    bool OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The reason the last DoModal or Create failed.
    const std::string& LastError() const { return error_; }

private:
    bool Build();
    UINT templateId_ = 0;
    std::optional<DialogTemplate> template_;
    bool built_ = false;
    std::string error_;
};
