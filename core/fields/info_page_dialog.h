#pragma once
// A modal dialog from the caller's template whose button 1007 ("More
// Information") ends it and asks for more information; the caller reads
// MoreInformation() after DoModal.

#include "platform/ui/dialog.h"

inline constexpr int kMoreInformationButton = 1007;

class InfoPageDialog : public CDialog {
public:
    InfoPageDialog(UINT templateId, QWidget* parent = nullptr) : CDialog(templateId, parent) {}
    InfoPageDialog(const DialogTemplate& dialogTemplate, QWidget* parent = nullptr)
        : CDialog(dialogTemplate, parent) {}

    bool MoreInformation() const { return moreInformation_ != 0; }

    bool OnCommand(WPARAM wParam, LPARAM lParam) override;
    bool OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    int moreInformation_ = 0;
};
