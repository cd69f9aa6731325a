/*
 * Runs a modal dialog over the colours of a list and hands the result to the list windows and the
 * saved settings. RunColorChooser starts from the system's colours, lays the list's own four over
 * them and gives the set to ColorChooserDialog, which keeps it both in colours_ and in the item
 * data of the role combo. A typed or picked colour goes through SetRole, which updates both and
 * repaints the samples. After OK the colours are applied first and saved next; with applyToAll the
 * other sub-keys and list windows follow.
 */
#include "core/fields/color_chooser.h"

#include "core/error_report.h"
#include "core/fields/control_subclass.h"
#include "core/fields/dialog_items.h"
#include "core/fields/list_appearance.h"
#include "core/fields/list_appearance_seams.h"
#include "core/help_context.h"
#include "core/text_store.h"
#include "platform/resources/dialog_template.h"
#include "platform/ui/common_dialogs.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/owner_draw.h"
#include "platform/ui/window_geometry.h"
#include "platform/ui/window_messages.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr int kRoleTexts = 2000;  // 2000 to 2003: the four editable colours
constexpr int kRowLabelText = 2067;
constexpr int kSelectedLabelText = 2068;
constexpr int kSameColourQuestion = 2305;
constexpr int kCalendarColoursCaption = 2078;

// The six colours in property order 10 to 15.
using ColourSet = std::array<COLORREF, 6>;

// Sub-keys written when the colours go to every list, in this order.
constexpr int kAllSubKeyTexts[] = {2042, 2052, 2050, 2051, 2053, 2043, 2044, 2045, 2046,
                                   2047, 2048, 2049, 2399, 6101, 6122};

// The order matters: 0 and 1 are the selected text and background, 2 and 3 the normal ones, 4 and
// 5 the button edge colours. The combo rows, DrawSample and the property offset in ApplyColours
// all index by it.
ColourSet SystemColours() {
    return {GetSysColor(COLOR_HIGHLIGHTTEXT), GetSysColor(COLOR_HIGHLIGHT), GetSysColor(COLOR_WINDOWTEXT),
            GetSysColor(COLOR_WINDOW),        GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT)};
}

DialogTemplate ChooserTemplate() {
    DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT;
    t.cx = 220;
    t.cy = 150;
    t.caption = "Colors";
    // SS_OWNERDRAW brings the painting of the two samples to WM_DRAWITEM, and SS_NOTIFY lets these
    // static controls receive mouse clicks, which the handlers set in OnInitDialog need.
    t.controls = {
        DialogItem(kColorCaption, kStaticClass, "", 0, 7, 7, 206, 10),
        DialogItem(kColorRoleCombo, kComboBoxClass, "", CBS_DROPDOWNLIST | WS_TABSTOP, 7, 20, 120, 60),
        DialogItem(kColorPickButton, kButtonClass, "&Pick...", WS_TABSTOP, 134, 20, 50, 13),
        DialogItem(IDC_STATIC, kStaticClass, "Red:", 0, 7, 40, 25, 10),
        DialogItem(kColorRedEdit, kEditClass, "", WS_BORDER | WS_TABSTOP, 32, 38, 24, 12),
        DialogItem(IDC_STATIC, kStaticClass, "Green:", 0, 62, 40, 25, 10),
        DialogItem(kColorGreenEdit, kEditClass, "", WS_BORDER | WS_TABSTOP, 88, 38, 24, 12),
        DialogItem(IDC_STATIC, kStaticClass, "Blue:", 0, 118, 40, 20, 10),
        DialogItem(kColorBlueEdit, kEditClass, "", WS_BORDER | WS_TABSTOP, 140, 38, 24, 12),
        DialogItem(kColorRowSample, kStaticClass, "", SS_OWNERDRAW | SS_NOTIFY, 7, 58, 206, 18),
        DialogItem(kColorSelectedSample, kStaticClass, "", SS_OWNERDRAW | SS_NOTIFY, 7, 80, 206, 18),
        DialogItem(kColorDefaultsButton, kButtonClass, "&Defaults", WS_TABSTOP, 7, 128, 50, 14),
        DialogItem(IDOK, kButtonClass, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 109, 128, 50, 14),
        DialogItem(IDCANCEL, kButtonClass, "Cancel", WS_TABSTOP, 163, 128, 50, 14),
    };
    for (const int id : {kColorRedEdit, kColorGreenEdit, kColorBlueEdit}) {
        for (DialogControl& c : t.controls) {
            if (c.id == id) c.style |= ES_NUMBER;
        }
    }
    return t;
}

// Edits a copy of the colours, which the caller reads back after DoModal; after a cancel it still
// holds the abandoned edits. The samples and the picker use colours_ while OnOK reads the combo's
// item data, so a change to roles 0 to 3 must reach both.
class ColorChooserDialog : public CDialog {
public:
    ColorChooserDialog(QWidget* owner, int captionTextId, const ColourSet& colours)
        : CDialog(ChooserTemplate(), owner), captionTextId_(captionTextId), colours_(colours) {}

    const ColourSet& Colours() const { return colours_; }
    bool DefaultsChosen() const { return defaultsChosen_; }

    bool OnInitDialog() override {
        if (captionTextId_) SetDlgItemText(GetSafeHwnd(), kColorCaption, Text(captionTextId_));
        HWND combo = ::GetDlgItem(GetSafeHwnd(), kColorRoleCombo);
        // The combo is not sorted, so row number and role are the same, which SelectedRole relies
        // on.
        for (int role = 0; role < 4; ++role) {
            const std::string name = Text(kRoleTexts + role);
            const LRESULT index = ::SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
            ::SendMessage(combo, CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(colours_[role]));
        }
        ::SendMessage(combo, CB_SETCURSEL, 0, 0);
        ShowRole(0);
        for (const int sample : {kColorRowSample, kColorSelectedSample}) {
            SubclassWhileAlive(GetDlgItem(sample), alive_,
                               [this, sample](const WindowProcedure&, HWND w, UINT m, WPARAM, LPARAM lp)
                                   -> std::optional<LRESULT> {
                                   if (m != WM_LBUTTONDOWN) return std::nullopt;
                                   RECT client;
                                   GetClientRect(w, &client);
                                   // On a sample of 200 x 30, a click at (150, 10) is on the
                                   // background: role 2 + 1 = 3 on the row sample, 0 + 1 = 1 on
                                   // the selected one.
                                   const bool text = SampleClickIsText(GET_X_LPARAM(lp), GET_Y_LPARAM(lp),
                                                                       client.right, client.bottom);
                                   // The row sample edits roles 2 and 3, the selected one roles 0 and 1.
                                   const int role = (sample == kColorRowSample ? 2 : 0) + (text ? 0 : 1);
                                   SendDlgItemMessage(GetSafeHwnd(), kColorRoleCombo, CB_SETCURSEL,
                                                      static_cast<WPARAM>(role), 0);
                                   return std::nullopt;
                               });
        }
        return true;
    }

    bool OnCommand(WPARAM wParam, LPARAM lParam) override {
        const int id = LOWORD(wParam);
        const int code = HIWORD(wParam);
        if (id == kColorRoleCombo && code == CBN_SELCHANGE) {
            ShowRole(SelectedRole());
            return true;
        }
        if ((id == kColorRedEdit || id == kColorGreenEdit || id == kColorBlueEdit) && code == EN_CHANGE) {
            if (!showing_) TakeEdits();
            return true;
        }
        if (id == kColorDefaultsButton && code == BN_CLICKED) {
            colours_ = SystemColours();
            for (int role = 0; role < 4; ++role)
                SendDlgItemMessage(GetSafeHwnd(), kColorRoleCombo, CB_SETITEMDATA, static_cast<WPARAM>(role),
                                   static_cast<LPARAM>(colours_[role]));
            // Makes RunColorChooser save with its clear flag set. A colour typed or picked later
            // takes this back, since the set is then the user's own.
            defaultsChosen_ = true;
            SendDlgItemMessage(GetSafeHwnd(), kColorRoleCombo, CB_SETCURSEL, 0, 0);
            // CB_SETCURSEL sends no CBN_SELCHANGE, so the edits are filled here.
            ShowRole(0);
            RepaintSamples();
            return true;
        }
        if (id == kColorPickButton && code == BN_CLICKED) {
            ColorDialogRequest request;
            request.owner = GetSafeHwnd();
            request.initial = colours_[static_cast<std::size_t>(SelectedRole())];
            if (auto answer = ChooseColor(request)) {
                const int role = SelectedRole();
                SetRole(role, answer->color);
                ShowRole(role);
                // The edits filled by ShowRole never reach TakeEdits, so the flag is cleared here
                // as well.
                defaultsChosen_ = false;
            }
            return true;
        }
        return CDialog::OnCommand(wParam, lParam);
    }

    void OnOK() override {
        // The roles are collected from the combo's item data. When the question below is declined,
        // the return comes before CDialog::OnOK and the dialog stays open.
        HWND combo = ::GetDlgItem(GetSafeHwnd(), kColorRoleCombo);
        for (int role = 0; role < 4; ++role)
            colours_[role] = static_cast<COLORREF>(::SendMessage(combo, CB_GETITEMDATA, static_cast<WPARAM>(role), 0));
        // On a true-colour display every colour shows as itself.
        if (colours_[0] == colours_[2] && !AskOkCancel(kSameColourQuestion, 256)) return;
        // Roles 4 and 5 have no combo row; reading them again takes in a system colour change made
        // while the dialog was up.
        colours_[4] = GetSysColor(COLOR_BTNSHADOW);
        colours_[5] = GetSysColor(COLOR_BTNHIGHLIGHT);
        CDialog::OnOK();
    }

    bool OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
        if (message == WM_DRAWITEM) {
            const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            if (draw && (draw->CtlID == kColorRowSample || draw->CtlID == kColorSelectedSample)) {
                DrawSample(draw);
                *result = 1;
                return true;
            }
        }
        return CDialog::OnWndMsg(message, wParam, lParam, result);
    }

private:
    // With no row selected, role 0 stands in, so the result can index colours_.
    int SelectedRole() {
        const LRESULT role = SendDlgItemMessage(GetSafeHwnd(), kColorRoleCombo, CB_GETCURSEL, 0, 0);
        return role == CB_ERR ? 0 : static_cast<int>(role);
    }

    void SetRole(int role, COLORREF colour) {
        if (role < 0 || role > 5) return;
        colours_[static_cast<std::size_t>(role)] = colour;
        if (role < 4)
            SendDlgItemMessage(GetSafeHwnd(), kColorRoleCombo, CB_SETITEMDATA, static_cast<WPARAM>(role),
                               static_cast<LPARAM>(colour));
        RepaintSamples();
    }

    // Filling the edits is no change by the user: it must not clear "Defaults".
    void ShowRole(int role) {
        const COLORREF colour = colours_[static_cast<std::size_t>(std::clamp(role, 0, 5))];
        showing_ = true;
        SetDlgItemInt(GetSafeHwnd(), kColorRedEdit, GetRValue(colour));
        SetDlgItemInt(GetSafeHwnd(), kColorGreenEdit, GetGValue(colour));
        SetDlgItemInt(GetSafeHwnd(), kColorBlueEdit, GetBValue(colour));
        showing_ = false;
    }

    // A component above 255 would spill into the next one: it counts as 255.
    static int Component(const std::string& text) { return std::clamp(std::atoi(text.substr(0, 3).c_str()), 0, 255); }

    // Rebuilds the selected role's colour from all three edits at each change: "300", an empty
    // text and "64" give 255, 0 and 64. The edits are not written back, which would disturb the
    // typing, so "300" stays visible although it counts as 255.
    void TakeEdits() {
        defaultsChosen_ = false;
        const COLORREF colour = RGB(Component(GetDlgItemText(GetSafeHwnd(), kColorRedEdit)),
                                    Component(GetDlgItemText(GetSafeHwnd(), kColorGreenEdit)),
                                    Component(GetDlgItemText(GetSafeHwnd(), kColorBlueEdit)));
        SetRole(SelectedRole(), colour);
    }

    void RepaintSamples() {
        InvalidateRect(::GetDlgItem(GetSafeHwnd(), kColorRowSample));
        InvalidateRect(::GetDlgItem(GetSafeHwnd(), kColorSelectedSample));
    }

    void DrawSample(const DRAWITEMSTRUCT* draw) const {
        const bool selected = draw->CtlID == kColorSelectedSample;
        const COLORREF background = colours_[selected ? 1 : 3];
        const COLORREF text = colours_[selected ? 0 : 2];
        HBRUSH brush = CreateSolidBrush(background);
        FillRect(draw->hDC, &draw->rcItem, brush);
        DeleteObject(brush);
        const std::string label = Text(selected ? kSelectedLabelText : kRowLabelText);
        RECT area = draw->rcItem;
        area.left += 5;
        SetTextColor(draw->hDC, text);
        // Transparent mode keeps the text from painting its own background over the fill. The old
        // mode is put back because the device context belongs to the sender of the message.
        const int previousMode = SetBkMode(draw->hDC, TRANSPARENT);
        DrawText(draw->hDC, label.c_str(), static_cast<int>(label.size()), &area,
                 DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        SetBkMode(draw->hDC, previousMode);
    }

    int captionTextId_;
    ColourSet colours_;
    bool defaultsChosen_ = false;
    // True only while ShowRole fills the edits. This works because an edit control sends EN_CHANGE
    // within the call that changes its text.
    bool showing_ = false;
    // Token for the sample procedures, which capture this: once the dialog object goes, their weak
    // copies expire and they no longer call into it.
    std::shared_ptr<int> alive_ = std::make_shared<int>();
};

// Sets the six colours on a list (none: the Calendar), stopping at the first
// refused; the last one redraws.
void ApplyColours(HWND list, const ColourSet& colours) {
    // A refusal leaves the colours set before it in place and skips the redraw, which comes only
    // with the sixth.
    for (int i = 0; i < 6; ++i) {
        if (!SetListSetting(list, kPropertySelectedText + i, 0, static_cast<std::intptr_t>(colours[i]), i == 5)) return;
    }
}

}  // namespace

// The edge bands are 4 wide at the left and top, 8 at the right and bottom. On 200 x 30, (150, 10)
// is background, but (195, 10) and (150, 25) are text, since 195 >= 192 and 25 >= 22.
bool SampleClickIsText(int x, int y, int width, int height) {
    return x < 4 || y < 4 || x >= width - 8 || y >= height - 8 || x < width / 2;
}

int RunColorChooser(int captionTextId, HWND owner, HWND list, int applyToAll) {
    // Noted before the dialog runs, so that the check after it can still tell a list that has
    // since closed from a call made without one.
    const bool forList = static_cast<bool>(list);
    ColourSet colours = SystemColours();
    // A colour that cannot be read from the list keeps the system's value.
    for (int i = 0; i < 4; ++i) {
        std::intptr_t value = 0;
        if (GetListSetting(list, kPropertySelectedText + i, 0, &value)) colours[i] = static_cast<COLORREF>(value);
    }

    PushHelpContext(kColorChooserHelpContext);
    // While a dialog's message loop runs, a plain F1 becomes the help command and goes no further.
    // With Ctrl or Shift down, shown by a negative key state, the key passes through.
    const int hook = AddMessageFilterHook([](int code, const MSG& message) {
        if (code != MSGF_DIALOGBOX || message.message != WM_KEYDOWN || message.wParam != VK_F1) return false;
        if (GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_SHIFT) < 0) return false;
        PostHelpCommand();
        return true;
    });
    ColorChooserDialog dialog(owner.widget(), captionTextId, colours);
    const INT_PTR answer = dialog.DoModal();
    // Undone before the answer is looked at, so a cancel leaves neither the hook nor the help
    // context behind.
    RemoveMessageFilterHook(hook);
    PopHelpContext();
    if (answer != IDOK) return 0;
    // A list closed while the dialog was up: its colours would otherwise go to
    // the Calendar, which stands for "no list window".
    if (forList && !IsWindow(list)) return 0;

    colours = dialog.Colours();
    const int clear = dialog.DefaultsChosen() ? 1 : 0;
    ApplyColours(list, colours);
    SaveListSettings(kListColours, clear, list, 0);
    const auto& seams = GetListAppearanceSeams();
    const int calendarView = seams.calendarView ? seams.calendarView() : 0;
    if (applyToAll) {
        for (const int subKeyText : kAllSubKeyTexts) SaveListSettings(kListColours, clear, list, subKeyText);
        for (int windowKind = 0; windowKind <= 11; ++windowKind) {
            // In these two views kind 5 is coloured through the empty handle that stands for the
            // Calendar. Without a list, the first ApplyColours call has already done that.
            if (windowKind == 5 && (calendarView == 33147 || calendarView == 33156)) {
                if (list) ApplyColours(HWND(), colours);
                continue;
            }
            HWND other = seams.listWindowOfKind ? seams.listWindowOfKind(windowKind) : HWND();
            if (other && other != list) ApplyColours(other, colours);
        }
    }
    if ((captionTextId == kCalendarColoursCaption || applyToAll) && calendarView == 33149 && seams.repaintCalendar)
        seams.repaintCalendar();
    return 1;
}
