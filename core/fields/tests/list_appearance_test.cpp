// List appearance kept per list kind in the registry, the font combos and the
// colour dialog of the lists.

#include "core/fields/color_chooser.h"
#include "core/fields/font_pickers.h"
#include "core/fields/list_appearance.h"
#include "core/fields/list_appearance_seams.h"
#include "core/help_context.h"
#include "core/tests/registry_fixture.h"
#include "platform/resources/dialog_template.h"
#include "platform/ui/window_classes.h"
#include "platform/ui/window_messages.h"

#include <QApplication>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QTimer>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace {

// List windows as the framework answers for them: properties by number, with
// some numbers refused.
struct FakeLists {
    // Keyed by widget and then by property number. A property never set has no entry, which lets
    // the tests tell "not set" from "set to 0".
    std::map<QWidget*, std::map<int, std::intptr_t>> numbers;
    std::map<QWidget*, std::string> faces;
    // Property numbers that Set turns down, for lists and the calendar alike.
    std::set<int> refused;
    std::map<int, std::intptr_t> calendar;
    int calendarView = 0;
    std::map<int, HWND> byWindowKind;
    int calendarRepaints = 0;

    // Answers 1 when the value was taken and 0 when refused. The face travels as a pointer in the
    // integer value and is copied into a string here, so the caller's buffer need not last.
    int Set(std::map<int, std::intptr_t>& target, std::string& face, int property, std::intptr_t value) {
        if (refused.count(property)) return 0;
        if (property == kPropertyFace) face = reinterpret_cast<const char*>(value);
        else target[property] = value;
        return 1;
    }
    // The callbacks hold a pointer to this object, so they must be uninstalled before it goes
    // away.
    ListAppearanceSeams Seams() {
        ListAppearanceSeams seams;
        seams.setListProperty = [this](HWND list, int property, int, std::intptr_t value, int) {
            return Set(numbers[list.widget()], faces[list.widget()], property, value);
        };
        seams.getListProperty = [this](HWND list, int property, std::intptr_t* value) {
            // The pointer handed out belongs to the stored string and holds until that face is
            // next set.
            if (property == kPropertyFace) {
                *value = reinterpret_cast<std::intptr_t>(faces[list.widget()].c_str());
                return 1;
            }
            auto& n = numbers[list.widget()];
            // A list refuses to answer for a property it never got; the calendar below answers 0
            // as a value instead.
            if (!n.count(property)) return 0;
            *value = n[property];
            return 1;
        };
        seams.setCalendarAppearance = [this](int property, int, std::intptr_t value, int) {
            return Set(calendar, calendarFace, property, value);
        };
        seams.getCalendarAppearance = [this](int property, std::intptr_t* value) {
            *value = calendar.count(property) ? calendar[property] : 0;
            return 1;
        };
        seams.calendarView = [this] { return calendarView; };
        seams.listWindowOfKind = [this](int kind) { return byWindowKind.count(kind) ? byWindowKind[kind] : HWND(); };
        seams.repaintCalendar = [this] { ++calendarRepaints; };
        return seams;
    }
    std::string calendarFace;
};

class ListAppearanceTest : public RegistryFixture {
protected:
    void SetUp() override {
        RegistryFixture::SetUp();
        SetListAppearanceSeams(lists_.Seams());
    }
    void TearDown() override {
        // The callbacks go first, so that nothing called later in the teardown reaches the fake
        // lists.
        SetListAppearanceSeams({});
        for (QWidget* w : windows_) delete w;
        RegistryFixture::TearDown();
    }
    // A list window with the control id of its kind.
    HWND NewList(int kind) {
        auto* widget = new QWidget;
        windows_.push_back(widget);
        // Saving is given no kind and finds it from this id; loading is told the kind by its
        // caller.
        SetDlgCtrlID(HWND(widget), kind);
        return HWND(widget);
    }
    std::string Stored(const std::string& subKey, const std::string& value) {
        char buffer[256] = {};
        ReadRegistryString(kUserScope, subKey.c_str(), value.c_str(), "<none>", buffer, 254);
        return buffer;
    }
    // Gives the properties values that differ, so a mix-up of two shows in the stored text. Colour
    // 10 becomes 0x000A000A, or 655370, and the columns run 50, 100 and so on up to 600.
    void Fill(HWND list) {
        lists_.faces[list.widget()] = "Courier New";
        auto& n = lists_.numbers[list.widget()];
        n[kPropertySize] = 10;
        n[kPropertyStyle] = 3;
        for (int p = 10; p <= 15; ++p) n[p] = 0x10000 * p + p;
        n[kPropertyRowHeight] = 18;
        for (int c = 0; c < kColumnPositions; ++c) n[kPropertyFirstColumn + c] = 50 * (c + 1);
    }

    FakeLists lists_;
    // Deleted in TearDown. A test that deletes a list itself must also take it off the end of this
    // vector, or it would be deleted twice.
    std::vector<QWidget*> windows_;
};

TEST_F(ListAppearanceTest, SavedSettingsComeBackOnAnotherListOfTheKind) {
    HWND contacts = NewList(10050);
    Fill(contacts);
    // The three groups are bits of one mask, and each is stored as its own comma-separated value
    // under the name of the kind.
    EXPECT_EQ(SaveListSettings(kListFont | kListColours | kListLayout, 0, contacts, 0), 1);
    EXPECT_EQ(Stored("Contacts List", "Font"), "Courier New,10,3");
    EXPECT_EQ(Stored("Contacts List", "Colors"), "655370,720907,786444,851981,917518,983055");
    // The row height comes first, then the twelve column positions.
    EXPECT_EQ(Stored("Contacts List", "Layout"), "18,50,100,150,200,250,300,350,400,450,500,550,600");

    HWND again = NewList(10050);
    EXPECT_EQ(LoadListSettings(kListFont | kListColours | kListLayout, 10050, again), 1);
    EXPECT_EQ(lists_.faces[again.widget()], "Courier New");
    // Comparing the whole maps also catches a property that was set without having been stored.
    EXPECT_EQ(lists_.numbers[again.widget()], lists_.numbers[contacts.widget()]);
}

TEST_F(ListAppearanceTest, ClearDeletesTheValuesAndTheListKeepsItsDefaults) {
    HWND notes = NewList(10052);
    Fill(notes);
    SaveListSettings(kListFont | kListColours | kListLayout, 0, notes, 0);
    // 1 as the second argument deletes the stored values instead of writing them.
    EXPECT_EQ(SaveListSettings(kListFont | kListColours | kListLayout, 1, notes, 0), 1);
    for (const char* value : {"Font", "Colors", "Layout"}) EXPECT_EQ(Stored("Notes List", value), "<none>") << value;
    HWND fresh = NewList(10052);
    // Nothing stored is no failure: the answer is 1 and no property is touched.
    EXPECT_EQ(LoadListSettings(kListFont | kListColours | kListLayout, 10052, fresh), 1);
    EXPECT_TRUE(lists_.numbers[fresh.widget()].empty());
    EXPECT_TRUE(lists_.faces[fresh.widget()].empty());
}

TEST_F(ListAppearanceTest, UnknownKindsAndGoneWindowsDoNothing) {
    HWND stranger = NewList(4711);
    Fill(stranger);
    // The id 4711 belongs to no known kind, so there is no name to store under.
    EXPECT_EQ(SaveListSettings(kListColours, 0, stranger, 0), 0);
    EXPECT_EQ(LoadListSettings(kListColours, 4711, stranger), 0);
    EXPECT_EQ(LoadListSettings(kListColours, 10050, HWND()), 0) << "a list kind needs its window";
    HWND gone = NewList(10050);
    // The handle is kept after its widget is gone; loading must notice that and not fall back on
    // something else.
    delete gone.widget();
    windows_.pop_back();
    EXPECT_EQ(LoadListSettings(kListColours, 10050, gone), 0);
    EXPECT_EQ(SetListSetting(NewList(10050), kPropertySize, 0, 9, 0), 1);
}

// One registry value, the properties the list refuses, and the exact set of numbers expected after
// loading.
struct PartialCase {
    const char* value;
    const char* stored;
    std::set<int> refused;
    std::map<int, std::intptr_t> expected;
};

class ListAppearancePartial : public ListAppearanceTest, public ::testing::WithParamInterface<PartialCase> {};

TEST_P(ListAppearancePartial, SetsOnlyWhatIsStoredAndStopsWhereTheListRefuses) {
    const PartialCase& c = GetParam();
    ASSERT_TRUE(WriteRegistryString(kUserScope, "Journal List", c.value, c.stored));
    // Set before the load, because the refusals decide how far it gets.
    lists_.refused = c.refused;
    HWND journal = NewList(10014);
    EXPECT_EQ(LoadListSettings(kListFont | kListColours | kListLayout, 10014, journal), 1);
    EXPECT_EQ(lists_.numbers[journal.widget()], c.expected);
}

// Colours go to properties 10 to 15, the row height to 30, the columns from 40 on and the font
// size to 1. A refused first colour drops the whole group, while a later one is merely skipped. In
// a layout a refusal ends the reading: 300 would go to 42, so 41 is the last one set. An empty or
// non-numeric field also ends it, and the numbers after it are ignored.
INSTANTIATE_TEST_SUITE_P(
    Stored, ListAppearancePartial,
    ::testing::Values(PartialCase{"Colors", "255,65280", {}, {{10, 255}, {11, 65280}}},
                      PartialCase{"Colors", "1,2,3,4,5,6", {10}, {}},  // the first refused: none of the rest
                      PartialCase{"Colors", "1,2,3,4,5,6", {12}, {{10, 1}, {11, 2}, {13, 4}, {14, 5}, {15, 6}}},
                      PartialCase{"Layout", "20,100", {}, {{30, 20}, {40, 100}}},
                      PartialCase{"Layout", "20,100,200,300", {42}, {{30, 20}, {40, 100}, {41, 200}}},
                      PartialCase{"Font", "Arial,12", {}, {{1, 12}}},
                      // Fault guarded: a field with no number in it was set as 0 and the reading went on.
                      PartialCase{"Layout", "20,100,,300", {}, {{30, 20}, {40, 100}}},
                      PartialCase{"Layout", "20,100,wide,300", {}, {{30, 20}, {40, 100}}},
                      PartialCase{"Colors", "1,2,x,4,5,6", {}, {{10, 1}, {11, 2}}},
                      PartialCase{"Font", "Arial,,2", {}, {}}));

TEST_F(ListAppearanceTest, AWorkspaceLoadsItsOwnValuesAndNamesTheGroupsItLacks) {
    ASSERT_TRUE(WriteRegistryString(kUserScope, "Favorite Workspaces\\Sales\\Notes List", "Colors", "7,8,9,10,11,12"));
    // Older font values serve only the program's own settings.
    ASSERT_TRUE(WriteRegistryString(kUserScope, "Settings", "FaceName", "Times New Roman"));
    HWND notes = NewList(10052);
    // Starts at -1, which no combination of the three groups gives, so the call has to write it.
    int missing = -1;
    EXPECT_EQ(LoadListSettingsWithPrefix(kListFont | kListColours | kListLayout, 10052, notes,
                                         "Favorite Workspaces\\Sales\\", &missing),
              1);
    // Only colours were stored for the workspace, so the other two bits come back.
    EXPECT_EQ(missing, kListFont | kListLayout);
    // The sixth stored colour, 12, belongs to the highlight, the last of the six.
    EXPECT_EQ(lists_.numbers[notes.widget()][kPropertyHighlight], 12);
    EXPECT_TRUE(lists_.faces[notes.widget()].empty());
}

TEST_F(ListAppearanceTest, OlderFontValuesServeAKindWithoutItsOwn) {
    ASSERT_TRUE(WriteRegistryString(kUserScope, "Settings", "FaceName", "Times New Roman"));
    ASSERT_TRUE(WriteRegistryDword(kUserScope, "Settings", "PointSize", 11));
    // This kind has no Font value, so the face and size come from the shared Settings key.
    HWND hotlist = NewList(10013);
    EXPECT_EQ(LoadListSettings(kListFont, 10013, hotlist), 1);
    EXPECT_EQ(lists_.faces[hotlist.widget()], "Times New Roman");
    EXPECT_EQ(lists_.numbers[hotlist.widget()], (std::map<int, std::intptr_t>{{kPropertySize, 11}}))
        << "no style stored: none set";
}

TEST_F(ListAppearanceTest, CalendarViewsWithoutAListUseTheCalendarsAppearance) {
    // Without a list window the kind is taken from the current calendar view; 33156 is stored as
    // Calendar List 4.
    lists_.calendarView = 33156;
    lists_.calendar[kPropertyRowHeight] = 22;
    EXPECT_EQ(SaveListSettings(kListLayout, 0, HWND(), 0), 1);
    EXPECT_EQ(Stored("Calendar List 4", "Layout").substr(0, 3), "22,");
    // Emptied so that the 22 below can only have come from the registry.
    lists_.calendar.clear();
    EXPECT_EQ(LoadListSettings(kListLayout, 33156, HWND()), 1);
    EXPECT_EQ(lists_.calendar[kPropertyRowHeight], 22);
}

TEST_F(ListAppearanceTest, PrefixKeepsALayoutPerWorkspace) {
    HWND book = NewList(10010);
    Fill(book);
    // The prefix is put straight before the name, so its trailing blank is what separates the
    // words.
    EXPECT_EQ(SaveListSettingsWithPrefix(kListLayout, 0, book, 0, "Sales "), 1);
    EXPECT_EQ(Stored("Sales Address Book List", "Layout").substr(0, 3), "18,");
    EXPECT_EQ(Stored("Address Book List", "Layout"), "<none>");
}

// ---- Font combos ----

TEST(FontSizes, ScalableFacesOfferEverySizeOthersTheirOwn) {
    // Sizes 4 to 127 make 124 entries, padded to three characters so that they line up and sort as
    // text.
    const std::vector<std::string> scalable = FontSizeItems(true, {});
    ASSERT_EQ(scalable.size(), 124u);
    EXPECT_EQ(scalable.front(), "  4");
    EXPECT_EQ(scalable.back(), "127");
    // A face with fixed sizes offers its own, with the doubled 10 listed once.
    EXPECT_EQ(FontSizeItems(false, {8, 10, 10, 12}), (std::vector<std::string>{"  8", " 10", " 12"}));
    // Three characters are the most a size takes: 1000 is cut to "100".
    const std::pair<int, const char*> formats[] = {{9, "  9"}, {72, " 72"}, {100, "100"}, {1000, "100"}};
    for (const auto& [size, text] : formats) EXPECT_EQ(FormatFontSize(size), text);
}

class FontComboTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Parent of both combos, so deleting it in TearDown deletes them as well.
        dialog_ = new QWidget;
        face_ = CreateWindowEx(0, "COMBOBOX", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 0, 0, 150, 100, dialog_, 1);
        size_ = CreateWindowEx(0, "COMBOBOX", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, 0, 30, 60, 100, dialog_, 2);
        // Any scalable family will do, since such a face offers the same sizes whatever its name.
        for (const QString& family : QFontDatabase::families()) {
            if (QFontDatabase::isSmoothlyScalable(family)) {
                scalable_ = family.toStdString();
                break;
            }
        }
    }
    void TearDown() override { delete dialog_; }
    QWidget* dialog_;
    HWND face_, size_;
    std::string scalable_;
};

TEST_F(FontComboTest, FacesOnceAndTheSizesOfTheSelectedFace) {
    ASSERT_FALSE(scalable_.empty()) << "the machine has no scalable font";
    FillFontFaceCombo(nullptr, face_);
    const LRESULT count = SendMessage(face_, CB_GETCOUNT, 0, 0);
    // The second filling must not add the faces again.
    FillFontFaceCombo(nullptr, face_);
    EXPECT_EQ(SendMessage(face_, CB_GETCOUNT, 0, 0), count) << "each face once";

    // Index -1 clears the selection; the size combo then has no face to take sizes from.
    SendMessage(face_, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    SetWindowText(size_, "11");
    FillFontSizeCombo(nullptr, face_, size_);
    EXPECT_EQ(SendMessage(size_, CB_GETCOUNT, 0, 0), 0) << "no face selected";

    // -1 starts the search at the top of the list.
    const LRESULT index = SendMessage(face_, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                      reinterpret_cast<LPARAM>(scalable_.c_str()));
    ASSERT_NE(index, CB_ERR);
    SendMessage(face_, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    FillFontSizeCombo(nullptr, face_, size_);
    EXPECT_EQ(SendMessage(size_, CB_GETCOUNT, 0, 0), 124);
    // The typed "11" comes back padded, which shows that the list entry was selected and the text
    // not just left standing.
    EXPECT_EQ(GetWindowText(size_), " 11") << "the size typed before is selected again";
    // 200 is beyond the largest listed size, 127, so there is no entry to select.
    SetWindowText(size_, "200");
    FillFontSizeCombo(nullptr, face_, size_);
    EXPECT_EQ(GetWindowText(size_), "200") << "a size the face does not list stays as typed";
}

TEST_F(ListAppearanceTest, AListsFontShowsInTheFormatBarsCombos) {
    std::string scalable;
    for (const QString& family : QFontDatabase::families())
        if (QFontDatabase::isSmoothlyScalable(family)) scalable = family.toStdString();
    ASSERT_FALSE(scalable.empty());
    QWidget bar;
    HWND face = CreateWindowEx(0, "COMBOBOX", "", WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 150, 100, &bar, 1);
    HWND size = CreateWindowEx(0, "COMBOBOX", "", WS_CHILD | CBS_DROPDOWN, 0, 30, 60, 100, &bar, 2);
    FillFontFaceCombo(nullptr, face);
    HWND list = NewList(10010);
    lists_.faces[list.widget()] = scalable;
    // Style 5 is 1 + 4: bold and underline are on, and the missing 2 is italic, giving 1, 0, 1.
    lists_.numbers[list.widget()] = {{kPropertySize, 14}, {kPropertyStyle, 5}};
    int bold = -1, italic = -1, underline = -1;
    ReadTargetFont(list, face, size, &bold, &italic, &underline);
    EXPECT_EQ(GetWindowText(face), scalable);
    EXPECT_EQ(GetWindowText(size), " 14");
    EXPECT_EQ(LastFontSizeUsed(), 14);
    EXPECT_EQ((std::vector<int>{bold, italic, underline}), (std::vector<int>{1, 0, 1}));

    lists_.faces[list.widget()] = "No Such Face Anywhere";
    // A size of 0 must not replace the remembered 14.
    lists_.numbers[list.widget()][kPropertySize] = 0;
    ReadTargetFont(list, face, size, &bold, &italic, &underline);
    EXPECT_EQ(SendMessage(face, CB_GETCURSEL, 0, 0), 0) << "a face not there: the first";
    EXPECT_EQ(LastFontSizeUsed(), 14) << "only a positive size is remembered";
}

// ---- Colour dialog ----

HWND ChooserDialog() { return HWND(QApplication::activeModalWidget()); }

// Drives the modal colour dialog. RunColorChooser blocks, so the steps are queued beforehand and
// run inside the dialog's event loop; each test's steps have to close the dialog or the call would
// not return.
class ColorChooserTest : public ListAppearanceTest {
protected:
    // Runs the dialog, doing `steps` in it once it shows.
    int Run(HWND list, int applyToAll, std::function<void(HWND)> steps) {
        QTimer::singleShot(0, [steps] { steps(ChooserDialog()); });
        return RunColorChooser(0, HWND(), list, applyToAll);
    }
    static void SetRgb(HWND dialog, int r, int g, int b) {
        SetDlgItemInt(dialog, kColorRedEdit, r);
        SetDlgItemInt(dialog, kColorGreenEdit, g);
        SetDlgItemInt(dialog, kColorBlueEdit, b);
    }
    static void Choose(HWND dialog, int id) { SendCommand(dialog, id, BN_CLICKED, GetDlgItem(dialog, id)); }
    // Selecting by message does not notify the dialog, so CBN_SELCHANGE is sent as well; without
    // it the edits would still show the colour of the previous role.
    static void Role(HWND dialog, int role) {
        SendDlgItemMessage(dialog, kColorRoleCombo, CB_SETCURSEL, static_cast<WPARAM>(role), 0);
        SendCommand(dialog, kColorRoleCombo, CBN_SELCHANGE, GetDlgItem(dialog, kColorRoleCombo));
    }
};

TEST_F(ColorChooserTest, ChosenColoursGoToTheListAndAreStored) {
    HWND categories = NewList(10051);
    Fill(categories);
    const int answer = Run(categories, 0, [](HWND dialog) {
        ASSERT_TRUE(dialog);
        // A colour holds blue, green and red from the high byte down, so 0x000A000A has red 10,
        // green 0 and blue 10.
        EXPECT_EQ(GetDlgItemInt(dialog, kColorGreenEdit), 0) << "first role: property 10 = 0x000A000A";
        EXPECT_EQ(GetDlgItemInt(dialog, kColorBlueEdit), 10);
        Role(dialog, 3);
        SetRgb(dialog, 1, 2, 3);
        Choose(dialog, IDOK);
    });
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(lists_.numbers[categories.widget()][kPropertyBackground], static_cast<std::intptr_t>(RGB(1, 2, 3)));
    // No step touched the shadow; OK sets it to the system's button shadow colour all the same.
    EXPECT_EQ(lists_.numbers[categories.widget()][kPropertyShadow], static_cast<std::intptr_t>(GetSysColor(COLOR_BTNSHADOW)));
    // The first role was left alone, so its old colour, 655370, is stored again.
    EXPECT_EQ(Stored("Categories List", "Colors").substr(0, 6), "655370");
}

TEST_F(ColorChooserTest, DefaultsStoreNoColours) {
    HWND documents = NewList(10053);
    Fill(documents);
    // Stored first, so that the missing value at the end proves a deletion.
    SaveListSettings(kListColours, 0, documents, 0);
    EXPECT_EQ(Run(documents, 0, [](HWND dialog) {
                  Choose(dialog, kColorDefaultsButton);
                  Choose(dialog, IDOK);
              }),
              1);
    EXPECT_EQ(Stored("Documents List", "Colors"), "<none>");
    // The open list takes the system colours at once, although nothing is stored for them.
    EXPECT_EQ(lists_.numbers[documents.widget()][kPropertyText], static_cast<std::intptr_t>(GetSysColor(COLOR_WINDOWTEXT)));
}

TEST_F(ColorChooserTest, ACancelledDialogChangesNothing) {
    HWND documents = NewList(10053);
    Fill(documents);
    const auto before = lists_.numbers[documents.widget()];
    EXPECT_EQ(Run(documents, 0, [](HWND dialog) {
                  SetRgb(dialog, 9, 9, 9);
                  Choose(dialog, IDCANCEL);
              }),
              0);
    EXPECT_EQ(lists_.numbers[documents.widget()], before);
    EXPECT_EQ(Stored("Documents List", "Colors"), "<none>");
}

TEST_F(ColorChooserTest, SameTextColoursAskAndCancelKeepsTheDialogOpen) {
    HWND journal = NewList(10014);
    Fill(journal);
    // Replaces the usual answer with Cancel, to turn down the question about equal colours.
    SetMessageBoxAnswerSink([this](const MessageBoxRequest& request) {
        boxes_.push_back(request);
        return IDCANCEL;
    });
    bool stillOpen = false;
    EXPECT_EQ(Run(journal, 0, [&](HWND dialog) {
                  Role(dialog, 2);
                  SetRgb(dialog, 10, 0, 10);  // the text now as the selected text (0x000A000A)
                  Choose(dialog, IDOK);
                  // Choosing OK runs through the question before it returns, so by now the dialog
                  // has either closed or stayed.
                  stillOpen = ChooserDialog() == dialog;
                  Choose(dialog, IDCANCEL);
              }),
              0);
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(boxes_.size(), 1u);
    boxes_.clear();
}

TEST_F(ColorChooserTest, ApplyToAllReachesEveryOpenListAndEveryKind) {
    HWND book = NewList(10010), hotlist = NewList(10013);
    Fill(book);
    // Two kinds have an open window; for the others the lookup gives an empty handle, and they
    // must be passed over.
    lists_.byWindowKind[0] = book;
    lists_.byWindowKind[6] = hotlist;
    lists_.calendarView = 33149;
    EXPECT_EQ(Run(book, 1, [](HWND dialog) {
                  Role(dialog, 1);
                  SetRgb(dialog, 0, 0, 200);
                  Choose(dialog, IDOK);
              }),
              1);
    // The colour was chosen for the address book list and must reach the hotlist too, although
    // that list was never filled.
    EXPECT_EQ(lists_.numbers[hotlist.widget()][kPropertySelectedBackground], static_cast<std::intptr_t>(RGB(0, 0, 200)));
    // Most of these kinds have no open list; their colours are stored so that they apply when one
    // is opened.
    for (const char* subKey : {"Address Book List", "Hotlist List", "Journal List", "Calendar List 1", "Calendar List 4",
                               "Opportunities List", "E-mail List", "Related Entries List"})
        EXPECT_NE(Stored(subKey, "Colors"), "<none>") << subKey;
    EXPECT_EQ(lists_.calendarRepaints, 1);
}

// Colours for a list that closed while the dialog was up must not go to the Calendar.
TEST_F(ColorChooserTest, AListClosedMeanwhileTakesNothing) {
    HWND notes = NewList(10052);
    Fill(notes);
    EXPECT_EQ(Run(notes, 0, [this, notes](HWND dialog) {
                  // Deleted while the dialog is up, and taken off the vector so that TearDown does
                  // not delete it again.
                  delete notes.widget();
                  windows_.pop_back();
                  Choose(dialog, IDOK);
              }),
              0);
    // An empty handle can stand for the calendar, so a dead list must not be taken for one:
    // nothing is set and nothing stored.
    EXPECT_TRUE(lists_.calendar.empty());
    EXPECT_EQ(Stored("Calendar List 3", "Colors"), "<none>");
}

// Global because a window procedure is a plain function and cannot capture a test's variables.
std::vector<std::pair<WPARAM, LPARAM>> g_helpCommands;

LRESULT HelpTargetProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) g_helpCommands.emplace_back(wParam, lParam);
    return DefWindowProc(window, message, wParam, lParam);
}

TEST_F(ColorChooserTest, F1AsksForTheDialogsHelpWhileItIsOpen) {
    WNDCLASS wc;
    wc.lpszClassName = "ColorHelpTarget";
    wc.lpfnWndProc = &HelpTargetProc;
    RegisterClass(wc);
    // A real window of its own class, so that help commands go through HelpTargetProc.
    HWND target = CreateWindowEx(0, "ColorHelpTarget", "", 0, 0, 0, 10, 10, HWND());
    SetHelpTarget(target, 0xE146);
    g_helpCommands.clear();
    std::uint16_t during = 0;
    Run(NewList(10053), 0, [&](HWND dialog) {
        during = TopHelpContext();
        // The key goes to the focused control, as a real key press would, or to the dialog itself
        // if nothing has the focus.
        QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : dialog.widget();
        QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
        QApplication::sendEvent(focus, &f1);
        // A few rounds of event handling let a posted help command arrive before the dialog is
        // closed.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        Choose(dialog, IDCANCEL);
    });
    EXPECT_EQ(during, kColorChooserHelpContext);
    // The dialog's context is in force only while it is open; leaving it on top would give later
    // F1 presses the wrong topic.
    EXPECT_EQ(TopHelpContext(), 0);
    EXPECT_EQ(g_helpCommands, (std::vector<std::pair<WPARAM, LPARAM>>{{0xE146, kColorChooserHelpContext}}));
    // Cleared before the window is deleted, since the setting outlives this test.
    SetHelpTarget(HWND(), 0);
    delete target.widget();
}

// The sample is 200 by 22. Of these points only (150, 10), inside the right half and away from the
// edges, is not text. The lower margin is wide: y = 14 is still 8 above the bottom and already
// counts as text.
TEST(ColorSamples, ClickNearTheEdgesOrOnTheLeftEditsTheText) {
    struct {
        int x, y;
        bool text;
    } cases[] = {{2, 10, true}, {150, 2, true}, {50, 10, true}, {150, 10, false}, {195, 10, true}, {150, 14, true}};
    for (const auto& c : cases) EXPECT_EQ(SampleClickIsText(c.x, c.y, 200, 22), c.text) << c.x << "," << c.y;
}

}  // namespace
