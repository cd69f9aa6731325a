// The open lists after a change of the field definitions: the Categories window
// shows a renamed field under its new name and drops the rows of a deleted one.

#include "addressbook/windows/tests/categories_fixture.h"

#include "data/record_calls.h"
#include "preferences/user_field_lists.h"
#include "preferences/user_field_store.h"

#include <cstring>

namespace {

// Changes definitions directly in the data file behind an open Categories window, then checks that
// its rows stay as they were until RefreshUserFieldLists is called. Rename reads a definition by
// its key, writes it back under the new name and closes the file again.
class UserFieldListsTest : public categories_test::CategoriesTest {
 protected:
  void Rename(uint16_t field, const char* name) {
    ASSERT_EQ(Open(kDefinitionFile), 0);
    char key[256] = {};
    const uint16_t kind = kFieldDefinition;
    // The key is kind, field number and sub-number; the last stays zero for the field itself.
    std::memcpy(key, &kind, 2);
    std::memcpy(key + 2, &field, 2);
    DefinitionRecord record;
    uint32_t length = sizeof record;
    ASSERT_EQ(GetRecord(rm::kGetEqual, kDefinitionFile, &record, &length, key, 0, kNoLock, Main()), 0);
    // Clears the whole name first, so that no tail of a longer old name is left. The new name must
    // be shorter than the field.
    std::memset(record.name, 0, sizeof record.name);
    std::memcpy(record.name, name, std::strlen(name));
    length = sizeof record;
    ASSERT_EQ(UpdateRecord(kDefinitionFile, &record, &length, key, 0, Main()), 0);
    CloseDataFile(kDefinitionFile, Main());
  }
};

TEST_F(UserFieldListsTest, TheCategoriesWindowFollowsARenamedAndADeletedField) {
  categories_test::PaneView& view = MakeView();
  LoadAll(view);
  const std::vector<std::string> before = {"Amount=12.50", "Code=Zed", "Region=East", "Region=North", "Region=South"};
  ASSERT_EQ(Shown(view), before);

  Rename(code, "Postcode");
  long deleted = 0;
  ASSERT_EQ(DeleteUserFieldWithValues(amount, nullptr, &deleted), 0);
  EXPECT_EQ(Shown(view), before) << "nothing told the window yet";
  RefreshUserFieldLists();
  // Amount's row is gone, and Code's row has its new name with the value Zed unchanged.
  EXPECT_EQ(Shown(view), (std::vector<std::string>{"Postcode=Zed", "Region=East", "Region=North", "Region=South"}));
}

}  // namespace
