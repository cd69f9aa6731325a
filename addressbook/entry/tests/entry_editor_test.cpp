/*
 * Works the entry editor's pages as a user would and compares EntryBuffer, the stored records and
 * the message boxes with what is expected. The usual order is to insert an entry, read it into the
 * global EntryBuffer, run the editor and then look, because the editor works on that buffer. The
 * owner rules and the grouping of field values are tested without a window. Controls are addressed
 * by number: on the user-defined fields page, row r has its label at 203 + 2r and its edit at 204
 * + 2r, for r from 0 to 9.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QAbstractButton>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTimer>
#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "addressbook/entry/entry_address_page.h"
#include "addressbook/entry/entry_alternate_addresses.h"
#include "addressbook/entry/entry_editor.h"
#include "addressbook/entry/tests/entry_editor_fixture.h"
#include "core/fields/number_text.h"
#include "core/message_file_writer.h"
#include "data/field_definitions.h"
#include "data/record_calls.h"
#include "framework/framework_seams.h"
#include "platform/ui/dialog_builder.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/window_messages.h"

namespace list_test {
namespace {

// ---- Owner rules ------------------------------------------------------------------

struct OwnerCase {
    const char* name;
    bool adding;
    bool globalEdit;
    char kind;
    bool lastNameEmpty;
    const char* oldOwner;
    // Also the base for privateChanged, which the test expects only when the new flag differs from
    // this one.
    int oldPrivate;
    bool publicChoice;
    bool currentUserChoice;
    // Empty when the text chosen as owner is no group the user belongs to.
    const char* memberGroup;
    bool ownerChoiceInUse;
    bool hasId;
    // When false, the three fields below are not compared.
    bool change;
    const char* owner;
    int privateFlag;
    // Number of the text the user must confirm, 0 for no question. In the fixture's texts 34602 is
    // "security changed" and 34603 is "ownership changed".
    int confirm;
};

// The first two cases differ only in the old private flag: a public entry of OTHER can be taken
// over and made private, a private one is left alone. In the group name the escape \xE2 ends
// before the S because S is no hex digit; a name beginning with A to F would need a split literal.
const OwnerCase kOwnerCases[] = {
    {"public entry of another user made private for me", false, false, '2', false, "OTHER", 0, false, true, "",
     false, true, true, "MASTER", 1, 34602},
    {"private entry of another user keeps its owner", false, false, '2', false, "OTHER", 1, false, true, "", false,
     true, false, "", 0, 0},
    {"private entry of another user stays private when made public", false, false, '2', false, "OTHER", 1, true,
     false, "", false, true, false, "", 0, 0},
    {"public entry of another user is not taken by the public choice", false, false, '1', false, "OTHER", 0, true,
     false, "", false, true, false, "", 0, 0},
    {"contact without a last name keeps its owner", false, false, '3', true, "MASTER", 0, false, true, "", false,
     true, false, "", 0, 0},
    {"new entry made public needs no question", true, false, '2', false, "MASTER", 0, true, false, "", false, true,
     true, "MASTER", 0, 0},
    {"own public entry left public is no change", false, false, '1', false, "MASTER", 0, true, false, "", false,
     true, false, "", 0, 0},
    {"own private entry made public asks", false, false, '1', false, "MASTER", 1, true, false, "", false, true, true,
     "MASTER", 0, 34602},
    {"a contact's owner changes without a question", false, false, '3', false, "MASTER", 1, true, false, "", false,
     true, true, "MASTER", 0, 0},
    {"a group the user belongs to becomes the owner", false, false, '2', false, "MASTER", 0, false, false,
     "\xE2SALES  00", false, true, true, "\xE2SALES  00", 1, 34602},
    {"a text that names none of the user's groups changes nothing", false, false, '2', false, "MASTER", 0, false,
     false, "", false, true, false, "", 0, 0},
    {"global edit with an owner chosen warns about contacts", true, true, '2', false, "", 0, true, false, "", true,
     false, true, "MASTER", 0, 34603},
};

class OwnerRuleTest : public ::testing::TestWithParam<OwnerCase> {};

TEST_P(OwnerRuleTest, DecidesTheChange)
{
    const OwnerCase& c = GetParam();
    OwnerRuleInput in;
    in.adding = c.adding;
    in.globalEdit = c.globalEdit;
    in.kind = c.kind;
    in.lastNameEmpty = c.lastNameEmpty;
    in.oldOwner = c.oldOwner;
    in.oldPrivate = c.oldPrivate;
    // The same user in each case, so an old owner of "OTHER" is somebody else and "MASTER" is the
    // user's own entry.
    in.currentUser = "MASTER";
    in.publicChoice = c.publicChoice;
    in.currentUserChoice = c.currentUserChoice;
    in.memberGroup = c.memberGroup;
    in.ownerChoiceInUse = c.ownerChoiceInUse;
    in.hasEntryId = c.hasId;
    const OwnerDecision d = DecideOwnerChange(in);
    EXPECT_EQ(d.change, c.change) << c.name;
    // A decision not to change anything gives no meaning to the owner, flag and question, so they
    // are not looked at.
    if (!c.change) return;
    EXPECT_EQ(d.owner, c.owner) << c.name;
    EXPECT_EQ(d.privateFlag, c.privateFlag) << c.name;
    EXPECT_EQ(d.confirmText, c.confirm) << c.name;
    // Going from 1 to 0 or from 0 to 1 counts as changed; a new public entry stays 0 and does not.
    EXPECT_EQ(d.privateChanged, c.privateFlag != c.oldPrivate) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, OwnerRuleTest, ::testing::ValuesIn(kOwnerCases));

// ---- Adding through the editor ------------------------------------------------------

struct AddCase {
    const char* name;
    // In the cases, 0 leaves the kind to the names, 1 asks for an individual, 2 for a company and
    // 3 for a company contact.
    int requestedType;
    const char* lastName;
    const char* company;
    int typeChoice;  // dialog 125: 0 not expected, 102 contact, 103 individual
    // A refused OK leaves the editor open and RunEditor then cancels it, so the result is 0.
    int result;
    const char* kind;  // two bytes
    const char* storedLast;
    const char* storedCompany;
    // Null when the entry is accepted. Otherwise it is the text of the last box, and the expected
    // kind and names are null and must not be read.
    const char* refusal;
};

// The kind is written with its second byte, as "2\0", because both bytes are compared. With only a
// company typed, that text moves to Last_Name and Company ends empty; a contact or an individual
// keeps both names where they were typed.
const AddCase kAddCases[] = {
    {"last name only makes an individual", 0, "Smith", "", 0, 1, "2\0", "Smith", "", nullptr},
    {"company only makes a company named by it", 0, "", "Acme Ltd", 0, 1, "1\0", "Acme Ltd", "", nullptr},
    {"both names, first choice: a contact that keeps the company", 0, "Smith", "Acme Ltd", 102, 1, "31", "Smith",
     "Acme Ltd", nullptr},
    {"both names, second choice: an individual", 0, "Smith", "Acme Ltd", 103, 1, "2\0", "Smith", "Acme Ltd",
     nullptr},
    {"requested company contact needs both names", 3, "Smith", "", 0, 0, nullptr, nullptr, nullptr, "need both"},
    {"requested company contact", 3, "Smith", "Acme Ltd", 0, 1, "31", "Smith", "Acme Ltd", nullptr},
    {"requested individual needs a last name", 1, "", "Acme Ltd", 0, 0, nullptr, nullptr, nullptr,
     "need last name"},
    {"requested company needs a company", 2, "Smith", "", 0, 0, nullptr, nullptr, nullptr, "need company"},
    {"no names at all", 0, "", "", 0, 0, nullptr, nullptr, nullptr, "no name"},
};

class AddEntryTest : public EditorTest, public ::testing::WithParamInterface<AddCase> {};

// Types the two names, presses OK and follows the case to either a refusal or the record built in
// EntryBuffer.
TEST_P(AddEntryTest, SettlesTheKindFromTheNames)
{
    const AddCase& c = GetParam();
    PrepareNewEntryBuffer("NEW0000000001");
    bool typeAsked = false;
    const int result = RunEditor(
        [&] {
            SetDlgItemText(Page(kAddressPage), 109, c.lastName);
            SetDlgItemText(Page(kAddressPage), 116, c.company);
            // Queued before OK is pressed, because OK opens the choice as a modal dialog and does
            // not return until it has been answered.
            if (c.typeChoice)
                AnswerNextDialog([&](HWND dialog) {
                    typeAsked = true;
                    // Both buttons are set, so the choice does not depend on which one the dialog
                    // checks at the start.
                    CheckDlgButton(dialog, 102, c.typeChoice == 102);
                    CheckDlgButton(dialog, 103, c.typeChoice == 103);
                    Press(dialog, IDOK);
                });
            Press(CurrentEntryEditor(), IDOK);
        },
        1, c.requestedType);
    EXPECT_EQ(result, c.result) << c.name;
    EXPECT_EQ(typeAsked, c.typeChoice != 0) << c.name;
    if (c.refusal) {
        ASSERT_FALSE(boxes_.empty()) << c.name;
        EXPECT_EQ(boxes_.back().text, c.refusal) << c.name;
        // Must leave here: the comparison below would build a string from a null kind.
        return;
    }
    // The length of 2 keeps the null byte in the string. Built without it, "2\0" would shrink to
    // one character.
    EXPECT_EQ(std::string(EntryBuffer.RecType, 2), std::string(c.kind, 2)) << c.name;
    EXPECT_STREQ(EntryBuffer.Last_Name, c.storedLast) << c.name;
    EXPECT_STREQ(EntryBuffer.Company, c.storedCompany) << c.name;
    EXPECT_STREQ(EntryBuffer.key.IDentification, "NEW0000000001") << c.name;
    // Bit 0x40 stands for the company and 0x8 for the last name. With both names typed only the
    // company's bit is checked.
    EXPECT_TRUE(EntryBuffer.changedFieldMask & (c.company[0] ? 0x40u : 0x8u)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, AddEntryTest, ::testing::ValuesIn(kAddCases));

// Passing a parent makes the editor add a contact to that entry. No company is typed and still no
// box may appear, unlike a requested company contact without a parent.
TEST_F(EditorTest, ContactAddedToAnEntryNeedsOnlyItsNames)
{
    const EntryRecord parent = NewEntry("PARENT1", 0, "1", "Acme Ltd");
    ASSERT_EQ(Insert(parent), 0);
    InitEntryRecord(&EntryBuffer);
    std::memcpy(EntryBuffer.RecType, "31", 2);
    // Contact 1 under the parent's id exists only in the buffer; the test does not store it.
    EntryBuffer.key = MakeEntryKey("PARENT1", 1);
    std::string caption;
    bool idLocked = false;
    const int result = RunEditor(
        [&] {
            caption = GetWindowText(CurrentEntryEditor());
            // A contact shares its parent's id, so the id must not be editable.
            idLocked = !IsWindowEnabled(GetDlgItem(Page(kAddressPage), 147));
            SetDlgItemText(Page(kAddressPage), 109, "Jones");
            Press(CurrentEntryEditor(), IDOK);
        },
        1, 0, nullptr, &parent);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(caption, "New Contact of Acme Ltd");
    EXPECT_TRUE(idLocked);
    EXPECT_STREQ(EntryBuffer.Last_Name, "Jones");
    EXPECT_EQ(std::string(EntryBuffer.RecType, 2), "31");
    EXPECT_TRUE(boxes_.empty());
}

// The id check looks at stored entries, so the first entry is inserted and not just prepared in
// the buffer. OK is refused and the editor is cancelled afterwards.
TEST_F(EditorTest, NewEntryIdThatIsTakenIsRefused)
{
    ASSERT_EQ(Insert(NewEntry("TAKEN", 0, "2", "Jones")), 0);
    PrepareNewEntryBuffer("TAKEN");
    const int result = RunEditor(
        [&] {
            SetDlgItemText(Page(kAddressPage), 109, "Smith");
            Press(CurrentEntryEditor(), IDOK);
        },
        1, 0);
    EXPECT_EQ(result, 0);
    ASSERT_FALSE(boxes_.empty());
    EXPECT_EQ(boxes_.back().text, "id taken");
    // Never saved: the id is cleared so that the caller stores nothing.
    EXPECT_EQ(EntryBuffer.key.IDentification[0], 0);
}

// Cancelling a new entry left alternate addresses stored under an id that was typed
// rather than generated.
TEST_F(EditorTest, CancelRemovesEveryRecordMadeUnderTheNewId)
{
    // The first round keeps the id given in the buffer, the second starts with an empty one and
    // types its own.
    for (const char* typed : {"", "TYPED0001"}) {
        SCOPED_TRACE(typed);
        PrepareNewEntryBuffer(typed[0] ? "" : "GEN0000000001");
        const std::string id = typed[0] ? typed : "GEN0000000001";
        const int result = RunEditor(
            [&] {
                if (typed[0]) SetDlgItemText(Page(kAddressPage), kEntryIdControl, typed);
                SetDlgItemText(Page(kAddressPage), 109, "Smith");
                // ASSERT inside the callback leaves only the callback. RunEditor then cancels the
                // editor, so the test goes on and fails without hanging.
                ASSERT_TRUE(SelectEntryEditorPage(kAlternateAddressPage));
                AnswerNextDialog([](HWND dialog) {
                    SetDlgItemText(dialog, 103, "Holiday home");
                    Press(dialog, IDOK);
                });
                Press(Page(kAlternateAddressPage), 306);
                // The alternate address is stored as soon as its dialog is accepted, while the
                // entry itself is not saved yet. That is the one record Cancel has to remove.
                EXPECT_EQ(RecordsWithId(id.c_str()), 1);
                Press(CurrentEntryEditor(), IDCANCEL);
            },
            1, 0);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(RecordsWithId(id.c_str()), 0);
    }
}

// ---- Editing ----------------------------------------------------------------------

struct MaskCase {
    int control;
    const char* text;
    // The only bit that may be set after the edit, so a neighbouring field marked by mistake fails
    // the case too.
    uint32_t bit;
};
// The values typed differ from those NewEntry stores, since a field left equal would set no bit.
// Control 103 maps to bit 0x1, 105 to 0x2 and 109 to 0x8.
const MaskCase kMaskCases[] = {
    {103, "Dr", 0x1},          {105, "Anna", 0x2},           {109, "Miller", 0x8},   {116, "Globex", 0x40},
    {120, "1 Main St", 0x100}, {126, "Springfield", 0x800}, {130, "12345", 0x2000}, {132, "Canada", 0x4000},
    {136, "12", 0x10000},      {145, "99", 0x400000},
};

class EditMaskTest : public EditorTest, public ::testing::WithParamInterface<MaskCase> {};

TEST_P(EditMaskTest, ChangedFieldSetsItsBitOnly)
{
    const MaskCase& c = GetParam();
    ASSERT_EQ(Insert(NewEntry("EDIT1", 0, "2", "Smith")), 0);
    ASSERT_EQ(Read("EDIT1", 0, &EntryBuffer), 0);
    // The mask is part of the stored record, so it is cleared to see only what this run sets.
    EntryBuffer.changedFieldMask = 0;
    const int result = RunEditor(
        [&] {
            SetDlgItemText(Page(kAddressPage), c.control, c.text);
            Press(CurrentEntryEditor(), IDOK);
        },
        0, 0);
    EXPECT_EQ(result, 1);
    // 0x1FFFFFF keeps the low 25 bits; higher bits of the mask are not judged here.
    EXPECT_EQ(EntryBuffer.changedFieldMask & 0x1FFFFFF, c.bit);
}

INSTANTIATE_TEST_SUITE_P(Cases, EditMaskTest, ::testing::ValuesIn(kMaskCases));

TEST_F(EditorTest, EditingWithoutChangesReturnsZero)
{
    ASSERT_EQ(Insert(NewEntry("EDIT2", 0, "2", "Smith")), 0);
    ASSERT_EQ(Read("EDIT2", 0, &EntryBuffer), 0);
    EntryBuffer.changedFieldMask = 0;
    // OK with nothing changed returns the same 0 as Cancel, which tells the caller that there is
    // nothing to write.
    EXPECT_EQ(RunEditor([] { Press(CurrentEntryEditor(), IDOK); }, 0, 0), 0);
    EXPECT_EQ(FieldValue(EntryBuffer.changedFieldMask), 0u);
}

// Values of 60 to 79 characters were cut to 59 on the next save.
TEST_F(EditorTest, LongValuesKeepTheirStoredWidth)
{
    // The city, 75 characters, is stored and not touched in the editor. The third address line
    // gets 90 characters, more than it can hold.
    const std::string city(75, 'c'), typed(90, 't');
    EntryRecord e = NewEntry("LONG1", 0, "2", "Smith");
    CopyTextField(e.city, sizeof e.city, city.c_str());
    ASSERT_EQ(Insert(e), 0);
    ASSERT_EQ(Read("LONG1", 0, &EntryBuffer), 0);
    EntryBuffer.changedFieldMask = 0;
    EXPECT_EQ(RunEditor(
                  [&] {
                      SetDlgItemText(Page(kAddressPage), 122, typed);
                      Press(CurrentEntryEditor(), IDOK);
                  },
                  0, 0),
              1);
    EXPECT_EQ(std::string(EntryBuffer.city), city);
    // The field has room for 79 characters and a terminating null, so 11 of the 90 are dropped.
    EXPECT_EQ(std::string(EntryBuffer.address3), typed.substr(0, 79));
    // Only the bit of the typed line is set: showing the long city and reading it back must not
    // count as a change.
    EXPECT_EQ(EntryBuffer.changedFieldMask & 0x1FFFFFF, 0x200u);
}

// The name check also applies to a stored entry. The refused OK leaves the editor open, and
// RunEditor closes it.
TEST_F(EditorTest, ExistingEntryWithoutNameIsRefused)
{
    ASSERT_EQ(Insert(NewEntry("EDIT3", 0, "2", "Smith")), 0);
    ASSERT_EQ(Read("EDIT3", 0, &EntryBuffer), 0);
    RunEditor(
        [&] {
            SetDlgItemText(Page(kAddressPage), 109, "");
            Press(CurrentEntryEditor(), IDOK);
        },
        0, 0);
    ASSERT_FALSE(boxes_.empty());
    EXPECT_EQ(boxes_.back().text, "no name");
}

struct PageRightCase {
    const char* name;
    int word;
    // Bits taken out of the rights word given by `word`; the others stay granted, so the page can
    // be disabled for no other reason.
    unsigned cleared;
    int page;
};
const PageRightCase kPageRightCases[] = {
    {"alternate addresses need the view right", 4, 0x1, kAlternateAddressPage},
    {"user-defined fields need their view right", 1, 0x1, kFieldValuesPage},
};

class PageRightTest : public EditorTest, public ::testing::WithParamInterface<PageRightCase> {};

TEST_P(PageRightTest, PageIsDisabledWithoutTheRight)
{
    const PageRightCase& c = GetParam();
    ASSERT_EQ(Insert(NewEntry("RIGHT1", 0, "2", "Smith")), 0);
    ASSERT_EQ(Read("RIGHT1", 0, &EntryBuffer), 0);
    // Both start with the opposite of what is expected, so a callback that did not run would fail
    // the test.
    bool before = false, after = true;
    RunEditor([&] { before = IsEntryEditorPageEnabled(c.page); }, 0, 0);
    // The second run opens a new editor, which asks for the rights again.
    rights[c.word] &= ~c.cleared;
    RunEditor([&] { after = IsEntryEditorPageEnabled(c.page); }, 0, 0);
    EXPECT_TRUE(before) << c.name;
    EXPECT_FALSE(after) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, PageRightTest, ::testing::ValuesIn(kPageRightCases));

// For a stored entry the expected caption comes from FormatEntryName, so the test follows changes
// of the name format. For a new one it is the fixture's text for the requested kind.
TEST_F(EditorTest, CaptionNamesWhatIsEdited)
{
    ASSERT_EQ(Insert(NewEntry("CAP1", 0, "2", "Smith")), 0);
    ASSERT_EQ(Read("CAP1", 0, &EntryBuffer), 0);
    std::string caption;
    char name[325] = {};
    FormatEntryName(&EntryBuffer, name, 0);
    RunEditor([&] { caption = GetWindowText(CurrentEntryEditor()); }, 0, 0);
    EXPECT_EQ(caption, name);
    PrepareNewEntryBuffer("CAP2");
    RunEditor([&] { caption = GetWindowText(CurrentEntryEditor()); }, 1, kRequestIndividual);
    EXPECT_EQ(caption, "New Individual");
}

// ---- User-defined fields page -------------------------------------------------------

class FieldValuesPageTest : public EditorTest {
 protected:
    // Adds text fields until `rows` fields apply to an individual.
    void DefineFields(int rows)
    {
        // Loading for an id that has no values still yields one item for each field that applies,
        // so the size tells how many are defined.
        EditorFieldValues values;
        ASSERT_EQ(LoadEntryFieldValues("NOVALUES", 0, kAppliesIndividual, false, true, &values), 0);
        // Adds only the difference, because earlier calls or the fixture folder may have defined
        // some fields. It can't reduce them, so `rows` must not be below the present number.
        for (int n = static_cast<int>(values.size()); n < rows; ++n)
            ASSERT_NE(AddFieldDefinition(0x0328, ("Extra " + std::to_string(n)).c_str(), 0), 0);
        ASSERT_EQ(LoadEntryFieldValues("NOVALUES", 0, kAppliesIndividual, false, true, &values), 0);
        ASSERT_EQ(static_cast<int>(values.size()), rows);
    }
};

TEST_F(FieldValuesPageTest, ScrollBarShowsFromElevenRows)
{
    // The order matters: the definitions of the first round remain, and the second adds just the
    // eleventh.
    for (int rows : {10, 11}) {
        SCOPED_TRACE(rows);
        DefineFields(rows);
        ASSERT_EQ(Insert(NewEntry(("UDF" + std::to_string(rows)).c_str(), 0, "2", "Smith")), 0);
        ASSERT_EQ(Read(("UDF" + std::to_string(rows)).c_str(), 0, &EntryBuffer), 0);
        bool visible = false, lastRowShown = false;
        std::string firstLabelAfterScroll;
        RunEditor(
            [&] {
                ASSERT_TRUE(SelectEntryEditorPage(kFieldValuesPage));
                const HWND page = Page(kFieldValuesPage);
                visible = GetDlgItem(page, 223).widget()->isVisible();
                // Control 222 is 204 + 2 * 9, the edit of the tenth and last row on the page. It
                // must be visible with and without the scroll bar.
                lastRowShown = GetDlgItem(page, 222).widget()->isVisible();
                const std::string first = GetDlgItemText(page, 203);
                // One line down is sent in both rounds. With 10 rows there is nowhere to scroll
                // and the first label has to stay.
                SendMessage(page, WM_VSCROLL, SB_LINEDOWN, HandleToParam(GetDlgItem(page, 223)));
                // Keeps the new first label only when it differs from the one before; an empty
                // string therefore means that nothing moved.
                firstLabelAfterScroll = GetDlgItemText(page, 203) == first ? "" : GetDlgItemText(page, 203);
                Press(CurrentEntryEditor(), IDCANCEL);
            },
            0, 0);
        EXPECT_EQ(visible, rows == 11);
        EXPECT_TRUE(lastRowShown);
        EXPECT_EQ(!firstLabelAfterScroll.empty(), rows == 11);
    }
}

// Values beyond the bound keep the editor open with a box; the last value, the bound itself, is
// accepted and stored.
TEST_F(FieldValuesPageTest, NumberFieldKeepsWithinItsBound)
{
    const uint16_t field = AddFieldDefinition(0x0202, "Amount", 0);
    ASSERT_NE(field, 0);
    ASSERT_EQ(Insert(NewEntry("NUM1", 0, "2", "Smith")), 0);
    struct Case {
        const char* typed;
        bool accepted;
    };
    // The largest value is 9999999999999.99, so 10000000000000 is too big by one hundredth, and
    // the same holds on the negative side.
    const Case cases[] = {{"10000000000000", false}, {"-10000000000000", false}, {"9999999999999.99", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Read again for each value, since the editor works on the shared buffer and the round
        // before may have changed it.
        ASSERT_EQ(Read("NUM1", 0, &EntryBuffer), 0);
        boxes_.clear();
        bool stayed = false;
        RunEditor(
            [&] {
                ASSERT_TRUE(SelectEntryEditorPage(kFieldValuesPage));
                const HWND page = Page(kFieldValuesPage);
                // The row is found by its label because other fields may come before this one. The
                // page shows the field name with a colon added.
                for (int row = 0; row < 10; ++row)
                    if (GetDlgItemText(page, 203 + 2 * row) == "Amount:") SetDlgItemText(page, 204 + 2 * row, c.typed);
                Press(CurrentEntryEditor(), IDOK);
                // Taken before the callback returns, since RunEditor afterwards cancels an editor
                // that is still open.
                stayed = !EditorEnded();
            },
            0, 0);
        EXPECT_EQ(stayed, !c.accepted);
        EXPECT_EQ(boxes_.empty(), c.accepted);
    }
    EditorFieldValues values;
    // Loaded from the file after all rounds: one value, so the two refused ones were never stored.
    ASSERT_EQ(LoadEntryFieldValues("NUM1", 0, kAppliesIndividual, false, false, &values), 0);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_DOUBLE_EQ(values[0].number, 9999999999999.99);
}

// Clicks a button of a dialog made in code.
void Click(HWND dialog, int id)
{
    // A control that does not exist or is not a button is passed over without a word.
    if (auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(dialog, id).widget())) button->click();
}

// The row of a field in the page, -1 when it is not shown.
int RowOf(HWND page, const std::string& label)
{
    // Looks only at the ten rows on display, so a field scrolled out of sight also gives -1. The
    // label must include its colon.
    for (int row = 0; row < 10; ++row)
        if (GetDlgItemText(page, 203 + 2 * row) == label) return row;
    return -1;
}

TEST_F(FieldValuesPageTest, OnlyAnAnnualDateFieldStoresNoYear)
{
    // Regression: any attribute byte but 0 counted as annual, and saving the entry
    // dropped the year of every such date field, typed or only shown. A stored date
    // comes back in the form the check writes a typed one in (the long form), not
    // in the short one.
    struct Case {
        // The low byte is the attribute: 1 makes the date annual, while 0 and 0x0C keep the year.
        uint16_t format;
        int storedYear;
        // Expected both when the stored value is loaded and after a typed date was checked.
        const char* shown;
    };
    const Case cases[] = {{0x0100, 2015, "17 November 2015"}, {0x010C, 2015, "17 November 2015"},
                          {0x0101, 0, "17 November"}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const std::string id = "DATE" + std::to_string(++n);
        const std::string name = "Since " + std::to_string(n);
        // Each round has its own field and its own entry, so no value of an earlier format can be
        // taken for this one.
        const uint16_t field = AddFieldDefinition(c.format, name.c_str(), 0);
        ASSERT_NE(field, 0);
        ASSERT_EQ(Insert(NewEntry(id.c_str(), 0, "2", "Smith")), 0);
        ASSERT_EQ(Read(id.c_str(), 0, &EntryBuffer), 0);
        // Runs the editor on the entry with `work` given the page and the date's edit.
        const auto onDateRow = [&](const std::function<void(HWND page, int edit)>& work) {
            // Used twice in each round: the first run stores the date with OK, the second looks at
            // how it comes back.
            RunEditor(
                [&] {
                    ASSERT_TRUE(SelectEntryEditorPage(kFieldValuesPage));
                    const HWND page = Page(kFieldValuesPage);
                    const int row = RowOf(page, name + ":");
                    // The fields of earlier rounds are rows as well, so the right one is looked up
                    // by name.
                    ASSERT_GE(row, 0);
                    work(page, 204 + 2 * row);
                },
                0, 0);
        };
        onDateRow([](HWND page, int edit) {
            SetDlgItemText(page, edit, "17/11/2015");
            Press(CurrentEntryEditor(), IDOK);
        });
        EditorFieldValues values;
        ASSERT_EQ(LoadEntryFieldValues(id.c_str(), 0, kAppliesIndividual, false, false, &values), 0);
        bool found = false;
        // `found` catches the case where no value was stored at all, which the loop alone would
        // let pass.
        for (const EditorFieldValue& v : values)
            if (v.fieldNumber == field) {
                found = true;
                // Typed as 17/11/2015, the annual field keeps year 0 with month 11 and day 17; the
                // others keep 2015.
                EXPECT_EQ(v.date.year, c.storedYear);
                EXPECT_EQ(v.date.month, 11);
                EXPECT_EQ(v.date.day, 17);
            }
        EXPECT_TRUE(found);
        std::string shown, checked;
        // Reads the text as loaded, types the date again and has it checked, so both ways of
        // showing it can be compared.
        onDateRow([&](HWND page, int edit) {
            shown = GetDlgItemText(page, edit);
            SetDlgItemText(page, edit, "17/11/2015");
            Press(page, 201);  // New Field checks every row first
            checked = GetDlgItemText(page, edit);
            // Cancelled, so the second run leaves the stored value alone.
            Press(CurrentEntryEditor(), IDCANCEL);
        });
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(checked, c.shown);
    }
}

TEST_F(FieldValuesPageTest, TypingIntoATableRowOpensItsValues)
{
    ASSERT_EQ(Insert(NewEntry("TBL1", 0, "2", "Smith")), 0);
    ASSERT_EQ(Read("TBL1", 0, &EntryBuffer), 0);
    std::string before, shown, chosen;
    RunEditor(
        [&] {
            ASSERT_TRUE(SelectEntryEditorPage(kFieldValuesPage));
            const HWND page = Page(kFieldValuesPage);
            // The test does not define this field; it has to come with the fixture folder,
            // together with at least two values for the list.
            const int row = RowOf(page, "Region:");
            ASSERT_GE(row, 0);
            before = GetDlgItemText(page, 204 + 2 * row);
            AnswerNextDialog([&](HWND dialog) {
                // The list is found by its type, as this dialog is made in code and not from a
                // template.
                auto* list = dialog.widget()->findChild<QListWidget*>();
                if (!list) {
                    // The dialog has to be closed before the failure returns from the callback, or
                    // its modal loop would keep the test waiting.
                    Click(dialog, IDCANCEL);
                    FAIL() << "no value list";
                }
                list->item(1)->setCheckState(Qt::Checked);
                chosen = list->item(1)->text().toStdString();
                Click(dialog, IDOK);
            });
            // The typed character opens the value list. The call returns only once that dialog is
            // closed, so the text read next is the chosen one.
            SendMessage(GetDlgItem(page, 204 + 2 * row), WM_CHAR, 'n', 0);
            shown = GetDlgItemText(page, 204 + 2 * row);
            Press(CurrentEntryEditor(), IDOK);
        },
        0, 0);
    EXPECT_EQ(before, "");
    EXPECT_FALSE(chosen.empty());
    EXPECT_EQ(shown, chosen);
    EditorFieldValues values;
    ASSERT_EQ(LoadEntryFieldValues("TBL1", 0, kAppliesIndividual, false, false, &values), 0);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].text, chosen);
}

// Plays the dialog that defines a new field: it fills the definition and returns 1 for accepted.
// The field applies to individuals only, which the test later finds in the stored definition.
int DefineHobby(HWND, int, DefinitionRecord* definition)
{
    CopyTextField(definition->name, sizeof definition->name, "Hobby");
    definition->valueFormat = 0x0328;
    definition->appliesTo = kAppliesIndividual;
    return 1;
}

TEST_F(FieldValuesPageTest, NewFieldJoinsTheRowsWhenItApplies)
{
    ASSERT_EQ(Insert(NewEntry("NEWF1", 0, "2", "Smith")), 0);
    ASSERT_EQ(Read("NEWF1", 0, &EntryBuffer), 0);
    bool hidden = false, shown = false;
    RunEditor(
        [&] {
            ASSERT_TRUE(SelectEntryEditorPage(kFieldValuesPage));
            // With no runner set there is no dialog to open, and the New Field button is hidden.
            hidden = !GetDlgItem(Page(kFieldValuesPage), 201).widget()->isVisible();
            Press(CurrentEntryEditor(), IDCANCEL);
        },
        0, 0);
    // The runner is a global pointer, so it is put back to null below before other tests run.
    NewUserFieldRunner = &DefineHobby;
    ASSERT_EQ(Read("NEWF1", 0, &EntryBuffer), 0);
    RunEditor(
        [&] {
            ASSERT_TRUE(SelectEntryEditorPage(kFieldValuesPage));
            Press(Page(kFieldValuesPage), 201);
            // The row is looked for while the editor is still open: the new field has to join the
            // page at once.
            shown = RowOf(Page(kFieldValuesPage), "Hobby:") >= 0;
            Press(CurrentEntryEditor(), IDCANCEL);
        },
        0, 0);
    NewUserFieldRunner = nullptr;
    EXPECT_TRUE(hidden);
    EXPECT_TRUE(shown);
    // Regression: the new field was stored with the default usage (all entry
    // kinds) instead of the one chosen in the dialog.
    bool found = false;
    // Tries field numbers 1 to 99 and stops at the match, because DefinitionBuffer must still hold
    // that definition when its usage is compared below.
    for (uint16_t number = 1; number < 100 && !found; ++number) {
        char name[32] = {};
        found = ReadDefinitionName(number, 0, name) == 0 && std::string(name) == "Hobby";
    }
    ASSERT_TRUE(found);
    EXPECT_EQ(DefinitionBuffer.appliesTo, kAppliesIndividual);
}

// Cancel, Escape and the close box checked every built page after the editor had
// closed: "no name" and "bad date" boxes came up with nothing left to correct.
TEST_F(FieldValuesPageTest, LeavingWithoutOkChecksNoField)
{
    ASSERT_NE(AddFieldDefinition(0x0100, "Birthday", 0), 0);
    ASSERT_EQ(Insert(NewEntry("QUIT1", 0, "2", "Smith")), 0);
    const struct {
        const char* name;
        // A plain function pointer is enough, since the lambdas capture nothing and get the editor
        // as an argument.
        void (*leave)(HWND editor);
    } ways[] = {
        {"Cancel", [](HWND editor) { Press(editor, IDCANCEL); }},
        {"Escape",
         [](HWND editor) {
             QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(editor.widget(), &key);
         }},
        {"close box", [](HWND editor) { editor.widget()->close(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        ASSERT_EQ(Read("QUIT1", 0, &EntryBuffer), 0);
        boxes_.clear();
        bool ended = false;
        const int result = RunEditor(
            [&] {
                // Both pages are opened so that both are built; a page never shown would have no
                // fields to check.
                ASSERT_TRUE(SelectEntryEditorPage(kFieldValuesPage));
                ASSERT_TRUE(SelectEntryEditorPage(kAddressPage));
                const int row = RowOf(Page(kFieldValuesPage), "Birthday:");
                ASSERT_GE(row, 0);
                // The date and the empty last name would each raise a box if a check ran, so no
                // box at all means no check ran.
                SetDlgItemText(Page(kFieldValuesPage), 204 + 2 * row, "31/31/31");
                SetDlgItemText(Page(kAddressPage), 109, "");
                way.leave(CurrentEntryEditor());
                // Read inside the callback, before RunEditor would cancel an editor left open and
                // hide that the way out did not work.
                ended = EditorEnded();
            },
            0, 0);
        EXPECT_TRUE(ended);
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(boxes_.empty()) << ::testing::PrintToString(BoxTexts());
    }
}

// A text longer than its field was cut when saved, without a word: every edit field
// of the editor takes no more than its record keeps, so what is shown is stored.
TEST_F(FieldValuesPageTest, EveryEditFieldTakesNoMoreThanItsRecordKeeps)
{
    ASSERT_NE(AddFieldDefinition(0x03C8, "Long text", 0), 0);  // a text of 200 characters
    ASSERT_EQ(Insert(NewEntry("WIDE1", 0, "2", "Smith")), 0);
    ASSERT_EQ(Read("WIDE1", 0, &EntryBuffer), 0);
    // Puts 300 characters in, more than the widest field takes, and returns what the edit kept.
    // insert() obeys the edit's maximum length as typing does.
    const auto typeInto = [](HWND page, int control) {
        auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(page, control).widget());
        if (!edit) return std::string("<no edit>");
        edit->clear();
        edit->insert(QString(300, QLatin1Char('7')));
        return GetDlgItemText(page, control);
    };
    std::map<int, std::string> shown;
    std::string longTextShown;
    const int result = RunEditor(
        [&] {
            for (const AddressPageField& f : AddressPageFields()) {
                SCOPED_TRACE(f.control);
                shown[f.control] = typeInto(Page(kAddressPage), f.control);
                EXPECT_GT(shown[f.control].size(), 0u);
                // Strictly less than the width, which leaves room for the terminating null.
                EXPECT_LT(static_cast<int>(shown[f.control].size()), f.width);
            }
            ASSERT_TRUE(SelectEntryEditorPage(kFieldValuesPage));
            const int row = RowOf(Page(kFieldValuesPage), "Long text:");
            ASSERT_GE(row, 0);
            longTextShown = typeInto(Page(kFieldValuesPage), 204 + 2 * row);
            Press(CurrentEntryEditor(), IDOK);
        },
        0, 0);
    EXPECT_EQ(result, 1);
    for (const AddressPageField& f : AddressPageFields()) {
        // Phone numbers are stored in their formatted form.
        if (f.control == 135 || f.control == 138 || f.control == 141 || f.control == 144) continue;
        // The table gives each field's offset in the record. strnlen keeps the read inside the
        // field even if it were filled to the last byte.
        const char* stored = reinterpret_cast<const char*>(&EntryBuffer) + f.offset;
        EXPECT_EQ(std::string(stored, strnlen(stored, f.width)), shown[f.control]) << f.control;
    }
    EditorFieldValues values;
    ASSERT_EQ(LoadEntryFieldValues("WIDE1", 0, kAppliesIndividual, false, false, &values), 0);
    ASSERT_EQ(values.size(), 1u);
    // What the edit kept is also what was stored, so nothing was cut between the page and the
    // file.
    EXPECT_EQ(values[0].text, longTextShown);

    // The note of a global edit, a multi-line edit.
    InitEntryRecord(&EntryBuffer);
    std::memcpy(EntryBuffer.RecType, "2", 1);
    std::string noteShown;
    EditorFieldValues globalValues;
    // The last argument asks for a global edit, where the note is typed on a page of its own and
    // handed back in EntryEditorNoteText.
    RunEditor(
        [&] {
            ASSERT_TRUE(SelectEntryEditorPage(kNotePage));
            auto* note = qobject_cast<QPlainTextEdit*>(GetDlgItem(Page(kNotePage), 602).widget());
            ASSERT_NE(note, nullptr);
            // Inserts 100 characters too many; 4000 stay.
            note->insertPlainText(QString(4100, QLatin1Char('n')));
            // Lets queued events run first, so the text is read after any limit applied through
            // the event loop.
            QCoreApplication::processEvents();
            noteShown = GetDlgItemText(Page(kNotePage), 602);
            Press(CurrentEntryEditor(), IDOK);
        },
        1, 0, &globalValues, nullptr, 1);
    EXPECT_EQ(noteShown.size(), 4000u);
    EXPECT_EQ(EntryEditorNoteText, noteShown);
}

// Regression: the editor's values were written whatever the user's rights to the
// reserved field; its value is now left as stored without them, the others are
// written all the same.
TEST_F(EditorTest, AValueOfTheReservedFieldIsWrittenOnlyWithItsRights)
{
    // The reserved field needs its definition before a table value can be added to it.
    ASSERT_EQ(EnsureFieldDefinition59900(), 0);
    const uint16_t category = AddTableValueRecord(kCategoryFieldNumber, "Key account");
    ASSERT_NE(category, 0);
    const uint16_t note = AddFieldDefinition(0x03C8, "Remark", 0);
    ASSERT_NE(note, 0);
    ASSERT_EQ(Insert(NewEntry("RIGHTS1", 0, "2", "Smith")), 0);
    // One value of the reserved field and one of an ordinary field; the ordinary one has to be
    // written in both cases.
    EditorFieldValues values(2);
    values[0].fieldNumber = kCategoryFieldNumber;
    values[0].type = kTableValue;
    values[0].sequence = category;
    values[1].fieldNumber = note;
    values[1].text = "Call in May";
    // Marks both values as edited. The first call must leave this mark on the refused value, so
    // that the second call tries it again.
    for (EditorFieldValue& v : values) v.changed = 1;
    const auto storedCount = [] {
        EditorFieldValues stored;
        EXPECT_EQ(LoadEntryFieldValues("RIGHTS1", 0, kAppliesIndividual, false, false, &stored), 0);
        return stored.size();
    };

    // 0x1 is not enough to write the reserved field. The call reports access denied but still
    // stores the remark, hence a count of 1.
    SetReservedFieldRightsSource([]() -> unsigned { return 0x1; });
    int status = -1;
    EXPECT_EQ(WriteEntryFieldValues(&values, "RIGHTS1", 0, &status), 1);
    EXPECT_EQ(status, rm::kStatusAccessDenied);
    EXPECT_EQ(storedCount(), 1u);
    EXPECT_EQ(values[0].changed, 1) << "the refused value stays unsaved";

    // 0x4 is enough. The category joins the stored remark, which makes 2.
    SetReservedFieldRightsSource([]() -> unsigned { return 0x4; });
    EXPECT_EQ(WriteEntryFieldValues(&values, "RIGHTS1", 0, &status), 1);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(storedCount(), 2u);
    // The source is global, so it is cleared for the tests that follow.
    SetReservedFieldRightsSource(nullptr);
}

// Values of one field lie next to each other. The two of field 1 share a row, and fields 2 and 3
// add one each, which makes 3 rows from 4 values.
TEST(FieldValueRowsTest, TableValuesOfOneFieldFormOneRow)
{
    EditorFieldValues values;
    auto add = [&](uint16_t field, uint8_t type, uint16_t sequence, const char* text) {
        EditorFieldValue v;
        v.fieldNumber = field;
        v.type = type;
        v.sequence = sequence;
        v.name = "F" + std::to_string(field);
        v.text = text;
        values.push_back(v);
    };
    add(1, kTableValue, 2, "North");
    add(1, kTableValue, 3, "South");
    add(2, kTextValue, 0, "x");
    add(3, kTableValue, 0, "");
    EXPECT_EQ(CountFieldValueRows(values), 3);
    // Row 0 takes the values at index 0 and 1, so row 1 begins at index 2.
    EXPECT_EQ(FieldValueRowStart(values, 1), 2);
    EXPECT_EQ(JoinedTableValues(values, 0), "North,South");
    // A value whose state is 1 is left out of the joined text, although it is still in the list.
    values[1].state = 1;
    EXPECT_EQ(JoinedTableValues(values, 0), "North");
    EXPECT_DOUBLE_EQ(NumberFieldBound(2), 9999999999999.99);
}

// Fault guarded: a phone number that its format made longer than 21 characters
// lost its first digits on save, without a word.
TEST_F(EditorTest, APhoneNumberTooLongForItsFormatIsStoredAsTypedAndSaidSo)
{
    ASSERT_EQ(SelectPhoneMask(1), "(###) ###-####");
    // The mask fills from the right and extra digits go in front: 17 digits give 7 in front of the
    // 14 characters of "(890) 123-4567", which makes 21. With 18 digits it would be 22, one more
    // than fits, so the digits are stored as typed and a box says so.
    const struct {
        const char* typed;
        const char* stored;
        bool told;
    } cases[] = {
        {"5551234567", "(555) 123-4567", false},
        {"12345678901234567", "1234567(890) 123-4567", false},  // 21 characters just fit
        {"123456789012345678", "123456789012345678", true},
    };
    // Offset and width come from the page's own table, so the test reads the phone number exactly
    // where the editor writes it.
    const AddressPageField* phone = nullptr;
    for (const AddressPageField& f : AddressPageFields())
        if (f.control == 135) phone = &f;
    ASSERT_NE(phone, nullptr);
    ASSERT_EQ(Insert(NewEntry("PH1", 0, "2", "Smith")), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        boxes_.clear();
        ASSERT_EQ(Read("PH1", 0, &EntryBuffer), 0);
        RunEditor(
            [&] {
                SetDlgItemText(Page(kAddressPage), 135, c.typed);
                Press(CurrentEntryEditor(), IDOK);
            },
            0, 0);
        const char* stored = reinterpret_cast<const char*>(&EntryBuffer) + phone->offset;
        EXPECT_EQ(std::string(stored, strnlen(stored, phone->width)), c.stored);
        // Compares the whole list, so a second box or one about something else fails as well.
        EXPECT_EQ(BoxTexts(), c.told ? std::vector<std::string>{std::string("phone kept ") + c.typed}
                                     : std::vector<std::string>{});
    }
}

// ---- Alternate addresses -------------------------------------------------------------

TEST_F(EditorTest, DeletingTheMailingAddressClearsEveryReference)
{
    EntryRecord company = NewEntry("ALT1", 0, "1", "Acme");
    // The field holds the number of the mailing address as a signed 16-bit value, in which 60000
    // becomes -5536; hence the cast.
    company.listRowWord = static_cast<int16_t>(60000);
    company.contactMark = 60001;
    ASSERT_EQ(Insert(company), 0);
    EntryRecord alternate = NewEntry("ALT1", 60000, "41", "Warehouse");
    ASSERT_EQ(Insert(alternate), 0);
    // Contacts 1 and 2 use the same mailing address. Contact 3, added below, does not and must be
    // left untouched.
    for (uint16_t contact : {1, 2}) {
        EntryRecord c = NewEntry("ALT1", contact, "31", "Contact");
        c.listRowWord = static_cast<int16_t>(60000);
        ASSERT_EQ(Insert(c), 0);
    }
    EntryRecord other = NewEntry("ALT1", 3, "31", "Keeps");
    ASSERT_EQ(Insert(other), 0);
    ASSERT_EQ(Read("ALT1", 0, &EntryBuffer), 0);
    std::vector<std::string> listed;
    const int result = RunEditor(
        [&] {
            ASSERT_TRUE(SelectEntryEditorPage(kAlternateAddressPage));
            const HWND page = Page(kAlternateAddressPage);
            // The list starts with the main address at index 0, followed by the alternate ones, so
            // the selected index 1 is the warehouse.
            for (int i = 0; i < SendDlgItemMessage(page, 304, LB_GETCOUNT); ++i) {
                char text[128] = {};
                SendDlgItemMessage(page, 304, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
                listed.push_back(text);
            }
            EXPECT_EQ(SendDlgItemMessage(page, 304, LB_GETCURSEL), 1);  // the mailing address
            // Deleting also has to clear the references in the stored records of contacts 1 and 2,
            // which the editor has not loaded into EntryBuffer.
            Press(page, 308);
            Press(CurrentEntryEditor(), IDOK);
        },
        0, 0);
    EXPECT_EQ(listed, (std::vector<std::string>{"Main address", "Warehouse"}));
    // The entry's own record was written at once; the caller writes the edited one too.
    EXPECT_EQ(result, 1);
    EXPECT_EQ(EntryBuffer.listRowWord, 0);
    EXPECT_TRUE(EntryBuffer.changedFieldMask & kMaskMailingAddress);
    EntryRecord r;
    EXPECT_EQ(Read("ALT1", 60000, &r), rm::kStatusKeyNotFound);
    for (uint16_t contact : {0, 1, 2}) {
        ASSERT_EQ(Read("ALT1", contact, &r), 0);
        EXPECT_EQ(r.listRowWord, 0) << contact;
        EXPECT_TRUE(r.changedFieldMask & kMaskMailingAddress) << contact;
    }
    ASSERT_EQ(Read("ALT1", 3, &r), 0);
    // The mask bit is still clear, which shows that the change was not written to a contact that
    // had no reference.
    EXPECT_FALSE(r.changedFieldMask & kMaskMailingAddress);
}

// Fault guarded: the page's buttons, pressed by a macro however greyed, added,
// changed or deleted alternate addresses without the rights word's bit.
TEST_F(EditorTest, EachAlternateAddressOperationNeedsItsRight)
{
    struct Case {
        const char* name;
        unsigned missing;
        int button;  // 0: only the page is shown
        const char* refusal;
    };
    const Case cases[] = {
        {"seeing", kAlternateRightView, 0, nullptr},
        {"adding", kAlternateRightCreate, 306, "no alternate create"},
        {"changing", kAlternateRightChange, 307, "no alternate change"},
        {"deleting", kAlternateRightDelete, 308, "no alternate delete"},
    };
    ASSERT_EQ(Insert(NewEntry("ALT3", 0, "2", "Smith")), 0);
    ASSERT_EQ(Insert(NewEntry("ALT3", 60000, "42", "Office")), 0);
    // Outside the loop: an answer left waiting may run after its case.
    bool dialogOpened = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Takes away one right at a time and grants the rest, so each refusal can be tied to a
        // single bit.
        rights[4] = 0xFFFF & ~c.missing;
        boxes_.clear();
        ASSERT_EQ(Read("ALT3", 0, &EntryBuffer), 0);
        dialogOpened = false;
        LRESULT listed = -1;
        RunEditor(
            [&] {
                SelectEntryEditorPage(kAlternateAddressPage);
                const HWND page = Page(kAlternateAddressPage);
                listed = SendDlgItemMessage(page, 304, LB_GETCOUNT);
                // In the first case nothing is pressed; RunEditor then cancels the editor.
                if (!c.button) return;
                // Selects "Office", so that changing and deleting have an address to work on and
                // can be refused only for the right.
                SendDlgItemMessage(page, 304, LB_SETCURSEL, 1);
                // Ready in case a dialog opens after all: it would be answered and recorded, where
                // otherwise the test would hang in it.
                AnswerNextDialog([&](HWND dialog) {
                    dialogOpened = true;
                    SetDlgItemText(dialog, 103, "Studio");
                    Press(dialog, IDOK);
                });
                Press(page, c.button);
                Press(CurrentEntryEditor(), IDOK);
            },
            0, 0);
        // The 2 are the main address and "Office".
        EXPECT_EQ(listed, c.button ? 2 : 0) << "the addresses show only with the right to see them";
        EXPECT_FALSE(dialogOpened);
        EntryRecord r;
        ASSERT_EQ(Read("ALT3", 60000, &r), 0);
        EXPECT_STREQ(r.Last_Name, "Office");
        // 60001 is the number an added address would have taken, so its absence shows that none
        // was stored.
        EXPECT_EQ(Read("ALT3", 60001, &r), rm::kStatusKeyNotFound);
        if (c.refusal) {
            ASSERT_FALSE(boxes_.empty());
            EXPECT_EQ(boxes_.back().text, c.refusal);
        }
    }
    rights[4] = 0xFFFF;
}

// With 60000 and 60001 in use, the new address must get 60002.
TEST_F(EditorTest, NewAlternateAddressTakesTheNextFreeNumber)
{
    ASSERT_EQ(Insert(NewEntry("ALT2", 0, "2", "Smith")), 0);
    ASSERT_EQ(Insert(NewEntry("ALT2", 60000, "42", "Office")), 0);
    ASSERT_EQ(Insert(NewEntry("ALT2", 60001, "42", "Cabin")), 0);
    ASSERT_EQ(Read("ALT2", 0, &EntryBuffer), 0);
    int mailing = -1;
    RunEditor(
        [&] {
            ASSERT_TRUE(SelectEntryEditorPage(kAlternateAddressPage));
            const HWND page = Page(kAlternateAddressPage);
            AnswerNextDialog([](HWND dialog) {
                SetDlgItemText(dialog, 103, "Studio");
                Press(dialog, IDOK);
            });
            Press(page, 306);
            // Nothing is selected in between, so the button has to act on the address just added.
            Press(page, 305);  // the new address becomes the mailing address
            Press(CurrentEntryEditor(), IDOK);
        },
        0, 0);
    EntryRecord r;
    ASSERT_EQ(Read("ALT2", 60002, &r), 0);
    EXPECT_STREQ(r.Last_Name, "Studio");
    EXPECT_EQ(r.RecType[0], '4');
    // The test stores nothing after the editor returns, so what is read here was written by the
    // page itself.
    ASSERT_EQ(Read("ALT2", 0, &r), 0);
    // Turns the signed value back into the number: -5534 is 60002 again.
    mailing = static_cast<uint16_t>(r.listRowWord);
    EXPECT_EQ(mailing, 60002);
    EXPECT_EQ(r.contactMark, 60002);
}

}  // namespace
}  // namespace list_test
