#include "print_fixture.h"

#include "core/main_frame_seams.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_messages.h"
#include "printing/print_helpers.h"
#include "printing/print_preview_window.h"

#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPrinter>
#include <QRegularExpression>

#include <algorithm>
#include <climits>
#include <unistd.h>

namespace {

// A body of `lines` numbered lines, each through the line helper.
PageBodyCallback NumberedLines(int lines) {
    return [lines](PrintDc* dc, int kind, int, const QFont& font, std::any&) {
        for (int i = 1; i <= lines; ++i) {
            char text[16];
            std::snprintf(text, sizeof text, "Line %03d", i);
            if (PrintTextLine(&font, dc, kind, text)) return 1;
        }
        return 0;
    };
}

// Body lines that fit on a page below the standard header with one title: the
// header takes the date line, a blank line, the title and two blank lines.
int BodyLinesPerPage() {
    const auto& s = UserRecordBuffer.user.printers[0];
    auto printer = CreatePrinterDeviceContext(s, false, false, PrinterPurpose::kMeasure);
    int height = 0;
    for (const bool bold : {false, true}) {
        const QFontMetrics m(CreatePrintFont(0, printer.get(), bold, bold, false, 1.0), printer.get());
        height = std::max(height, m.height() + std::max(0, m.leading()));
    }
    const int dpi = printer->logicalDpiY();
    const int area = 11 * dpi - (s.topMargin + s.bottomMargin) * dpi / 100;
    return area / height - 5;
}

PrintJobRequest KeptPreview() {
    PrintJobRequest r;
    r.mode = kPrintKeptPreview;
    return r;
}

}  // namespace

TEST_F(PrintFixture, ABodyOf150LinesFillsThePagesWithTheStandardHeaderOnEach) {
    ASSERT_EQ(RunPrintJob(Report(kPrintToPrinter, NumberedLines(150))), 0);
    const int perPage = BodyLinesPerPage();
    ASSERT_GT(perPage, 10);
    const std::vector<std::string> pages = PdfPages();
    ASSERT_EQ(static_cast<int>(pages.size()), (150 + perPage - 1) / perPage);
    int next = 1;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        const std::string& page = pages[p];
        EXPECT_NE(page.find("Page " + std::to_string(p + 1)), std::string::npos) << "page " << p + 1;
        EXPECT_NE(page.find("Customer List"), std::string::npos) << "page " << p + 1;
        // The header stands above the body on every page.
        EXPECT_LT(page.find("Customer List"), page.find("Line ")) << "page " << p + 1;
        // Every line once, in order, none lost at a page break.
        std::size_t at = 0;
        while ((at = page.find("Line ", at)) != std::string::npos) {
            EXPECT_EQ(std::stoi(page.substr(at + 5, 3)), next) << "page " << p + 1;
            ++next;
            at += 5;
        }
    }
    EXPECT_EQ(next, 151);
    EXPECT_EQ(CurrentPrintJob(), nullptr) << "the job is freed after printing";
}

// Regression: ligatures reached the PDF as the ligature characters U+FB01 and
// U+FB02 ("fi", "fl"), so searching the file for the words found nothing.
TEST_F(PrintFixture, PrintedWordsAreFoundInThePdfLetterForLetter) {
    for (const char* face : {"", "DejaVu Serif", "DejaVu Sans", "Arial"}) {
        std::snprintf(UserRecordBuffer.user.printers[0].fontFace, sizeof UserRecordBuffer.user.printers[0].fontFace,
                      "%s", face);
        ASSERT_EQ(RunPrintJob(Report(kPrintToPrinter,
                                     [](PrintDc* dc, int kind, int, const QFont& font, std::any&) {
                                         return PrintTextLine(&font, dc, kind, "D\xf6rfler Pacific office flow fifty");
                                     })),
                  0);
        const std::vector<std::string> pages = PdfPages();
        ASSERT_FALSE(pages.empty()) << face;
        for (const char* word : {"D\xc3\xb6rfler", "Pacific", "office", "flow", "fifty"})
            EXPECT_NE(pages[0].find(word), std::string::npos) << "\"" << face << "\": " << word << " in\n" << pages[0];
    }
}

// Regression: a setting that named no face printed in the default serif face.
TEST_F(PrintFixture, ASettingWithoutAFacePrintsInThePlainFace) {
    std::memset(UserRecordBuffer.user.printers[0].fontFace, 0, sizeof UserRecordBuffer.user.printers[0].fontFace);
    auto printer = CreatePrinterDeviceContext(UserRecordBuffer.user.printers[0], false, false, PrinterPurpose::kMeasure);
    ASSERT_NE(printer, nullptr);
    const QFontInfo used(CreatePrintFont(0, printer.get(), false, false, false, 1.0));
    QFont plain(QString::fromLatin1(kDefaultPrintFace));
    plain.setStyleHint(QFont::SansSerif);
    EXPECT_EQ(used.family(), QFontInfo(plain).family());
    QFont serif(QStringLiteral("Serif"));
    serif.setStyleHint(QFont::Serif);
    EXPECT_NE(used.family(), QFontInfo(serif).family());
}

TEST_F(PrintFixture, WithoutHeaderTheFirstLinePrintsAtTheTopMargin) {
    PrintJobRequest r = Report(kPrintToPrinter, [](PrintDc*, int, int, const QFont&, std::any& parameters) {
        int x = 0, y = 0, top = 0, left = 0;
        GetPrintPosition(&x, &y);
        GetPrintMargins(&left, nullptr, &top, nullptr);
        *std::any_cast<bool*>(parameters) = x == left && y == top;
        return 0;
    });
    r.standardHeader = false;
    bool atTop = false;
    r.parameters = &atTop;
    ASSERT_EQ(RunPrintJob(std::move(r)), 0);
    EXPECT_TRUE(atTop);
    EXPECT_EQ(PdfPages().size(), 1u) << "a body that prints nothing still gives one page";
}

TEST_F(PrintFixture, CancelStopsTheJobBeforeTheNextPage) {
    int pagesBegun = 0;
    PrintJobRequest r = Report(kPrintToPrinter, [](PrintDc* dc, int kind, int, const QFont& font, std::any&) {
        for (int i = 1; i <= 400; ++i) {
            // The user presses Cancel in the progress dialog during page 1.
            if (i == 10) SendMessage(PrintAbortDialog(), WM_COMMAND, IDCANCEL, 0);
            PrintTextLine(&font, dc, kind, "text");
        }
        return 0;
    });
    r.header = [&](PrintDc*, int, int, const QFont&, const QFont&, const QFont&, std::any&) {
        ++pagesBegun;
        return 0;
    };
    EXPECT_NE(RunPrintJob(std::move(r)), 0);
    EXPECT_EQ(pagesBegun, 1);
}

TEST_F(PrintFixture, TheEngineFreesOnlyTheFontItMade) {
    std::optional<QFont> empty;
    PrintJobRequest r = Report(kPrintToPrinter, NumberedLines(1));
    r.fontHolder = &empty;
    ASSERT_EQ(RunPrintJob(std::move(r)), 0);
    EXPECT_FALSE(empty.has_value());

    std::optional<QFont> own = QFont("Courier New");
    PrintJobRequest mine = Report(kPrintToPrinter, NumberedLines(1));
    mine.fontHolder = &own;
    ASSERT_EQ(RunPrintJob(std::move(mine)), 0);
    ASSERT_TRUE(own.has_value());
    EXPECT_EQ(own->family(), "Courier New");
}

TEST_F(PrintFixture, MarginsThatLeaveNoRoomEndTheJobWithAMessage) {
    UserRecordBuffer.user.printers[0].topMargin = 600;
    UserRecordBuffer.user.printers[0].bottomMargin = 600;
    BoxRecorder boxes;
    EXPECT_NE(RunPrintJob(Report(kPrintToPrinter, NumberedLines(1))), 0);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], GetText(215));
}

TEST_F(PrintFixture, MarginsOutsideThePrintableAreaPrintOnlyWhenTheUserSaysOk) {
    struct Case {
        int answer;
        int result;
    };
    for (const Case c : {Case{IDCANCEL, 1}, Case{IDOK, 0}}) {
        UserRecordBuffer.user.printers[0].leftMargin = -10;
        BoxRecorder boxes(c.answer);
        EXPECT_EQ(RunPrintJob(Report(kPrintToPrinter, NumberedLines(1))) != 0, c.result != 0) << c.answer;
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_EQ(boxes.texts[0], GetText(215));
    }
}

// The preview lays the kept job out again for each page it shows.
TEST_F(PrintFixture, PreviewReportsTheLastPageReached) {
    bool opened = false;
    SetPrintPreviewOpener([&](HWND) {
        bool failed = true;
        opened = BeginPrintPreview(&failed) != nullptr && !failed;
        return opened;
    });
    const int lines = BodyLinesPerPage() + 5;  // two pages
    ASSERT_EQ(RunPrintJob(Report(kPrintPreview, NumberedLines(lines))), 0);
    ASSERT_TRUE(opened);
    ASSERT_NE(CurrentPrintJob(), nullptr) << "the job is kept for the preview";
    EXPECT_TRUE(PrintPreviewActive());
    struct Case {
        int page;
        int reached;
    };
    // Page 1 reaches page 2 (another page follows); page 3 of two pages stops at 2.
    for (const Case c : {Case{1, 2}, Case{2, 2}, Case{3, 2}})
        EXPECT_EQ(RenderPreviewPage(nullptr, c.page), c.reached) << "page " << c.page;
    EXPECT_EQ(CountPreviewPages(), 2);
    EndPrintPreview();
    EXPECT_FALSE(PrintPreviewActive());

    // The kept job then prints as it was previewed, and is freed.
    ASSERT_EQ(RunPrintJob(KeptPreview()), 0);
    EXPECT_EQ(PdfPages().size(), 2u);
    EXPECT_EQ(CurrentPrintJob(), nullptr);
    EXPECT_NE(RunPrintJob(KeptPreview()), 0) << "no kept job";
}

TEST_F(PrintFixture, PreviewWindowPagesThroughTheJob) {
    PrintPreviewWindow* window = nullptr;
    SetPrintPreviewOpener([&](HWND) {
        window = new PrintPreviewWindow;
        return window->Start();
    });
    ASSERT_EQ(RunPrintJob(Report(kPrintPreview, NumberedLines(150))), 0);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Page(), 1);
    EXPECT_EQ(window->windowTitle(), "Print Preview");
    EXPECT_TRUE(window->HasNextPage());
    // Something was drawn on the white page.
    const QImage& image = window->PageImage();
    bool inked = false;
    for (int y = 0; y < image.height() && !inked; ++y)
        for (int x = 0; x < image.width() && !inked; ++x) inked = image.pixel(x, y) != qRgb(255, 255, 255);
    EXPECT_TRUE(inked);
    int pages = 1;
    while (window->HasNextPage()) {
        window->NextPage();
        ++pages;
    }
    EXPECT_EQ(pages, (150 + BodyLinesPerPage() - 1) / BodyLinesPerPage());
    window->close();
    EXPECT_FALSE(PrintPreviewActive());
}

TEST_F(PrintFixture, APreviewFromAModalDialogHidesTheDialogUntilItEnds) {
    QWidget dialog;
    dialog.show();
    SetPrintPreviewOpener([](HWND) { return BeginPrintPreview(nullptr) != nullptr; });
    PrintJobRequest r = Report(kPrintPreview, NumberedLines(3));
    r.owner = HWND(&dialog);
    r.disableMainFrame = false;
    ASSERT_EQ(RunPrintJob(std::move(r)), 0);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(CountPreviewPages(), 1);
    EndPrintPreview();
    EXPECT_TRUE(dialog.isVisible());
}

// Whatever window a preview comes from, its end hands the keyboard and mouse back:
// the main frame is as enabled as the preview found it and the window it came
// from is shown and usable again, whether the preview's window is closed or fails
// to open.
TEST_F(PrintFixture, EveryPreviewGivesTheProgramBackAsItFoundIt) {
    struct Case {
        const char* from;
        bool modalOwner;     // a modal dialog over the frame, hidden while the preview shows
        bool frameDisabled;  // the frame disabled on its own before the preview
        bool opens;
    };
    const Case cases[] = {
        {"a modal dialog", true, false, true},
        {"a modal dialog, the preview failing", true, false, false},
        {"a modal dialog over a disabled frame", true, true, true},
        {"a data window's list", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        QWidget frame;
        frame.show();
        auto* owner = new QWidget(&frame, c.modalOwner ? Qt::Window : Qt::Widget);
        owner->show();
        EnableWindow(HWND(&frame), !c.frameDisabled);
        SetMainFrameWindowSource([&frame] { return HWND(&frame); });
        PrintPreviewWindow* window = nullptr;
        SetPrintPreviewOpener([&](HWND) {
            if (!c.opens) return false;
            window = new PrintPreviewWindow;
            return window->Start();
        });
        PrintJobRequest r = Report(kPrintPreview, NumberedLines(3));
        r.owner = HWND(owner);
        r.disableMainFrame = !c.modalOwner;
        EXPECT_EQ(RunPrintJob(std::move(r)) == 0, c.opens);
        if (window) {
            EXPECT_EQ(owner->isVisible(), !c.modalOwner) << "a modal dialog gives way to the preview";
            EXPECT_TRUE(window->isEnabled());
            window->close();
        }
        EXPECT_FALSE(PrintPreviewActive());
        EXPECT_EQ(frame.testAttribute(Qt::WA_Disabled), c.frameDisabled);
        EXPECT_TRUE(owner->isVisible());
        EXPECT_TRUE(owner->isEnabled());
        SetMainFrameWindowSource({});
        SetPrintPreviewOpener({});
    }
}

TEST_F(PrintFixture, ModeFourWithoutAPreviewFailsAndKeepsNoJob) {
    EXPECT_NE(RunPrintJob(Report(kPrintPreview, NumberedLines(1))), 0);
    EXPECT_EQ(CurrentPrintJob(), nullptr);
}

// Regression: with no printer installed the running program could print nothing,
// not even into a file. It now asks for a PDF file; cancelling prints nothing and
// says nothing, and nobody is asked while boxes are unattended.
TEST_F(PrintFixture, WithoutAPrinterThePrintoutGoesToTheFileTheUserNames) {
    if (FindDefaultPrinter(nullptr, nullptr, nullptr)) GTEST_SKIP() << "a printer is installed here";
    SetPrinterOutputFile("");
    const std::string chosen = folder.path().toStdString() + "/chosen.pdf";
    struct Case {
        int answer;
        bool printed;
        size_t boxes;
    } cases[] = {{1, true, 0}, {0, false, 0}, {-1, false, 1}};
    for (const Case& c : cases) {
        std::remove(chosen.c_str());
        int asked = 0;
        SetPrintFileChooser([&](HWND, std::string* path) {
            ++asked;
            if (c.answer == 1) *path = chosen;
            return c.answer;
        });
        BoxRecorder boxes;
        EXPECT_EQ(RunPrintJob(Report(kPrintToPrinter, NumberedLines(3))) == 0, c.printed) << c.answer;
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(boxes.texts.size(), c.boxes) << c.answer;
        EXPECT_EQ(std::ifstream(chosen).good(), c.printed) << c.answer;
    }
    SetPrintFileChooser([&](HWND, std::string* path) { *path = chosen; return 1; });
    ASSERT_EQ(RunPrintJob(Report(kPrintToPrinter, NumberedLines(3))), 0);
    SetPrintFileChooser(nullptr);
    EXPECT_EQ(PrinterOutputFile(), "") << "the file was for that job only";
    pdf = chosen;
    const std::vector<std::string> pages = PdfPages();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NE(pages[0].find("Line 003"), std::string::npos);
}

// Regression: a printout into a file that could not be made said only "The
// printer did not accept the document.": it names the file and the reason.
TEST_F(PrintFixture, APrintoutIntoAFileThatCannotBeMadeSaysWhichAndWhy) {
    const std::string base = folder.path().toStdString();
    { std::ofstream(base + "/plain.txt") << "x"; }
    QDir(folder.path()).mkdir("locked");
    QFile::setPermissions(folder.path() + "/locked", QFile::ReadOwner | QFile::ExeOwner);
    struct Case {
        std::string file;
        std::string reason;
    } cases[] = {
        {base + "/missing/out.pdf", "the folder " + base + "/missing does not exist"},
        {base + "/plain.txt/out.pdf", base + "/plain.txt is a file, not a folder"},
        {base + "/locked/out.pdf", "the folder " + base + "/locked may not be written"},
    };
    for (const Case& c : cases) {
        if (c.file.find("locked") != std::string::npos && ::geteuid() == 0) continue;  // root writes anywhere
        SetPrinterOutputFile(c.file);
        BoxRecorder boxes;
        EXPECT_NE(RunPrintJob(Report(kPrintToPrinter, NumberedLines(1))), 0) << c.file;
        ASSERT_EQ(boxes.texts.size(), 1u) << c.file;
        EXPECT_NE(boxes.texts[0].find(c.file), std::string::npos) << boxes.texts[0];
        EXPECT_NE(boxes.texts[0].find(c.reason), std::string::npos) << boxes.texts[0];
    }
    QFile::setPermissions(folder.path() + "/locked", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    SetPrinterOutputFile(pdf);
}

// Regression: an envelope printed on the setting's default paper, upright (A4
// portrait). It prints on an envelope with its long side across.
TEST_F(PrintFixture, AnEnvelopeJobPrintsOnAnEnvelopeLongSideAcross) {
    for (const int16_t paper : {int16_t(0), int16_t(27)}) {
        PrinterSetting& envelope = UserRecordBuffer.user.printers[kPrintKindEnvelopes];
        envelope.paperSize = paper;
        envelope.landscape = 0;
        PrintJobRequest request = Report(kPrintToPrinter, NumberedLines(1));
        request.kind = kPrintKindEnvelopes;
        ASSERT_EQ(RunPrintJob(std::move(request)), 0);
        QProcess info;
        info.start("pdfinfo", {QString::fromStdString(pdf)});
        ASSERT_TRUE(info.waitForFinished(-1));
        const QString text = QString::fromUtf8(info.readAllStandardOutput());
        const QRegularExpression size("Page size:\\s+([0-9.]+) x ([0-9.]+) pts");
        const QRegularExpressionMatch match = size.match(text);
        ASSERT_TRUE(match.hasMatch()) << text.toStdString();
        const double width = match.captured(1).toDouble(), height = match.captured(2).toDouble();
        EXPECT_GT(width, height) << "paper " << paper;
        const QSizeF expected = QPageSize(PageSizeOfPaperCode(paper ? paper : DefaultEnvelopePaperCode()))
                                    .size(QPageSize::Point);
        EXPECT_NEAR(width, expected.height(), 2) << "paper " << paper;
        EXPECT_NEAR(height, expected.width(), 2) << "paper " << paper;
    }
}
