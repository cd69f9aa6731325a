// The data-window documents: kinds by class, the view-bar description of a
// following document, list settings, the own list, and the Yes/No settings.

#include "framework/base_documents.h"

#include "core/file_paths.h"
#include "core/memory.h"
#include "core/registry_access.h"
#include "core/text_store.h"
#include "platform/registry/registry.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Drives the document classes through their public calls, with the registry kept in a temporary
// folder and the texts taken from the program folder. NamedDocument returns whatever class name it
// is given, so one loop can try many kinds; it keeps the pointer without copying, so the name must
// outlive the document. The fixture sets the registry and program folders before it opens the text
// store, and closes the store before it clears the program folder.
class NamedDocument : public CBaseOleDocument {
public:
    explicit NamedDocument(const char* name) : name_(name) {}
    const char* GetClassName() const override { return name_; }

private:
    const char* name_;
};

class BaseDocumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder_.isValid());
        SetRegistryFolder(folder_.path());
        SetProgramFolder(CRV_PROGRAM_DIR);
        ASSERT_EQ(OpenTextStore(), 0);
    }
    void TearDown() override
    {
        CloseTextStore();
        SetProgramFolder(nullptr);
    }
    QTemporaryDir folder_;
};

TEST_F(BaseDocumentTest, KindByClass)
{
    // The last two names expect 0, which is also the value before OnNewDocument, so 0 alone does
    // not tell an unknown class from a document not yet set up.
    const std::pair<const char*, int> cases[] = {
        {"CClientDoc", 1},  {"CContactDoc", 2}, {"CCategoryDoc", 3},       {"CNotesDoc", 4},
        {"CDocumentsDoc", 5}, {"CHotlistDoc", 6}, {"CCalendarDoc", 7},     {"CDiaryDoc", 8},
        {"CIncomeExpenseDoc", 9}, {"CEmailDoc", 11}, {"COpportunityDoc", 0}, {"CBaseOleDocument", 0},
    };
    for (const auto& [name, kind] : cases) {
        NamedDocument document(name);
        EXPECT_EQ(document.GetDocumentKind(), 0) << "before OnNewDocument";
        ASSERT_TRUE(document.OnNewDocument());
        EXPECT_EQ(document.GetDocumentKind(), kind) << name;
    }
}

TEST_F(BaseDocumentTest, FollowingDocumentViewBar)
{
    CBaseFollowingDoc document;
    ASSERT_TRUE(document.OnNewDocument());
    EXPECT_EQ(document.GetViewBarButtons(), (std::vector<std::int32_t>{0, 33223, 33222}));
    EXPECT_EQ(document.GetViewBarButtonCount(), 3);
    // The leading 0 of the button list counts in the total of 3 but not in this section's 2.
    // Section 1 answers -1 although there are two sections, so the result must be checked before
    // it is used as a length.
    EXPECT_EQ(document.GetSectionButtonCount(0), 2);
    EXPECT_EQ(document.GetSectionButtonCount(1), -1);
    EXPECT_EQ(document.GetViewBarSectionCount(), 2);
    EXPECT_EQ(document.GetCaption1(), "Filter:");
    const std::pair<int, int> bitmaps[] = {{16, 259}, {24, 260}, {32, 261}, {20, 0}, {0, 0}};
    for (const auto& [size, bitmap] : bitmaps)
        EXPECT_EQ(document.GetViewBarBitmap(size), bitmap) << size;
}

TEST_F(BaseDocumentTest, ListSettingsAndDescription)
{
    CBaseOleDocument document;
    EXPECT_EQ(document.GetListSetting(1), -1);
    // The value comes first and the setting's number second; the call returns the former value,
    // here the initial -1.
    EXPECT_EQ(document.SetListSetting(5, 1), -1);
    EXPECT_EQ(document.GetListSetting(1), 5);
    // Number 4 is not stored: both calls hand back their first argument, so setting gives 7 and
    // reading gives 4 rather than 7.
    EXPECT_EQ(document.SetListSetting(7, 4), 7);
    EXPECT_EQ(document.GetListSetting(4), 4);
    EXPECT_EQ(document.GetListSetting(3), -1);
    EXPECT_EQ(document.SetDescriptionId(34150), -1);
    EXPECT_EQ(document.GetDescriptionId(), 34150);
}

TEST_F(BaseDocumentTest, FreeListLeavesTheDataWithItsOwner)
{
    // Declared outside the block so that it is still there after the document's destructor has
    // run, when its value is checked again.
    int owned = 42;
    {
        CBaseOleDocument document;
        PushItemList();
        // AppendItem names no list, so the document's list state has to be loaded before it and
        // stored after it for the row to count there.
        LoadItemListState(document.GetOwnList());
        AppendItem("row", &owned);
        StoreItemListState(document.GetOwnList());
        PopItemList();
        EXPECT_EQ(document.FreeList(), 1);
        EXPECT_EQ(document.GetOwnList()->count, 0);
    }
    EXPECT_EQ(owned, 42);
}

TEST_F(BaseDocumentTest, YesNoSettings)
{
    CBaseOleDocument document;
    constexpr int kSection = 34308;  // any two texts of the executable serve
    constexpr int kValue = 34322;
    EXPECT_FALSE(document.ReadYesNoSetting(kSection, kValue)) << "missing value";
    document.WriteYesNoSetting(kSection, kValue, true);
    EXPECT_TRUE(document.ReadYesNoSetting(kSection, kValue));
    document.WriteYesNoSetting(kSection, kValue, false);
    EXPECT_FALSE(document.ReadYesNoSetting(kSection, kValue));

    // The key is built by joining two texts directly. Writing to it past the document allows texts
    // other than the document's own.
    const std::string key = ProgramString(34232) + ProgramString(kSection);
    // Case does not matter but the whole text does: "yEs" is true, while "Yes please" is false.
    const std::pair<const char*, bool> stored[] = {
        {"yes", true}, {"YES", true}, {"yEs", true}, {"No", false}, {"Yes please", false}, {"", false}};
    for (const auto& [text, expected] : stored) {
        RegistryKey raw;
        ASSERT_EQ(raw.Create(HKEY_CURRENT_USER, key.c_str()), ERROR_SUCCESS);
        raw.SetString(ProgramString(kValue).c_str(), text);
        raw.Close();
        EXPECT_EQ(document.ReadYesNoSetting(kSection, kValue), expected) << text;
    }
}

}  // namespace
