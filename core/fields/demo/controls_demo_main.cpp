// Shows the small controls in one window, the lists' colour dialog or the
// information dialog, to try them by hand. Not part of the program.
//
//   crv_controls_demo [controls|colors|info] [--grab picture.png]
//
// With --grab the window (or the dialog) is saved as a picture after a moment and
// the program ends. Run from the build's program folder (texts and resources).

#include "core/fields/bitmap_pair.h"
#include "core/fields/color_chooser.h"
#include "core/fields/dialog_items.h"
#include "core/fields/dib_static.h"
#include "core/fields/font_pickers.h"
#include "core/fields/icon_list_box.h"
#include "core/fields/info_page_dialog.h"
#include "core/fields/multi_check_list_box.h"
#include "core/fields/owner_draw_control.h"
#include "core/fields/percentage_bar.h"
#include "core/fields/view_combo_box.h"
#include "core/fields/zip_barcode.h"
#include "core/file_paths.h"
#include "core/text_store.h"
#include "platform/resources/dialog_template.h"
#include "platform/ui/dialog_builder.h"
#include "platform/ui/window_classes.h"
#include "platform/ui/window_geometry.h"
#include "platform/ui/window_messages.h"

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Points to a local of main and is set only after both pictures are loaded; until then DemoProc
// paints without them.
BitmapPair* g_pair = nullptr;

LRESULT DemoProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        if (HDC dc = BeginPaint(window, &paint)) {
            const char label[] = "Bitmap pair";
            TextOut(dc, 10, 215, label, -1);
            if (g_pair) {
                g_pair->Draw(dc, 10, 235, BitmapPair::kNormal);
                g_pair->Draw(dc, 30, 235, BitmapPair::kAlternate);
                g_pair->DrawTransparent(dc, 50, 235, RGB(192, 192, 192), BitmapPair::kAlternate);
            }
            EndPaint(window, &paint);
        }
        return 0;
    }
    // The low word is the control's id and the high word its notification: a newly chosen face in
    // combo 960 refills the sizes in combo 961.
    if (message == WM_COMMAND && LOWORD(wParam) == 960 && HIWORD(wParam) == CBN_SELCHANGE) {
        FillFontSizeCombo(nullptr, GetDlgItem(window, 960), GetDlgItem(window, 961));
        return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

// `window` null: the modal dialog showing then.
void GrabLater(const std::string& path, QWidget* window) {
    if (path.empty()) return;
    // The timer fires from whichever event loop is running, a modal dialog's included, so this
    // must be called before the call that blocks. The path is captured by value because the lambda
    // runs after this function has returned.
    QTimer::singleShot(1000, [path, window] {
        // Looked up when the timer fires, since the dialog does not exist yet when the timer is
        // set.
        QWidget* target = window ? window : QApplication::activeModalWidget();
        if (target) target->grab().save(QString::fromStdString(path));
        // _Exit skips destructors and stream flushing, so printed text is pushed out first.
        // Anything main would print after the dialog closes is not reached in a grab run.
        std::fflush(stdout);
        std::_Exit(0);
    });
}

// Sizes are in dialog units. The margins are 7 on both sides: the text ends at 7 + 186 = 193 and
// Close at 143 + 50 = 193, in a width of 200.
DialogTemplate InfoTemplate() {
    DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT;
    t.cx = 200;
    t.cy = 70;
    t.caption = "About this page";
    const DialogControl text = DialogItem(IDC_STATIC, kStaticClass, "This page keeps the letters of the entry.", 0, 7,
                                          7, 186, 20);
    const DialogControl more =
        DialogItem(kMoreInformationButton, kButtonClass, "More Information", WS_TABSTOP, 7, 48, 80, 14);
    const DialogControl close = DialogItem(IDCANCEL, kButtonClass, "Close", WS_TABSTOP, 143, 48, 50, 14);
    t.controls = {text, more, close};
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    std::string mode = "controls", grab;
    for (int i = 1; i < argc; ++i) {
        // A --grab with no path after it falls through to `mode`, matches neither dialog and so
        // opens the controls window. If several modes are given, the last one counts.
        if (std::strcmp(argv[i], "--grab") == 0 && i + 1 < argc) grab = argv[++i];
        else mode = argv[i];
    }
    const std::string folder = QDir(QCoreApplication::applicationDirPath()).absolutePath().toStdString();
    // The folder must be set before the store is opened, and the resource module is asked for only
    // once that has succeeded.
    SetProgramFolder(folder.c_str());
    if (OpenTextStore() != 0) {
        std::fprintf(stderr, "The texts and resources of %s could not be read.\n", folder.c_str());
        return 1;
    }
    SetDialogResourceModule(GetResourceModule());

    if (mode == "colors") {
        // Set up first, because the next call does not return until the dialog is closed.
        GrabLater(grab, nullptr);
        const int taken = RunColorChooser(0, HWND(), HWND(), 0);
        std::printf("colour dialog: %s\n", taken ? "OK" : "cancelled");
        return 0;
    }
    if (mode == "info") {
        GrabLater(grab, nullptr);
        InfoPageDialog dialog(InfoTemplate());
        dialog.DoModal();
        std::printf("more information: %d\n", dialog.MoreInformation() ? 1 : 0);
        return 0;
    }

    WNDCLASS wc;
    wc.lpszClassName = "CrvControlsDemo";
    wc.lpfnWndProc = &DemoProc;
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    RegisterClass(wc);
    HWND window = CreateWindowEx(0, "CrvControlsDemo", "Small controls", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40,
                                 720, 560, HWND());
    if (!window) return 1;

    PercentageBar bars[4];
    const int values[4] = {10, 25, 31, 100};
    for (int i = 0; i < 4; ++i) {
        // Each bar is 20 high with a gap of 5: the last one runs from 85 to 105, just above the
        // buttons that start at 115.
        bars[i].Create(window, RECT{10, 10 + 25 * i, 110, 30 + 25 * i}, 900 + i);
        bars[i].SetPercent(values[i]);
    }

    HWND iconList = CreateWindowEx(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_OWNERDRAWFIXED, 130, 10,
                                   200, 120, window, 910);
    // This and the other control objects are locals of main, so they last as long as the event
    // loop that uses them.
    IconListBox icons;
    icons.Attach(iconList);
    icons.AddItem("Picture", LoadStandardIcon(IDI_APPLICATION));
    icons.AddItem("Question", LoadStandardIcon(IDI_QUESTION));
    icons.AddItem("Warning", LoadStandardIcon(IDI_EXCLAMATION));

    HWND combo = CreateWindowEx(0, "COMBOBOX", "All entries", WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, 350, 10, 200, 120,
                                window, 920);
    for (const char* item : {"All entries", "Companies", "Individuals"})
        SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    ViewComboBox view;
    view.Attach(combo);

    HWND checks = CreateWindowEx(0, "LISTBOX", "",
                                 WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_EXTENDEDSEL, 350, 45,
                                 200, 100, window, 930);
    MultiCheckListBox multi;
    multi.Attach(checks);
    for (const char* item : {"Company", "Last name", "First name", "Phone", "City"})
        SendMessage(checks, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    // Checks and selection are set apart to show each mix: item 0 is only checked, item 1 only
    // selected, item 3 both, and items 2 and 4 neither.
    multi.SetCheck(0, 1);
    multi.SetCheck(3, 1);
    SendMessage(checks, LB_SETSEL, 1, 1);
    SendMessage(checks, LB_SETSEL, 1, 3);

    HWND faces = CreateWindowEx(0, "COMBOBOX", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_SORT,
                                560, 10, 150, 200, window, 960);
    HWND sizes = CreateWindowEx(0, "COMBOBOX", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWN | CBS_SORT, 560,
                                45, 60, 200, window, 961);
    // The faces come first because filling the sizes takes the face combo as input. This fills the
    // first list of sizes; later choices go through DemoProc.
    FillFontFaceCombo(nullptr, faces);
    SetWindowText(sizes, "11");
    FillFontSizeCombo(nullptr, faces, sizes);

    // The tops are 115, 147 and 179, so the last button ends at 207, above the label that DemoProc
    // draws at 215.
    for (int id : {940, 941, 942})
        CreateWindowEx(0, "BUTTON", "", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 10, 115 + 32 * (id - 940), 150, 28,
                       window, id);
    OwnerDrawControl letter, fax, longer;
    // SetLook finds its button by parent and id, so the buttons have to exist by now.
    letter.SetLook(window, 940, 0, -12, 700, "Sans", "Letter", 0, RGB(0, 0, 128), 0);
    fax.SetLook(window, 941, 1, -12, 400, "Sans", "Fax", 0, 0, 0);
    longer.SetLook(window, 942, 0, -12, 400, "Sans", "A caption far too long for it", 0, 0, 0);
    // The focused button shows its lit picture.
    QTimer::singleShot(300, [window] {
        // The window is activated before the focus is set, since keyboard focus shows only in an
        // active window; the delay lets the event loop start first.
        window.widget()->activateWindow();
        SetFocus(GetDlgItem(window, 940));
    });

    BitmapPair pair;
    pair.LoadBitmap(379, BitmapPair::kNormal);
    pair.LoadBitmap(380, BitmapPair::kAlternate);
    g_pair = &pair;

    char bars_[32] = {};
    BuildZipBarcodeText(1, bars_, sizeof bars_, 3, "12345-6789");
    const std::string zip = std::string("ZIP 12345-6789 as barcode text: ") + bars_;
    CreateWindowEx(0, "STATIC", zip, WS_CHILD | WS_VISIBLE, 180, 160, 400, 18, window, 950);

    DibStatic picture;
    picture.Create(window, 200, 185, 100, 100, 1, 1, 0);
    // The path is joined from string literals at build time, so the picture is found only where
    // the source tree is still in place.
    const char* splash = CRV_SOURCE_DIR "/resources/kvres32/KVSPLASH.BMP";
    picture.LoadImage(splash, 0);

    // The window was created visible before `g_pair` was set, so it is painted again to bring in
    // the pictures.
    InvalidateRect(window);
    GrabLater(grab, window.widget());
    return application.exec();
}
