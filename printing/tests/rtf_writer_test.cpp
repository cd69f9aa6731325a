/*
 * Exercises the RTF writer and the print jobs that export through it, checking the files byte for
 * byte or as unrtf reads them. Written opens the file, calls writer functions directly and closes
 * it, so its results hold just their output. Export sends a page body through RunPrintJob, which
 * adds the document head and the closing brace. Both write to rtfPath in the fixture's folder, and
 * the jobs take face, size and margins from the print settings in UserRecordBuffer. The later
 * tests cover failed writes, cancelling, replacing an older file, mailing and a whole report.
 */
#include "print_fixture.h"

#include "platform/codepage/cp1252.h"
#include "platform/files/tests/replacement_cuts.h"
#include "printing/print_helpers.h"
#include "printing/print_mail.h"
#include "printing/rtf_writer.h"

#include <QFile>

#include <functional>

namespace {

// What a job writes before the body with the fixture's settings. Sizes are in twips, 1440 to the
// inch: 12240 by 15840 is 8.5 by 11 inches, and margins of 100 hundredths become 1440. \fs counts
// half points, so 10 points is 20. The outer brace stays open here; the tests add the body and the
// closing "}".
const char kLetterHead[] =
    "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 \\fswiss Arial;}}{\\colortbl\\red0\\green0\\blue0;}"
    "\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440\\f0\\fs20";

class RtfFixture : public PrintFixture {
protected:
    void SetUp() override {
        PrintFixture::SetUp();
        // The folder belongs to the base class, so the path is built after the base SetUp.
        rtfPath = (folder.path() + "/out.rtf").toStdString();
        for (auto& s : UserRecordBuffer.user.printers)
            s.topMargin = s.bottomMargin = s.leftMargin = s.rightMargin = 100;
    }
    void TearDown() override {
        // The mail test installs a function that refers to its local variables, so it must not
        // stay in place after that test.
        SetPrintMailSeam({});
        PrintFixture::TearDown();
    }

    // The bytes the writer puts into a file for what `write` does.
    std::string Written(const std::function<void()>& write) {
        // Opening and closing without a job writes neither head nor outer braces. Closing does end
        // the last line: text "a{b" gives a\{b and a line end, while an empty text gives an empty
        // file.
        EXPECT_TRUE(OpenRtfFile(rtfPath));
        write();
        EXPECT_TRUE(CloseRtfFile());
        return ReadFile(rtfPath);
    }

    // Runs one export job and returns its answer, 0 for success. pathText is set again on each
    // call because the job empties the string it is given a pointer to; rtfPath keeps the name for
    // the checks that follow.
    int Export(int mode, PageBodyCallback body, bool header = false) {
        PrintJobRequest r;
        r.mode = mode;
        r.rtfPath = &pathText;
        r.standardHeader = header;
        r.body = std::move(body);
        pathText = rtfPath;
        return RunPrintJob(std::move(r));
    }

    // The text of an RTF file as unrtf reads it.
    static QString UnrtfText(const std::string& path) {
        // Needs unrtf on the machine; the expectation fails if it cannot be started. There is no
        // time limit on the wait.
        QProcess unrtf;
        unrtf.start("unrtf", {"--text", QString::fromStdString(path)});
        EXPECT_TRUE(unrtf.waitForFinished(-1));
        // unrtf writes the file's 8-bit text in its own code page.
        return AnsiToQString(unrtf.readAllStandardOutput().toStdString());
    }

    std::string rtfPath;
    std::string pathText;
};

}  // namespace

TEST_F(RtfFixture, TheLetterPageHeadIsWrittenOnOneLine) {
    // The body prints nothing, so what is left is the head, the brace that closes it and the final
    // line end.
    ASSERT_EQ(Export(kPrintToRtfFile, [](PrintDc*, int, int, const QFont&, std::any&) { return 0; }), 0);
    EXPECT_EQ(ReadFile(rtfPath), std::string(kLetterHead) + "}\r\n");
    EXPECT_TRUE(pathText.empty()) << "the caller's path text is emptied";
}

TEST_F(RtfFixture, LineAdvancesWriteParagraphMarksOnlyWhenCountedUp) {
    ASSERT_EQ(Export(kPrintToRtfFile,
                     [](PrintDc* dc, int kind, int, const QFont& font, std::any&) {
                         PrintText(&font, dc, kind, "a");
                         // The result shows a and b side by side, although the position on the
                         // page has moved.
                         AdvancePrintLines(&font, dc, kind, -1);  // down without a paragraph mark
                         PrintText(&font, dc, kind, "b");
                         return AdvancePrintLines(&font, dc, kind, 1);
                     }),
              0);
    // The blank before "ab" ends the control word \fs20, which would otherwise run into the text.
    // The advance of 1 starts a new line in the file and then writes \par.
    EXPECT_EQ(ReadFile(rtfPath), std::string(kLetterHead) + " ab\r\n\\par}\r\n");
}

TEST_F(RtfFixture, APointSizeOfZeroBecomesTenAndUnknownFacesAreNil) {
    // A reference into the shared buffer, because the last check reads the corrected size from the
    // setting itself.
    auto& s = UserRecordBuffer.user.printers[0];
    s.fontPoints = 0;
    std::snprintf(s.fontFace, sizeof s.fontFace, "No Such Face 4711");
    ASSERT_EQ(Export(kPrintToRtfFile, [](PrintDc*, int, int, const QFont&, std::any&) { return 0; }), 0);
    const std::string file = ReadFile(rtfPath);
    // A face the system does not know is still named in the font table, but its family is \fnil.
    EXPECT_NE(file.find("{\\f0 \\fnil No Such Face 4711;}"), std::string::npos) << file;
    EXPECT_NE(file.find("\\f0\\fs20}"), std::string::npos) << file;
    EXPECT_EQ(int{s.fontPoints}, 10);
}

// Regression: a print setting without a font face wrote a font table that named
// no font, though the pages printed in the device's own.
TEST_F(RtfFixture, ASettingWithoutAFaceNamesTheFontThePagesUse) {
    std::memset(UserRecordBuffer.user.printers[0].fontFace, 0, sizeof UserRecordBuffer.user.printers[0].fontFace);
    ASSERT_EQ(Export(kPrintToRtfFile, [](PrintDc*, int, int, const QFont&, std::any&) { return 0; }), 0);
    const std::string file = ReadFile(rtfPath);
    // The searched text stops after the "\f" that begins the family word, so it matches \fnil,
    // \fswiss or another family alike.
    const std::string table = "{\\fonttbl{\\f0 \\f";
    const size_t at = file.find("{\\fonttbl{\\f0 \\f");
    ASSERT_NE(at, std::string::npos) << file;
    // This blank ends the family word and the semicolon ends the name. In "\fswiss Arial;" five
    // characters lie between them; with an empty name the semicolon would stand at space + 1. If
    // there is no blank, the search for the semicolon also finds nothing and the assert stops the
    // test.
    const size_t space = file.find(' ', at + table.size());
    const size_t end = file.find(';', space);
    ASSERT_NE(end, std::string::npos);
    EXPECT_GT(end, space + 1) << "an empty face name in " << file.substr(at, 60);
}

// Regression: the font table named the face with the tag of its foundry.
TEST_F(RtfFixture, TheFontTableNamesTheFamilyWithoutItsFoundry) {
    struct Case {
        const char* family;
        const char* plain;
    };
    // A bracketed tag is cut only at the end of the name, along with the blank before it. "Odd
    // [Name] Face" has its brackets in the middle and stays as it is.
    const Case cases[] = {{"C059 [UKWN]", "C059"}, {"DejaVu Sans", "DejaVu Sans"}, {"Nimbus Sans [URW]", "Nimbus Sans"},
                          {"Odd [Name] Face", "Odd [Name] Face"}};
    for (const Case& c : cases) EXPECT_EQ(PlainFontFamily(c.family).toStdString(), c.plain) << c.family;

    std::snprintf(UserRecordBuffer.user.printers[0].fontFace, sizeof UserRecordBuffer.user.printers[0].fontFace,
                  "C059 [UKWN]");
    ASSERT_EQ(Export(kPrintToRtfFile, [](PrintDc*, int, int, const QFont&, std::any&) { return 0; }), 0);
    const std::string file = ReadFile(rtfPath);
    // The blank in front and the ";}" right behind show that nothing else is left around the name.
    EXPECT_NE(file.find(" C059;}"), std::string::npos) << file;
    EXPECT_EQ(file.find("UKWN"), std::string::npos) << file;
}

// Regression: bytes of 0x80 and above went into the file as they were, and readers
// that take RTF as 7-bit text dropped every accented letter.
TEST_F(RtfFixture, AccentedLettersReadBackByAnotherReader) {
    ASSERT_EQ(Export(kPrintToRtfFile,
                     [](PrintDc* dc, int kind, int, const QFont& font, std::any&) {
                         // The literal is split before the "e" because a hex escape takes in as
                         // many hex digits as follow; the "5" after the euro sign is set apart for
                         // the same reason. This covers the multi-line writer, and the
                         // PrintTextLine call the ordinary one.
                         WriteRtfMultilineText(QStringToAnsi(QString::fromUtf8("Gr\xc3\xbc\xc3\x9f" "e\r\nM\xc3\xbcller")));
                         return PrintTextLine(&font, dc, kind, QStringToAnsi(QString::fromUtf8("D\xc3\xb6rfler \xe2\x82\xac" "5")).c_str());
                     }),
              0);
    const QString text = UnrtfText(rtfPath);
    // unrtf has no euro sign of its own: the euro's \'80 is checked in the byte-for-byte cases.
    for (const char* expected : {"Gr\xc3\xbc\xc3\x9f", "M\xc3\xbcller", "D\xc3\xb6rfler"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    // The cast matters: where char is signed, a byte such as 0xFC is negative and would pass the
    // comparison.
    for (const char c : ReadFile(rtfPath)) EXPECT_LT(static_cast<unsigned char>(c), 0x80) << "the file is 7-bit";
}

TEST_F(RtfFixture, TextIsEscapedByteForByte) {
    struct Case {
        const char* name;
        std::function<void()> write;
        std::string bytes;
    };
    const Case cases[] = {
        {"an escaped brace stays in its word", [] { WriteRtfText("a{b"); }, "a\\{b\r\n"},
        {"backslash and closing brace", [] { WriteRtfText("\\}"); }, "\\\\\\}\r\n"},
        {"tab and form feed become words", [] { WriteRtfText("a\tb\fc"); }, "a\\tab b\\page c\r\n"},
        {"bytes of 0x80 and above are written as \\'hh", [] { WriteRtfText("\x80\xe9"); }, "\\'80\\'e9\r\n"},
        {"a \\'hh right after a control word needs no blank", [] { WriteRtfText("\t\xfc"); }, "\\tab\\'fc\r\n"},
        {"8-bit bytes of multi-line text too", [] { WriteRtfMultilineText("M\xfcller"); }, "M\\'fcller\r\n"},
        {"a control word before an escaped brace keeps its blank",
         [] { WriteRtfText("Smith\t{Ltd"); }, "Smith\\tab \\{Ltd\r\n"},
        {"line ends of multi-line text become paragraphs",
         [] { WriteRtfMultilineText("x\r\ny\nz"); }, "x\\par \ny\\par z\r\n"},
        // Regression: a text's leading line break was written as a bare line feed,
        // which readers ignore.
        {"a first line feed is a paragraph", [] { WriteRtfMultilineText("\nq"); }, "\\par q\r\n"},
        {"characters outside Windows-1252", [] { WriteRtfUnicodeText(QString::fromUtf8("\xce\xa9\xe2\x82\xac?")); },
         "\\u937?\\'80?\r\n"},
        {"an empty text writes nothing", [] { WriteRtfText(""); }, ""},
        {"bold twice writes one \\b, off when off nothing",
         [] {
             // The writer remembers the format in force and writes only what changes. The first
             // call gives font, size and \b, the second nothing, the third \b0 and the fourth
             // nothing.
             SetRtfCharacterFormat(0, "Arial", 10, true, false, false, 0, 0, 0);
             SetRtfCharacterFormat(0, "Arial", 10, true, false, false, 0, 0, 0);
             SetRtfCharacterFormat(0, "Arial", 10, false, false, false, 0, 0, 0);
             SetRtfCharacterFormat(0, "Arial", 10, false, false, false, 0, 0, 0);
         },
         "\\f0\\fs20\\b\\b0\r\n"},
        {"\\pard then \\intbl without a blank; \\par then text with one",
         [] {
             // Without the blank after the last word, \par and "t" would be read as the single
             // word \part.
             WriteRtfControlWord("pard");
             WriteRtfControlWord("intbl");
             WriteRtfControlWord("par");
             WriteRtfText("t");
         },
         "\\pard\\intbl\\par t\r\n"},
        {"groups drop the blank a word owes",
         [] {
             // The closing brace ends the word \header by itself, so no blank goes into the file.
             BeginRtfGroup();
             WriteRtfControlWord("header");
             EndRtfGroup();
         },
         "{\\header}\r\n"},
        {"a colour other than the last writes \\cf0",
         [] { SetRtfCharacterFormat(0, "", 0, false, false, false, 255, 0, 0); }, "\\cf0\r\n"},
        {"margins of one inch", [] { WriteRtfMargins(1440, 1440, 720, 0); },
         "\\margl1440\\margr1440\\margt720\\margb0\r\n"},
        {"tab stops", [] {
             // The table is shared, so it is cleared before use; otherwise stops set elsewhere
             // could show up in the result.
             ClearRtfTabStops();
             RtfTabStopTable.positions[0] = 4000;
             RtfTabStopTable.right[0] = true;
             RtfTabStopTable.positions[1] = 2000;
             RtfTabStopTable.centre[1] = true;
             // Stops are written in table order, not by position: 4000 comes before 2000. The word
             // for right or centre alignment stands before the \tx it applies to.
             WriteRtfParagraphTabs(kRtfDefaultTab, 2, RtfTabStopTable);
         },
         "\\pard\\f0\\fs20\\deftab720\\tqr\\tx4000\\tqc\\tx2000\\ql\r\n"},
    };
    // The cases share one path and open the file afresh each time, so a row's bytes hold nothing
    // of the row before.
    for (const Case& c : cases) EXPECT_EQ(Written(c.write), c.bytes) << c.name;
}

// The lines of a written file, without their line ends.
static std::vector<std::string> FileLines(const std::string& file) {
    std::vector<std::string> lines;
    // Each round moves past the two bytes of the line end. "ab\r\nc\r\n" gives "ab" from 0 to 2,
    // then "c" from 4 to 5, and stops at 7, the size. An empty file gives no lines.
    for (std::size_t at = 0, end; at < file.size(); at = end + 2) {
        end = file.find("\r\n", at);
        // Leaving the loop is needed here: adding 2 to npos would wrap round to 1 and start the
        // search over.
        if (end == std::string::npos) {
            ADD_FAILURE() << "the file does not end its last line";
            break;
        }
        lines.push_back(file.substr(at, end - at));
    }
    return lines;
}

TEST_F(RtfFixture, LinesBreakAfterAHundredBytesOnlyAfterABlank) {
    const std::string file = Written([] {
        // 250 letters pass the limit but hold no blank, so the line ends only after the blank that
        // begins the next text, at 251 bytes.
        WriteRtfText(std::string(250, 'a'));
        WriteRtfText(" " + std::string(95, 'b'));
        // 95 letters and the 12 bytes of \paperw12240 make 107. The word's blank is not written
        // until "c" asks for it, and the line ends right after that blank.
        WriteRtfControlWord("paperw", true, 12240);
        WriteRtfText("c");
    });
    const auto lines = FileLines(file);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], std::string(250, 'a') + " ") << "a word longer than a line stays whole";
    EXPECT_EQ(lines[1], std::string(95, 'b') + "\\paperw12240 ") << "the line ends after the word's blank";
    EXPECT_EQ(lines[2], "c");
}

// Fault guarded: lines ended inside words, after an \'hh escape too, and unrtf
// read the line end as a blank ("\xc6 r\xf8sk\xf8bing").
TEST_F(RtfFixture, NoLineEndsInsideAWord) {
    // In the file this word takes 19 bytes, as three of its letters become four-byte escapes. The
    // literal is split because "b" would count as a hex digit.
    const std::string word = "\xc6r\xf8sk\xf8" "bing";
    std::string text;
    // Some words are put in braces and some are followed by a tab, so that line ends are also
    // tried next to escaped braces and \tab words.
    for (int i = 0; i < 60; ++i) text += (i % 7 == 3 ? "{" + word + "}" : word) + (i % 5 == 4 ? "\t" : " ");
    const std::string file = Written([&] {
        WriteRtfText(text);
        WriteRtfMultilineText(text);
    });
    const auto lines = FileLines(file);
    // The 120 words alone come to 2280 bytes, so there are plenty of line ends to look at.
    ASSERT_GT(lines.size(), 10u);
    // The last line is left out because closing the file ends it, whatever its final character.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        EXPECT_EQ(lines[i].back(), ' ') << "line " << i << ": " << lines[i];
        // A line may pass a hundred bytes while it waits for the next blank; the limit of 140
        // leaves room for that.
        EXPECT_LT(lines[i].size(), 140u) << "line " << i;
    }

    // Read back by another reader, every word is whole.
    ASSERT_EQ(Export(kPrintToRtfFile,
                     [&](PrintDc* dc, int kind, int, const QFont& font, std::any&) {
                         WriteRtfText(text);
                         return PrintTextLine(&font, dc, kind, text.c_str());
                     }),
              0);
    const QString read = UnrtfText(rtfPath);
    // The text has 60 words and is written twice, once by WriteRtfText and once by PrintTextLine.
    // A line end inside a word would lower the count.
    EXPECT_EQ(read.count(AnsiToQString(word)), 120) << read.toStdString();
}

// Regression: a write that failed was taken for a finished file.
TEST_F(RtfFixture, AFailedWriteIsReportedAsAFailure) {
    // On this device opening succeeds and writing fails for lack of space, so the job gets past
    // its start and fails later.
    if (!QFile::exists("/dev/full")) GTEST_SKIP() << "no device that is always full";
    BoxRecorder boxes;
    PrintJobRequest r;
    r.mode = kPrintToRtfFile;
    pathText = "/dev/full";
    r.rtfPath = &pathText;
    r.body = [](PrintDc* dc, int kind, int, const QFont& font, std::any&) {
        // The results are ignored and the body answers 0, so the failure has to be noticed by the
        // job itself.
        for (int i = 0; i < 50; ++i) PrintTextLine(&font, dc, kind, "text that does not fit on the disk");
        return 0;
    };
    EXPECT_NE(RunPrintJob(std::move(r)), 0);
    // Exactly one box, naming the file, however many lines could not be written.
    ASSERT_EQ(boxes.texts.size(), 1u) << ::testing::PrintToString(boxes.texts);
    EXPECT_NE(boxes.texts[0].find("/dev/full"), std::string::npos);
    EXPECT_TRUE(QFile::exists("/dev/full")) << "only a file the export wrote is removed";
    // RTF mode has to end after a failure too, or it would still be on for the next print.
    EXPECT_FALSE(RtfModeActive());
}

// Regression: a cancelled export answered 0, as if the file had been written.
TEST_F(RtfFixture, CancelAnswersNonZeroAndRemovesTheFile) {
    EXPECT_NE(Export(kPrintToRtfFile,
                     [](PrintDc*, int, int, const QFont&, std::any&) {
                         // The body sets the flag but still answers 0, so the non-zero answer of
                         // the job comes from the flag alone.
                         CurrentPrintJob()->cancelled = true;
                         return 0;
                     }),
              0);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(rtfPath)));
    // The caller's path is emptied after a cancel just as after a finished export.
    EXPECT_TRUE(pathText.empty());
}

// Regression: an export was written over the file of its name in place, so a crash
// or a cancel while it was written lost the older file.
TEST_F(RtfFixture, AnExportCutOrCancelledLeavesTheOlderFileOrTheNewOneWhole) {
    const auto body = [](PrintDc* dc, int kind, int, const QFont& font, std::any&) {
        for (int i = 0; i < 20; ++i) PrintTextLine(&font, dc, kind, "a line of the report");
        return 0;
    };
    const std::string older = "{\\rtf1 older}";
    // The export runs against a file that already has contents, and it must still answer 0.
    ExpectEveryCutLeavesAWholeFile(rtfPath, older, [&] { EXPECT_EQ(Export(kPrintToRtfFile, body), 0); });
    // The check above may have left the new export in place, so the older text is put back. The
    // stream is a temporary and closes at the end of the statement, before the export starts.
    std::ofstream(rtfPath, std::ios::binary | std::ios::trunc) << older;
    EXPECT_NE(Export(kPrintToRtfFile,
                     [](PrintDc*, int, int, const QFont&, std::any&) {
                         CurrentPrintJob()->cancelled = true;
                         return 0;
                     }),
              0);
    // A cancel leaves what was there before: here the older bytes, in the test above no file.
    EXPECT_EQ(FileBytes(rtfPath), older);
}

// Regression: a file the mail layer did not send was deleted all the same.
TEST_F(RtfFixture, AFileThatCouldNotBeMailedIsKeptAndTheUserTold) {
    const auto body = [](PrintDc* dc, int kind, int, const QFont& font, std::any&) {
        return PrintTextLine(&font, dc, kind, "mailed text");
    };
    struct Case {
        const char* name;
        std::function<bool(HWND, const std::string&)> send;
        bool kept;
    };
    std::string sentPath;
    // An empty function stands for having no mail layer, false for a refusal and true for a mail
    // that went out. Only the last of these lets the job delete the file.
    const Case cases[] = {
        {"no mail layer", nullptr, true},
        {"the mail layer refused", [](HWND, const std::string&) { return false; }, true},
        {"sent", [&](HWND, const std::string& path) { sentPath = path; return true; }, false},
    };
    for (const Case& c : cases) {
        SetPrintMailSeam({c.send});
        // A new recorder for each case, so the count below covers that case alone.
        BoxRecorder boxes;
        // The job answers 0 even when the mail did not go out: the file was written, and the box
        // tells the user the rest.
        EXPECT_EQ(Export(kPrintRtfByMail, body), 0) << c.name;
        EXPECT_EQ(QFile::exists(QString::fromStdString(rtfPath)), c.kept) << c.name;
        EXPECT_EQ(boxes.texts.size(), c.kept ? 1u : 0u) << c.name;
        if (c.kept) {
            ASSERT_FALSE(boxes.texts.empty());
            EXPECT_NE(boxes.texts[0].find(rtfPath), std::string::npos) << "the user is told where the file is";
        }
        // A kept file is removed so that the next case's check does not find it.
        QFile::remove(QString::fromStdString(rtfPath));
    }
    EXPECT_EQ(sentPath, rtfPath);
}

TEST_F(RtfFixture, AReportReadBackByAnotherReaderHasEveryText) {
    PrintJobRequest r;
    r.mode = kPrintToRtfFile;
    pathText = rtfPath;
    r.rtfPath = &pathText;
    // The titles contain braces and backslashes, which must be escaped in the header just as in
    // the body.
    r.title1 = "Customer {List}";
    r.title2 = "C:\\Reports";
    r.body = [](PrintDc* dc, int kind, int, const QFont& font, std::any&) {
        // 80 lines of 10 points need at least 800 points, while Letter with one-inch margins has
        // 648, so the body runs past one page.
        for (int i = 1; i <= 80; ++i) {
            const std::string text = "Entry " + std::to_string(i) + " Miller & Co.";
            if (PrintTextLine(&font, dc, kind, text.c_str())) return 1;
        }
        std::string longText(400, 'w');
        // A blank at 7, 15 and so on up to 399 cuts the text into 50 words of seven letters, so
        // there are places to wrap. The "END" added after them shows that the last piece was
        // printed too.
        for (std::size_t i = 7; i < longText.size(); i += 8) longText[i] = ' ';
        longText += " END";
        int offset = 0;
        // Each call prints one piece and moves offset on to the next; -1 means the text is used
        // up.
        while (offset != -1) {
            PrintWrappedTextPiece(&font, dc, kind, false, &longText, 0, &offset);
            AdvancePrintLines(&font, dc, kind, 1);
        }
        const int edges[] = {10, 30};
        // The order matters: the start of the row with its edges, then the cells from left to
        // right, then the end of the row.
        WriteRtfTableRowStart(dc, &font, 1, edges, 2, true);
        WriteRtfCell("Name");
        WriteRtfCell("Town");
        EndRtfTableRow();
        return 0;
    };
    ASSERT_EQ(RunPrintJob(std::move(r)), 0);
    const QString body = UnrtfText(rtfPath);
    // The name after the number keeps "Entry 1" from being found in "Entry 10".
    for (int i = 1; i <= 80; ++i) EXPECT_TRUE(body.contains(QString("Entry %1 Miller & Co.").arg(i))) << i;
    for (const char* expected : {"END", "Name", "Town"})
        EXPECT_TRUE(body.contains(QString::fromUtf8(expected))) << expected << "\n" << body.toStdString();

    // The reader leaves page headers out: their group is given to it as a document.
    // There is one, however many pages the body runs to: readers repeat it.
    const std::string file = ReadFile(rtfPath);
    const std::size_t start = file.find("{\\header");
    ASSERT_NE(start, std::string::npos);
    EXPECT_EQ(file.find("{\\header", start + 1), std::string::npos);
    std::size_t end = start;
    // Looks for the brace that closes the header group. The character after a backslash is
    // skipped, so the \{ and \} of "Customer {List}" do not count. The opening brace at start
    // makes the depth 1, and end stops on the brace that brings it back to 0.
    for (int depth = 0; end < file.size(); ++end) {
        if (file[end] == '\\') ++end;
        else if (file[end] == '{') ++depth;
        else if (file[end] == '}' && --depth == 0) break;
    }
    const std::string headerPath = rtfPath + ".header.rtf";
    // "{\header" is 8 characters long, so the piece taken is the group's contents without that
    // word and without the closing brace. Put between a minimal document start and a new brace, it
    // becomes ordinary body text that unrtf prints.
    std::ofstream(headerPath, std::ios::binary) << "{\\rtf1\\ansi " << file.substr(start + 8, end - start - 8) << "}";
    const QString header = UnrtfText(headerPath);
    for (const char* expected : {"Customer {List}", "C:\\Reports", "Page "})
        EXPECT_TRUE(header.contains(QString::fromUtf8(expected))) << expected << "\n" << header.toStdString();
}
