/*
 * Column set-ups are written to their stored form, parsed back, damaged, saved, loaded and applied
 * here, with the list window and state checked after each step. One four-column set-up from
 * LayoutSetup feeds nearly all of it: the parse tests change its bytes or descriptors, and SetUp
 * stores it in the resource module as the default layout. Tests that need a saved set-up first
 * call LoadColumnSetupForList, which leaves one behind for the user, and then get its number from
 * UserNumber. The window, CurrentListState and the data files are shared by the helpers, so the
 * order of load, change, save and apply matters in every such test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "addressbook/list/column_setup.h"
#include "addressbook/list/entry_refresh.h"
#include "addressbook/list/tests/list_folder_fixture.h"
#include "data/field_definitions.h"
#include "data/record_calls.h"
#include "data/saved_lists.h"
#include "data/user_file_record.h"
#include "platform/ui/message_box.h"

namespace list_test {
namespace {

// Used twice in SetUp, as the text under kTextAddressBookLayout and as the name of the layout
// resource; the two must stay equal for the text to lead to the resource.
constexpr const char* kSetupLayoutName = "AbColumns";
// The damaged set-up test expects this name inside the message, so it has to be the name the
// set-up is saved under.
constexpr const char* kSetupName = "Address Book Columns";

// ASSERT macros need a void function, so an unknown id is only recorded by EXPECT_TRUE, with the
// id in the message, and the caller carries on with the descriptor.
ColumnDescriptor Field(int id, double width, const char* heading)
{
    ColumnDescriptor d;
    EXPECT_TRUE(DescriptorForFieldId(id, &d.head)) << id;
    d.head.width = width;
    d.heading = heading;
    return d;
}

// Name; city; a combined column of phone, state and the region table field; the
// "Customer Since" date field.
ColumnSetupBody LayoutSetup(const FixtureCounts& counts)
{
    // Later tests rely on the order and widths given here: index 1 is City with width 15, index 2
    // the combined column, index 3 the date column.
    ColumnSetupBody body;
    body.linesPerRow = 2;
    body.columns.push_back({Field(324, 25, "Name"), {}});
    body.columns.push_back({Field(310, 15, "City"), {}});
    SetupColumn combined;
    combined.column.head.source = kSourceCombined;
    // Equals the number of sub-fields pushed below. Adding a sub-field means changing this too,
    // along with the tests that expect a count of 3.
    combined.column.head.length = 3;
    combined.column.head.width = 20;
    combined.column.heading = "Reach";
    combined.subFields = {Field(314, 20, "Phone"), Field(311, 20, "State")};
    ColumnDescriptor region;
    // No width is set for this sub-field afterwards, so it keeps whatever DescriptorForUserField
    // gives it.
    region.head = DescriptorForUserField(counts.tableField, 0x0000);
    region.heading = "Region";
    combined.subFields.push_back(region);
    body.columns.push_back(combined);
    ColumnDescriptor since;
    // Type 0x010C is the one that the descriptor test further down expects to give flags 0x200.
    since.head = DescriptorForUserField(counts.dateField, 0x010C);
    since.head.width = 12;
    since.heading = "Since";
    body.columns.push_back({since, {}});
    return body;
}

std::vector<uint8_t> BodyBytes(const ColumnSetupBody& body)
{
    // The buffer has the full record size and starts as zeros, so bytes that the writer leaves
    // alone have a known value.
    std::vector<uint8_t> bytes(kSavedDefinitionRecordSize, 0);
    EXPECT_TRUE(WriteColumnSetupBody(body, bytes.data(), bytes.size()));
    return bytes;
}

std::vector<uint8_t> LayoutBody(const FixtureCounts& counts) { return BodyBytes(LayoutSetup(counts)); }

class ColumnSetupTest : public ListFolderTest {
 protected:
    // Replaces the fixture's string and resource modules before any test body runs. The text store
    // is closed first and opened again only after both files are written, so the tests read the
    // new contents.
    void SetUp() override
    {
        ListFolderTest::SetUp();
        // A fatal assertion in a called function returns only from that function, so the failure
        // has to be asked for here and after WriteProgramStrings.
        if (HasFatalFailure()) return;
        // The program's modules again, with the column layout and its texts.
        CloseTextStore();
        WriteProgramStrings([](ResourceModuleWriter& strings) {
            strings.AddString(kTextAddressBookLayout, kSetupLayoutName);
            strings.AddString(kTextAddressBookSetupName, kSetupName);
            strings.AddString(kTextDamagedColumnSetup, "Set-up %s is damaged.");
        });
        if (HasFatalFailure()) return;
        std::string error;
        ResourceModuleWriter resources;
        // This writer starts empty, so the standard documents have to be added again beside the
        // layout or the new module would lack them.
        for (const auto& [name, body] : records_test::StandardDocuments())
            resources.Add(300, ResourceId::Named(name), std::vector<uint8_t>(body.begin(), body.end()));
        resources.Add(kColumnLayoutResourceType, ResourceId::Named(kSetupLayoutName), LayoutBody(counts));
        ASSERT_TRUE(resources.WriteFile(ProgramPath(kResourceModuleFile), &error)) << error;
        ASSERT_EQ(OpenTextStore(), 0);
    }

    // Gives the number of the column set-up noted in the current user's record. The record is read
    // into UserRecordBuffer, which is why the number can still be taken from it after the file is
    // closed. Failure to open is recorded with EXPECT, as the function returns a value.
    int16_t UserNumber()
    {
        EXPECT_EQ(OpenDataFile(kUsersFile, 0, GetUsersFileOwnerName(), 0, Main(), 0), 0);
        GetUserFileRecord(kUsersFile, CurrentUserId, kUserRecordKind, kNoLock, nullptr);
        CloseDataFile(kUsersFile, Main());
        return GetUserSetupNumber(&UserRecordBuffer, kAddressBookList);
    }
};

// Parses an intact body first, then three bodies with one fault each. Every fault goes into its
// own copy of the intact bytes, so a refusal can have only that one cause.
TEST_F(ColumnSetupTest, BodiesReadBackAndBadBodiesAreRefused)
{
    const auto bytes = LayoutBody(counts);
    ColumnSetupBody body;
    ASSERT_TRUE(ParseColumnSetupBody(bytes.data(), bytes.size(), &body));
    // Fatal, because the checks below index into columns and would read past the end of a shorter
    // vector.
    ASSERT_EQ(body.columns.size(), 4u);
    EXPECT_EQ(body.linesPerRow, 2);
    EXPECT_EQ(body.columns[2].subFields.size(), 3u);
    EXPECT_EQ(body.columns[2].subFields[1].heading, "State");
    // The stored form holds a descriptor, not the field id, so the id is worked out again from the
    // descriptor and must give the 324 that LayoutSetup started from.
    EXPECT_EQ(FieldIdForDescriptor(body.columns[0].column.head), 324);
    EXPECT_EQ(FieldIdForDescriptor(body.columns[2].subFields[0].head), 314);

    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + 120);
    EXPECT_FALSE(ParseColumnSetupBody(cut.data(), cut.size(), &body));
    std::vector<uint8_t> tooMany = bytes;
    // The set-up holds 4 columns; a count of 13 must be refused rather than followed into bytes
    // that hold no descriptors.
    tooMany[kSetupCountOffset] = 13;
    EXPECT_FALSE(ParseColumnSetupBody(tooMany.data(), tooMany.size(), &body));
    std::vector<uint8_t> longText = bytes;
    longText[kSetupDescriptorsOffset + 21] = 200;  // variable part beyond 153 bytes
    EXPECT_FALSE(ParseColumnSetupBody(longText.data(), longText.size(), &body));
}

// Regression: a yes/no column at the entry record's last byte read past the entry
// buffer, and a width of 1e300 was made an int; every value of a descriptor is
// checked against its range before the body is taken.
TEST_F(ColumnSetupTest, DescriptorsWithValuesOutOfRangeAreRefused)
{
    using Change = void (*)(ColumnFieldDescriptor&);
    // One changed descriptor and what the parser must say to it. The flags have separate meanings:
    // a width of 1e300 is refused although its value lies within the record, so outsideRecord
    // stays false there.
    struct Case {
        const char* what;
        bool subField;  // the combined column's first sub-field, else the first column
        // The lambdas in the table capture nothing, so they convert to this plain function
        // pointer.
        Change change;
        bool accepted;
        bool outsideRecord = false;  // the value would end behind the entry record
    };
    const Case cases[] = {
        {"width 1e300", false, [](ColumnFieldDescriptor& d) { d.width = 1e300; }, false},
        {"width not a number", false, [](ColumnFieldDescriptor& d) { d.width = std::nan(""); }, false},
        {"infinite width", false, [](ColumnFieldDescriptor& d) { d.width = HUGE_VAL; }, false},
        {"negative width", false, [](ColumnFieldDescriptor& d) { d.width = -1; }, false},
        {"widest width", false, [](ColumnFieldDescriptor& d) { d.width = kMaxColumnWidth; }, true},
        {"yes/no at the last byte", false,
         [](ColumnFieldDescriptor& d) {
             // Only one byte of the record is left at this offset, while a yes/no value needs two.
             d.source = kSourceEntryField | kValueYesNo;
             d.fieldOffset = kEntryRecordSize - 1;
         },
         false, true},
        {"yes/no ending at the record's end", false,
         [](ColumnFieldDescriptor& d) {
             d.source = kSourceEntryField | kValueYesNo;
             // The accepted neighbour of the case above: two bytes from kEntryRecordSize - 2 end
             // exactly at the record's end. Together the two cases pin the limit to the byte.
             d.fieldOffset = kEntryRecordSize - 2;
         },
         true},
        {"date ending behind the record", false,
         [](ColumnFieldDescriptor& d) {
             d.flags = kValueDate;
             // Four bytes are left here, and a date needs more than that.
             d.fieldOffset = kEntryRecordSize - 4;
         },
         false, true},
        {"amount ending behind the record", false,
         [](ColumnFieldDescriptor& d) {
             d.flags = kValueAmount;
             // Seven bytes are left here, and an amount needs more than that.
             d.fieldOffset = kEntryRecordSize - 7;
         },
         false, true},
        {"text ending behind the record", false,
         [](ColumnFieldDescriptor& d) {
             // Text is measured by its length: 40 bytes from an offset with 10 left would end 30
             // bytes behind the record.
             d.fieldOffset = kEntryRecordSize - 10;
             d.length = 40;
         },
         false, true},
        {"text ending at the record's end", false,
         [](ColumnFieldDescriptor& d) {
             // With the same length of 40, this offset leaves exactly 40 bytes, so the text just
             // fits.
             d.fieldOffset = kEntryRecordSize - 40;
             d.length = 40;
         },
         true},
        {"offset far behind the record", false, [](ColumnFieldDescriptor& d) { d.fieldOffset = 60000; }, false, true},
        {"unknown source", false, [](ColumnFieldDescriptor& d) { d.source = 3; }, false},
        {"unknown value kind", false, [](ColumnFieldDescriptor& d) { d.flags = 0x300; }, false},
        {"sub-field width 1e300", true, [](ColumnFieldDescriptor& d) { d.width = 1e300; }, false},
        {"sub-field yes/no at the last byte", true,
         [](ColumnFieldDescriptor& d) {
             d.source = kSourceEntryField | kValueYesNo;
             d.fieldOffset = kEntryRecordSize - 1;
         },
         false},
    };
    // Each case changes a plain entry text field.
    auto changed = [](const Case& c) {
        // Starts from zeros and a field that is valid in every value, so the case's own change is
        // the only thing that can cause a refusal.
        ColumnFieldDescriptor d{};
        d.source = kSourceEntryField;
        d.flags = kValueText;
        d.fieldOffset = 52;
        d.length = 20;
        d.width = 10;
        c.change(d);
        return d;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each case, so no change carries over to the next one.
        ColumnSetupBody setup = LayoutSetup(counts);
        (c.subField ? setup.columns[2].subFields[0].head : setup.columns[0].column.head) = changed(c);
        // BodyBytes expects the write to succeed even with the bad value, so the refusal has to
        // come from the parser.
        const auto bytes = BodyBytes(setup);
        ColumnSetupBody body;
        EXPECT_EQ(ParseColumnSetupBody(bytes.data(), bytes.size(), &body), c.accepted);
        // In the sub-field cases two good columns come before the bad one; a parser that kept them
        // after refusing the body would fail here.
        EXPECT_EQ(body.columns.size(), c.accepted ? 4u : 0u) << "a refused body gives nothing";

        // A descriptor taken one by one is read within the record too.
        const ColumnFieldDescriptor d = changed(c);
        ColumnDefinition column{};
        // Takes the same descriptor past the parser, as a caller with a single descriptor would.
        // An entry value that ends outside the record must get no field address at all.
        ColumnFromDescriptor(&column, d);
        if (c.outsideRecord) {
            EXPECT_EQ(column.field, nullptr);
        }
        // Holds for every case, including the negative, infinite and not-a-number widths: the
        // column's width must come out within 0 and kMaxColumnWidth.
        EXPECT_GE(column.width, 0);
        EXPECT_LE(column.width, kMaxColumnWidth);
    }
}

// A saved set-up that a damaged descriptor spoils is reported by its name and
// leaves the columns as they were.
TEST_F(ColumnSetupTest, DamagedSavedSetupIsReportedAndNotApplied)
{
    // Makes the saved set-up that is damaged below; without it there would be neither a number nor
    // a record to read.
    ASSERT_EQ(LoadColumnSetupForList(window, kAddressBookList), 0);
    const int16_t number = UserNumber();
    ASSERT_GT(number, 0);
    ASSERT_EQ(Open(kSavedDefinitionFile), 0);
    auto record = std::make_unique<SavedDefinitionRecord>();
    // The key is the kind followed by the set-up's number, both 16 bits wide.
    uint16_t key[2] = {kColumnSetupKind, static_cast<uint16_t>(number)};
    uint32_t length = kSavedDefinitionRecordSize;
    ASSERT_EQ(GetRecord(rm::kGetEqual, kSavedDefinitionFile, record.get(), &length, key, 0, kLockWait, Main()), 0);
    const double huge = 1e300;
    // Overwrites a double inside the first column's descriptor and nothing else. Copying bytes
    // avoids writing through a double pointer at an address that may not be aligned for one.
    std::memcpy(reinterpret_cast<uint8_t*>(record.get()) + kSetupDescriptorsOffset + 4, &huge, sizeof huge);
    length = kSavedDefinitionRecordSize;
    ASSERT_EQ(UpdateRecord(kSavedDefinitionFile, record.get(), &length, key, 0, Main()), 0);
    CloseDataFile(kSavedDefinitionFile, Main());

    std::vector<std::string> boxes;
    // Answers each message box in the test's place and keeps its text. The lambda refers to the
    // local vector, so the earlier sink has to be put back before the test ends.
    const MessageBoxAnswerSink previous = SetMessageBoxAnswerSink([&](const MessageBoxRequest& request) {
        boxes.push_back(request.text);
        return IDOK;
    });
    const std::vector<int> widths = window.widths;
    EXPECT_EQ(ApplyColumnSetup(window, number), 0);
    SetMessageBoxAnswerSink(previous);
    EXPECT_EQ(window.widths, widths);
    // Comparing the whole vector also checks that exactly one box came up: "Set-up Address Book
    // Columns is damaged."
    EXPECT_EQ(boxes, (std::vector<std::string>{std::string("Set-up ") + kSetupName + " is damaged."}));
}

TEST_F(ColumnSetupTest, ChooserFieldsAndUserFieldsGiveTheirDescriptors)
{
    ColumnFieldDescriptor d;
    // Not every id has a descriptor; for these two the function must return false.
    EXPECT_FALSE(DescriptorForFieldId(326, &d));
    EXPECT_FALSE(DescriptorForFieldId(330, &d));
    ASSERT_TRUE(DescriptorForFieldId(305, &d));
    EXPECT_EQ(d.fieldOffset, 52);
    EXPECT_EQ(d.flags, 0x105);
    // Goes from id to descriptor and back, so two ids among these that shared one descriptor would
    // be noticed.
    for (int id : {302, 305, 324, 325, 312, 332}) {
        ASSERT_TRUE(DescriptorForFieldId(id, &d));
        EXPECT_EQ(FieldIdForDescriptor(d), id);
    }
    const struct {
        int16_t type;
        uint16_t flags;
    } types[] = {{0x001D, 0x400}, {0x010C, 0x200}, {0x0208, 0x840}, {0x0328, 0x100}};
    for (const auto& t : types) EXPECT_EQ(DescriptorForUserField(5, t.type).flags, t.flags);
    // The field number can outweigh the type: 0x0328 gave 0x100 for field 5 above but gives 0x400
    // for field 333.
    EXPECT_EQ(DescriptorForUserField(333, 0x0328).flags, 0x400);
}

// Follows one set-up through its life: made from the default layout, found again, saved with a new
// width, read back into a cleared state, and applied once more with only a width changed.
TEST_F(ColumnSetupTest, DefaultSetupIsAppliedSavedAndReadBack)
{
    EXPECT_EQ(LoadColumnSetupForList(window, kAddressBookList), 0);
    const ListState& state = *CurrentListState;
    ASSERT_EQ(state.columnCount, 4);
    ASSERT_NE(state.columns[2].subFields, nullptr);
    EXPECT_EQ(state.columns[2].subFields->count, 3);
    // Only the first sub-field counts for the first line: the phone's 0x40, not
    // the region's 0x400.
    EXPECT_TRUE(state.firstLineFlags & 0x40);
    EXPECT_FALSE(state.firstLineFlags & 0x400);
    EXPECT_TRUE(state.allFieldFlags & 0x400);
    EXPECT_EQ(window.headings[1], "City");
    EXPECT_EQ(window.lines, 2);
    const int16_t number = UserNumber();
    ASSERT_GT(number, 0);
    EXPECT_EQ(state.setupNumber, number);

    // A second load finds the same set-up instead of making another.
    EXPECT_EQ(LoadColumnSetupForList(window, kAddressBookList), 0);
    EXPECT_EQ(UserNumber(), number);

    // The layout gave this column 15. After the save, the state's columns are cleared and the
    // window's widths set to 0, so the 33 seen below can only come from the saved record.
    window.widths[1] = 33;
    ASSERT_EQ(SaveColumnSetup(window, kAddressBookList), 0);
    ClearListStateColumns(CurrentListState);
    ASSERT_EQ(ResetListState(1), 1);
    window.widths.assign(4, 0);
    // Returns 1 because the state's columns were just cleared and the rows no longer fit them; the
    // call further down returns 0.
    EXPECT_EQ(ApplyColumnSetup(window, number), 1);
    EXPECT_EQ(window.widths[1], 33);
    EXPECT_EQ(CurrentListState->columns[1].width, 33);
    EXPECT_EQ(CurrentListState->columns[2].subFields->count, 3);
    EXPECT_EQ(window.headings[2], "Reach");

    // Only a width changed: no row needs rebuilding.
    window.widths[0] = 40;
    ASSERT_EQ(SaveColumnSetup(window, kAddressBookList), 0);
    EXPECT_EQ(ApplyColumnSetup(window, number), 0);
    EXPECT_EQ(window.widths[0], 40);
}

TEST_F(ColumnSetupTest, FieldTheUserMayNotSeeIsShownWithWidthZero)
{
    // Loaded while the field may still be seen, so the saved set-up contains the date column; the
    // restriction comes only afterwards.
    ASSERT_EQ(LoadColumnSetupForList(window, kAddressBookList), 0);
    const int16_t number = UserNumber();
    // The date field's definition becomes private to another user.
    ASSERT_EQ(Open(kDefinitionFile), 0);
    uint16_t key[3] = {kFieldDefinition, counts.dateField, 0};
    DefinitionRecord definition{};
    uint32_t length = sizeof definition;
    ASSERT_EQ(GetRecord(rm::kGetEqual, kDefinitionFile, &definition, &length, key, 0, kLockWait, Main()), 0);
    // Both changes are needed: the flag makes the definition private, and the owner makes it
    // private to somebody other than the current user.
    definition.privateFlag = 1;
    CopyTextField(definition.owner, sizeof definition.owner, "OTHER");
    length = sizeof definition;
    ASSERT_EQ(UpdateRecord(kDefinitionFile, &definition, &length, key, 0, Main()), 0);
    CloseDataFile(kDefinitionFile, Main());

    ApplyColumnSetup(window, number);
    // The column keeps its place with width 0 and no heading instead of being dropped, so the
    // indexes of the other columns do not shift. City still has its 15.
    EXPECT_EQ(window.widths[3], 0);
    EXPECT_EQ(window.headings[3], "");
    EXPECT_EQ(window.widths[1], 15);
}

// After a column change every row shows placeholders at once; one row is rebuilt
// per idle pass and the list is sorted once at the end.
TEST_F(ColumnSetupTest, ColumnChangeRebuildsOneRowPerPassAndSortsOnce)
{
    ASSERT_EQ(LoadColumnSetupForList(window, kAddressBookList), 0);
    const int16_t number = UserNumber();
    // The list must be built with other columns than the set-up's, or setting them later would
    // change nothing and leave no row stale.
    ClearListStateColumns(CurrentListState);
    ResetListState(1);
    Search(kCombineNewList);
    StartRefresh(0);
    const int rows = static_cast<int>(window.Rows().size());
    ASSERT_GT(rows, 10);

    // The item functions work on one current list. It is set aside, the window's list is loaded
    // and counted, and the earlier one is put back, so the count can be taken between passes.
    auto staleRows = [&] {
        int stale = 0;
        PushItemList();
        LoadItemListState(&window.list);
        for (ItemNode* n = GetFirstItem(); n; n = n->next) stale += RowStale(n->data);
        PopItemList();
        return stale;
    };
    SetAddressBookColumns(window, number);
    EXPECT_EQ(staleRows(), rows);
    EXPECT_TRUE(IsMarkedEntryRefreshActive());
    // Emptied here so that the count after the loop covers the passes alone.
    window.headerRefreshes.clear();
    int passes = 0;
    while (StepMarkedEntryRefresh()) {
        ++passes;
        EXPECT_EQ(staleRows(), rows - passes);
        // Ends the test if the refresh never reports that it is done; otherwise a fault would loop
        // for ever.
        ASSERT_LT(passes, rows + 5);
    }
    EXPECT_EQ(staleRows(), 0);
    EXPECT_EQ(std::count(window.headerRefreshes.begin(), window.headerRefreshes.end(), 0), 1);
    PushItemList();
    LoadItemListState(&window.list);
    EXPECT_TRUE(IsItemListSorted());
    for (ItemNode* n = GetFirstItem(); n && n->next; n = n->next) EXPECT_LE(CompareEntryNodes(n, n->next), 0);
    // A region value was read for every row: the combined block holds three values.
    ItemNode* first = GetFirstItem();
    const uint8_t* end;
    // The row holds a reference to a block here, not text. Its bytes are copied into a pointer
    // because a value inside a row need not be aligned.
    const uint8_t* reference = FindColumnValue(first->data, 2, &end);
    ASSERT_NE(reference, nullptr);
    const uint8_t* block;
    std::memcpy(&block, reference, sizeof block);
    ASSERT_NE(block, nullptr);
    PopItemList();
}

// Regression: the Address Book list painted a combined column's block reference
// as its text; the column shows its fields' values after their labels.
TEST_F(ColumnSetupTest, CombinedColumnShowsItsFieldsAfterTheirLabels)
{
    // The columns have to be in place before the search, as the rows are built from them.
    ASSERT_EQ(LoadColumnSetupForList(window, kAddressBookList), 0);
    Search(kCombineNewList);
    PushItemList();
    LoadItemListState(&window.list);
    int states = 0;
    for (ItemNode* n = GetFirstItem(); n; n = n->next) {
        for (const CombinedPart& part : CombinedColumnParts(n->data, 2, n->name)) {
            if (part.label != "State") continue;
            ++states;
            // A state is two capital letters, which the bytes of a block reference would hardly be
            // on row after row.
            EXPECT_EQ(part.text.size(), 2u) << part.text;
            for (char c : part.text) EXPECT_TRUE(c >= 'A' && c <= 'Z') << part.text;
        }
    }
    PopItemList();
    // Without this the test would also pass if no part carried the label at all.
    EXPECT_GT(states, 10);
    // The second part starts a new line, indented by three spaces. The third has the label ", "
    // and so carries on that line: "   St: CA" becomes "   St: CA, 1".
    EXPECT_EQ(LayOutCombinedParts({{"Phone: ", "555"}, {"St: ", "CA"}, {", ", "1"}}),
              (std::vector<std::string>{"Phone: 555", "   St: CA, 1"}));
}

}  // namespace
}  // namespace list_test
