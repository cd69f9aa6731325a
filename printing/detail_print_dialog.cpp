// The print dialog of the opportunity detail printout (349).

#include <algorithm>

#include "data/user_file_record.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_messages.h"
#include "printing/list_print_dialogs.h"

namespace {

constexpr PrintOutputButtons kOutput = {108, 111, 109, 110};
constexpr int kCopiesLabel = 102, kCopiesField = 103, kDraftBox = 104, kNoHeaderBox = 106, kPageSetup = 119;
constexpr int kNewPageBox = 105;
// Boxes of the options 2 to 7.
constexpr int kOptionBoxes[6] = {113, 114, 115, 116, 117, 118};
constexpr uint16_t kDetailHelpContext = 55042;

class DetailPrintDialog : public CDialog {
public:
    DetailPrintDialog(QWidget* parent, DetailPrintOptions* options)
        : CDialog(kOpportunityDetailPrintDialog, parent), o_(options)
    {
    }
    bool OnInitDialog() override
    {
        // The base class runs first, then the boxes get their defaults, and the two blocks below
        // only take options away. Setting all six after those blocks would tick boxes the user may
        // not have.
        CDialog::OnInitDialog();
        HWND self = GetSafeHwnd();
        CheckDlgButton(self, kOutput.printer, BST_CHECKED);
        SetDlgItemText(self, kCopiesField, "1");
        CheckDlgButton(self, kNewPageBox, BST_UNCHECKED);
        for (int box : kOptionBoxes) CheckDlgButton(self, box, BST_CHECKED);
        // The user-defined fields need the right to see them (second rights word, bit 0).
        if (!(UserRecordBuffer.user.rights[1] & 1)) {
            CheckDlgButton(self, kOptionBoxes[5], BST_UNCHECKED);
            EnableWindow(GetDlgItem(kOptionBoxes[5]), false);
        }
        // The numbers in `unavailable` count from 1, so 3 switches off box 115, and the range test
        // keeps `index - 1` inside the array. Unchecking matters as much as disabling, because
        // OnOK reads the check state alone.
        for (int index : o_->unavailable)
            if (index >= 1 && index <= 6) {
                CheckDlgButton(self, kOptionBoxes[index - 1], BST_UNCHECKED);
                EnableWindow(GetDlgItem(kOptionBoxes[index - 1]), false);
            }
        return true;
    }
    bool OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        const int id = LOWORD(wParam);
        if (HIWORD(wParam) == BN_CLICKED) {
            HWND self = GetSafeHwnd();
            ApplyOutputChoice(self, kOutput, id, kCopiesLabel, kCopiesField, kDraftBox);
            if (id == kPageSetup) RunPrintPageSetup(self, kPrintKindReports);
        }
        return CDialog::OnCommand(wParam, lParam);
    }
    void OnOK() override
    {
        HWND self = GetSafeHwnd();
        // Reading into a copy leaves the caller's options as they were when ReadReportOutput
        // refuses the input; the early return then also keeps the dialog open.
        DetailPrintOptions read = *o_;
        if (!ReadReportOutput(self, kOutput, kCopiesField, kDraftBox, kNoHeaderBox, &read.output)) return;
        // Stored inverted: with the new page box unticked, as it starts, options[0] is true. The
        // six boxes follow one place higher, so box 113 lands in options[1].
        read.options[0] = IsDlgButtonChecked(self, kNewPageBox) != BST_CHECKED;
        for (int i = 0; i < 6; ++i) read.options[i + 1] = IsDlgButtonChecked(self, kOptionBoxes[i]) == BST_CHECKED;
        *o_ = read;
        CDialog::OnOK();
    }

private:
    // Borrowed from the caller, which must keep it alive while the dialog runs; written in OnOK
    // alone.
    DetailPrintOptions* o_;
};

}  // namespace

int RunOpportunityReportPrintDialog(HWND owner, DetailPrintOptions* options)
{
    DetailPrintDialog dialog(owner.widget(), options);
    return RunPrintOptionDialog(dialog, kDetailHelpContext);
}
