/*
 * Builds a sample dialog, menu and accelerator table and checks that the serializers and parsers
 * undo each other. The same samples then feed the refusal tests, which cut, lengthen or alter the
 * serialized bytes and expect an empty result. Two further tests aim at limits: counts far beyond
 * the data that follows, and menus nested past kMaxMenuDepth.
 */
#include <gtest/gtest.h>

#include "platform/resources/accelerator_table.h"
#include "platform/resources/dialog_template.h"
#include "platform/resources/menu_template.h"

namespace {

// The values are mixed on purpose, so that a field that is dropped or swapped shows up in the
// comparison: a negative x, a caption byte above 0x7F, a menu given by name beside a class given
// by number, and controls whose class is sometimes a predefined one and sometimes a name.
DialogTemplate SampleDialog() {
  DialogTemplate d;
  d.extended = true;
  d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
  d.ex_style = WS_EX_CONTEXTHELP;
  d.help_id = 51205;
  d.x = -4;
  d.y = 10;
  d.cx = 250;
  d.cy = 120;
  d.caption = "Choose a folder \x85";
  d.font_name = "MS Sans Serif";
  d.font_point_size = 8;
  d.font_weight = 700;
  d.font_italic = true;
  d.font_charset = 1;
  d.menu = ResourceId::Named("DYLMenu");
  d.class_name = ResourceId(32770);
  d.controls = {
      {IDC_STATIC, kStaticClass, "&Path:", WS_CHILD | WS_VISIBLE | SS_LEFT, 0, 0, 7, 7, 30, 8},
      {104, kEditClass, "", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, 7, 40, 5, 150, 12},
      {IDOK, kButtonClass, "OK", WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, 0, 0, 190, 100, 50, 14},
      {1040, "ListSelClass", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL, 0, 0, 7, 20, 170, 70},
  };
  return d;
}

// Covers a plain item, a separator, an item with state flags and a pop-up inside a pop-up. Items
// are held by value, so "open" appears twice as independent copies, once under "file" and once
// under "recent".
MenuTemplate SampleMenu() {
  MenuItem open{MenuItem::Kind::kItem, 10001, 0, 0, "&Open...\tCtrl+O", {}};
  MenuItem separator{MenuItem::Kind::kSeparator, 0, MF_SEPARATOR, 0, "", {}};
  MenuItem grayed{MenuItem::Kind::kItem, 10002, MF_GRAYED | MF_CHECKED, 0, "&Print", {}};
  MenuItem recent{MenuItem::Kind::kPopup, 0, 0, 0, "&Recent", {open}};
  MenuItem file{MenuItem::Kind::kPopup, 0, 0, 7, "&File", {open, separator, grayed, recent}};
  MenuItem help{MenuItem::Kind::kItem, 10999, MF_HELP, 0, "&Help", {}};
  return MenuTemplate{false, 0, {file, help}};
}

// Mixes virtual keys with one character entry, the 'x' without FVIRTKEY. The last command fills
// all 32 bits, so a format that kept only 16 would fail the round trip.
AcceleratorTable SampleTable() {
  return {{FVIRTKEY | FCONTROL, 'O', 10001},
          {FVIRTKEY, 0x70, 57670},
          {FALT | FNOINVERT, 'x', 10002},
          {FVIRTKEY | FSHIFT | FCONTROL | FALT, 0x2E, 0xFFFFFFFF}};
}

TEST(Templates, RoundTripThroughTheirBytes) {
  const DialogTemplate dialog = SampleDialog();
  // The parser returns an optional, and an empty one is unequal to any dialog, so a refusal fails
  // this check as well as a changed field does.
  EXPECT_EQ(ParseDialogTemplate(SerializeDialogTemplate(dialog)), dialog);
  DialogTemplate plain;  // no menu, no class, no controls
  plain.caption = "x";
  EXPECT_EQ(ParseDialogTemplate(SerializeDialogTemplate(plain)), plain);

  EXPECT_EQ(ParseMenuTemplate(SerializeMenuTemplate(SampleMenu())), SampleMenu());
  // The extended form, with a pop-up that has no children: it must come back as an empty pop-up
  // and not as a plain item.
  MenuTemplate ex{true, 4, {{MenuItem::Kind::kPopup, 33, MFS_GRAYED, 9, "P", {}}}};
  EXPECT_EQ(ParseMenuTemplate(SerializeMenuTemplate(ex)), ex);

  EXPECT_EQ(ParseAcceleratorTable(SerializeAcceleratorTable(SampleTable())), SampleTable());
  // An empty table is a valid result, distinct from the empty optional that stands for refusal.
  EXPECT_EQ(ParseAcceleratorTable(SerializeAcceleratorTable({})), AcceleratorTable{});
}

// Every prefix of a template, and the template with a byte more, is refused: the
// readers never take a short or padded resource for a whole one.
TEST(Templates, TruncatedOrPaddedBytesAreRefused) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    std::function<bool(std::span<const uint8_t>)> parses;
  };
  const Case cases[] = {
      {"dialog", SerializeDialogTemplate(SampleDialog()),
       [](auto b) { return ParseDialogTemplate(b).has_value(); }},
      {"menu", SerializeMenuTemplate(SampleMenu()),
       [](auto b) { return ParseMenuTemplate(b).has_value(); }},
      {"accelerators", SerializeAcceleratorTable(SampleTable()),
       [](auto b) { return ParseAcceleratorTable(b).has_value(); }},
  };
  for (const Case& c : cases) {
    // The untouched bytes must parse first; otherwise the refusals below would prove nothing about
    // the change made to them.
    ASSERT_TRUE(c.parses(c.bytes)) << c.what;
    // Starts at length 0, so empty input is covered, and stops one byte short of the whole.
    for (size_t length = 0; length < c.bytes.size(); ++length)
      EXPECT_FALSE(c.parses(std::span(c.bytes).first(length))) << c.what << " cut at " << length;
    std::vector<uint8_t> padded = c.bytes;
    padded.push_back(0);
    EXPECT_FALSE(c.parses(padded)) << c.what << " with a byte more";
    std::vector<uint8_t> other_magic = c.bytes;
    // Flipping one bit guarantees a different byte, whatever the first one was.
    other_magic[0] ^= 0x20;
    EXPECT_FALSE(c.parses(other_magic)) << c.what << " with a wrong magic";
  }
}

TEST(Templates, HugeCountsAreRefusedWithoutAllocating) {
  std::vector<uint8_t> dialog = SerializeDialogTemplate(DialogTemplate{});
  // The control count is the last word of an empty dialog.
  for (size_t i = dialog.size() - 4; i < dialog.size(); ++i) dialog[i] = 0xFF;
  // The count now reads 0xFFFFFFFF while no control data follows it.
  EXPECT_FALSE(ParseDialogTemplate(dialog));

  std::vector<uint8_t> table = SerializeAcceleratorTable({});
  for (size_t i = 4; i < 8; ++i) table[i] = 0xFF;
  EXPECT_FALSE(ParseAcceleratorTable(table));
}

TEST(Templates, MenusNestedTooDeeplyAreRefused) {
  auto nested = [](int depth) {
    MenuItem item{MenuItem::Kind::kItem, 1, 0, 0, "leaf", {}};
    for (int i = 0; i < depth; ++i)
      item = MenuItem{MenuItem::Kind::kPopup, 0, 0, 0, "p", {item}};
    return MenuTemplate{false, 0, {item}};
  };
  // The top level counts as one level, each pop-up as one more.
  EXPECT_TRUE(ParseMenuTemplate(SerializeMenuTemplate(nested(kMaxMenuDepth - 1))));
  EXPECT_FALSE(ParseMenuTemplate(SerializeMenuTemplate(nested(kMaxMenuDepth))));
}

}  // namespace
