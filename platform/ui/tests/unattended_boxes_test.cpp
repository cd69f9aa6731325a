// Boxes in a program nobody sits at: they end the program with their text instead
// of waiting for a click that cannot come.

#include "platform/ui/message_box.h"
#include "platform/ui/tests/test_support.h"

#include <gtest/gtest.h>

namespace {

class UnattendedBoxes : public ::testing::Test {
protected:
    // A death test's child runs main() again, so the QApplication is its own.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Regression: a benchmark whose error file was missing waited for ever on a box.
TEST_F(UnattendedBoxes, ABoxEndsTheProgramWithItsTextOnStderr) {
    struct Case {
        const char* name;
        UnattendedMode mode;
        UINT style;
        const char* caption;
        const char* text;
        const char* printed;  // extended regular expression
    };
    const Case cases[] = {
        {"error report", UnattendedMode::kOn, MB_OK | MB_ICONERROR | MB_TASKMODAL, "Corvantix: File Error (2)",
         "Cannot open CRVERR.001.", "Corvantix: File Error \\(2\\): Cannot open CRVERR\\.001\\."},
        {"question with no one to answer", UnattendedMode::kOn, MB_YESNO | MB_ICONQUESTION, "Question",
         "Delete the entry?", "Question: Delete the entry\\?"},
        {"Windows-1252 text on two lines", UnattendedMode::kOn, MB_OK, "", "M\xFC" "ller\r\nnot found",
         "M\xC3\xBCller not found"},
        // The test program runs on the offscreen platform: no one could see the box.
        {"no screen, mode left alone", UnattendedMode::kAuto, MB_OKCANCEL, "Info", "Nothing to show",
         "Info: Nothing to show"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                SetUnattendedMode(c.mode);
                MessageBox(HWND(), c.text, c.caption, c.style);
            },
            ::testing::ExitedWithCode(kUnattendedBoxExitStatus), c.printed);
    }
}

TEST_F(UnattendedBoxes, AnAnswerSinkStillAnswersFirst) {
    const ScopedUnattendedMode unattended(UnattendedMode::kOn);
    std::vector<std::string> asked;
    const MessageBoxAnswerSink previous = SetMessageBoxAnswerSink([&](const MessageBoxRequest& request) {
        asked.push_back(request.text);
        return IDNO;
    });
    EXPECT_EQ(MessageBox(HWND(), "Save?", "Question", MB_YESNO), IDNO);
    SetMessageBoxAnswerSink(previous);
    EXPECT_EQ(asked, std::vector<std::string>{"Save?"});
}

TEST_F(UnattendedBoxes, TheModeDecidesAndAutoLooksForAScreen) {
    const struct {
        UnattendedMode mode;
        bool unattended;
    } cases[] = {
        {UnattendedMode::kOn, true},
        {UnattendedMode::kOff, false},
        {UnattendedMode::kAuto, true},  // offscreen
    };
    for (const auto& c : cases) {
        const ScopedUnattendedMode mode(c.mode);
        EXPECT_EQ(BoxesUnattended(), c.unattended) << static_cast<int>(c.mode);
    }
}

TEST_F(UnattendedBoxes, TheLineIsNeverEmpty) {
    const struct {
        const char* caption;
        const char* text;
        const char* line;
    } cases[] = {
        {"Caption", "Text", "Caption: Text"},
        {"", "Text", "Text"},
        {"Caption", "", "Caption"},
        {"  ", "\r\n", "a message box whose texts could not be read"},
        {"", "", "a message box whose texts could not be read"},
        {"Fehler\t1", "Z\xFCrich\n\nnicht  gefunden", "Fehler 1: Z\xC3\xBCrich nicht gefunden"},
    };
    for (const auto& c : cases) EXPECT_EQ(UnattendedBoxLine(c.caption, c.text), c.line) << c.caption << c.text;
}

}  // namespace
