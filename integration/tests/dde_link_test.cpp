// Copy DDE Link: the exact bytes another program reads as a link.

#include "integration/dde_link.h"
#include "integration/tests/integration_fixture.h"
#include "platform/ui/clipboard.h"

#include <string>
#include <vector>

namespace {

class DdeLinkTest : public IntegrationTextsTest {};

TEST_F(DdeLinkTest, TheLinkNamesApplicationTopicAndFieldEachEndedByAZero) {
  const std::string expected("CRVWIN\0Entry\0City\0\0", 19);
  const std::vector<std::uint8_t> data = MakeDdeLinkData("City");
  EXPECT_EQ(std::string(data.begin(), data.end()), expected);

  SetClipboardText("left over");
  ASSERT_TRUE(CopyDdeLinkToClipboard("City"));
  const auto link = GetClipboardData(RegisterClipboardFormat("Link"));
  ASSERT_TRUE(link.has_value());
  EXPECT_EQ(std::string(link->begin(), link->end()), expected);
  const auto text = GetClipboardText();
  EXPECT_TRUE(!text || text->empty()) << "without a current entry only the link is copied";
}

}  // namespace
