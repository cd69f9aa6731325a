/*
 * Runs resource scripts held in strings through the compiler and checks the module that comes out.
 * A script goes in with its include and data files served from a map, the records land in a
 * writer, and the writer's bytes are loaded again as a module, so the tests see what a program
 * would read. Texts and raw data are compared directly, while dialogs, menus and accelerators go
 * through their template parsers first. The fixture keeps the writer, module, errors and inputs of
 * the last compilation, so a script must be compiled before the lookup helpers are used. Failing
 * scripts are listed in tables that share one checking helper.
 */
#include "platform/resources/rc_compiler.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "platform/resources/accelerator_table.h"
#include "platform/resources/dialog_template.h"
#include "platform/resources/menu_template.h"

#include "resource_test_support.h"

namespace {

// One script that must fail. The line counts from 1 within the source, and the message is a piece
// that the error must contain, not its whole wording.
struct ErrorCase {
  const char* what;
  std::string source;
  int line;
  const char* message;
};

// Scripts, headers and data files held in memory under /src.
class RcCompilerTest : public ::testing::Test {
 protected:
  // googletest builds a new fixture for each test, so a test that changes these files cannot
  // affect another one.
  RcCompilerTest() {
    // The constexpr line must be passed over without an error. The macros are chosen to need
    // evaluation: IDC_PATH is 100 + 4 = 104, and RT_SORTTABLE turns a word in the type position
    // into the number 300.
    files_["/src/ids.h"] =
        "#ifndef IDS_H\n#define IDS_H\n"
        "// C++ code in a shared header is not read by the compiler\n"
        "inline constexpr int kNotAMacro = 3;\n"
        "#define IDD_FOLDER 293\n#define IDC_PATH (100 + 4)\n#define IDS_BASE 2000\n"
        "#define RT_SORTTABLE 300\n"
        "#endif\n";
    // The images carry only the opening bytes that tell their kind, followed by filler. That is
    // enough here because the tests compare bytes and never decode a picture.
    files_["/src/img/logo.bmp"] = std::string("BM") + std::string(40, '\1');
    // The explicit length 6 is needed: built from the literal alone, the string would end at its
    // first zero byte and be empty. The third byte is 1 for an icon and 2 for the cursor below.
    files_["/src/app.ico"] = std::string("\0\0\1\0\1\0", 6) + "icon";
    files_["/src/hand.cur"] = std::string("\0\0\2\0\1\0", 6) + "cursor";
    files_["/src/sort.bin"] = std::string("\x00\x01\xFF", 3);
  }

  // Compiles the scripts in order into one module; true when all compiled.
  bool Compile(const std::vector<std::pair<std::string, std::string>>& scripts) {
    // One compiler serves all the scripts of a call, which lets an error in a later script name
    // the place of a definition in an earlier one. The records go to the fixture's writer, which
    // outlives this local object.
    RcCompiler compiler(&writer_);
    // Keys are normalized paths with forward slashes, so a path with "." or ".." parts still finds
    // its entry. A path that is not in the map gives no value, which plays the part of a file that
    // cannot be read.
    compiler.set_file_reader([this](const std::filesystem::path& p) -> std::optional<std::string> {
      auto it = files_.find(p.lexically_normal().generic_string());
      if (it == files_.end()) return std::nullopt;
      return it->second;
    });
    bool ok = true;
    // The call stands before "&& ok" on purpose. The other way round, the first failing script
    // would short-circuit the expression and the later scripts would never be compiled.
    for (const auto& [name, text] : scripts) ok = compiler.CompileSource(text, "/src/" + name) && ok;
    // Kept in members because the compiler ends with this function while the tests read its
    // results afterwards.
    errors_ = compiler.errors();
    inputs_ = compiler.inputs();
    std::string error;
    // The module is built even when a script failed, so that a test can check which definitions
    // stayed. The check below is an EXPECT because a fatal ASSERT cannot be used in a function
    // that returns a value.
    module_ = ResourceModule::FromBytes(writer_.Serialize(), &error);
    EXPECT_TRUE(module_) << error;
    return ok;
  }
  // The name app.rc given here is the one ExpectErrors looks for at the start of an error.
  bool Compile(const std::string& text) { return Compile({{"app.rc", text}}); }

  // A missing text becomes a visible marker, so the comparison fails with a readable message
  // instead of an empty optional being read.
  std::string String(uint32_t n) {
    auto s = module_->FindString(n);
    return s ? std::string(*s) : "<missing>";
  }
  // Copies the bytes out of the module. A missing resource records a failure and gives an empty
  // vector, so the test goes on to its next check.
  std::vector<uint8_t> Data(const ResourceId& type, const ResourceId& id) {
    auto d = module_->Find(type, id);
    if (!d) {
      ADD_FAILURE() << "no resource " << id.ToString() << " of type " << type.ToString();
      return {};
    }
    return {d->begin(), d->end()};
  }

  // Each source alone fails with one error at its line naming the cause.
  template <size_t N>
  void ExpectErrors(const ErrorCase (&cases)[N]) {
    for (const ErrorCase& c : cases) {
      // Many cases define text 1. Without a fresh writer, a text left by an earlier case would
      // already hold that number and the next case could fail for the wrong reason.
      writer_ = ResourceModuleWriter();
      EXPECT_FALSE(Compile(c.source)) << c.what;
      // Exactly one error also proves that a mistake does not set off follow-on errors. The ASSERT
      // protects the errors_[0] reads below; when it fails, the remaining cases of the table are
      // not run.
      ASSERT_EQ(errors_.size(), 1u) << c.what;
      const std::string prefix = "/src/app.rc:" + std::to_string(c.line) + ": error: ";
      // rfind with start position 0 can match only at the very beginning, so this is a "starts
      // with" test.
      EXPECT_EQ(errors_[0].rfind(prefix, 0), 0u) << c.what << ": " << errors_[0];
      EXPECT_NE(errors_[0].find(c.message), std::string::npos) << c.what << ": " << errors_[0];
    }
  }

  // Normalized path to file contents; the reader set up in Compile looks files up here.
  std::map<std::string, std::string> files_;
  // Collects records over every Compile call of a test until it is replaced, as ExpectErrors does
  // before each case.
  ResourceModuleWriter writer_;
  // Rebuilt by Compile and null before the first call, so String and Data may only be used after
  // one.
  std::unique_ptr<ResourceModule> module_;
  std::vector<std::string> errors_;
  std::vector<std::filesystem::path> inputs_;
};


// Covers the ways to write a text number (plain, macro sum, hex), an optional comma after it,
// escapes, joined literals, and both BEGIN/END and braces.
TEST_F(RcCompilerTest, StringTables) {
  // The streamed errors_.front() is evaluated only when the assertion fails, so the empty list of
  // a successful run is never touched.
  ASSERT_TRUE(Compile(
      "#include \"ids.h\"\n"
      "#include <windows.h>\n"
      "STRINGTABLE DISCARDABLE\n"
      "BEGIN\n"
      "  16, \"Cannot create the folder \"\"%s\"\".\"\n"
      "  IDS_BASE + 1  \"line\\none\\ttab\\\\ \\x41\\101\"\n"
      "  0x7D0 \"M\xC3\xBCller \xE2\x82\xAC\"   /* UTF-8 in, Windows-1252 out */\n"
      "  2002 \"joined \" \"text\"\n"
      "  20000 \"\"\n"
      "END\n"
      "stringtable { 3, \"lower-case keywords and braces\" }\n"))
      << errors_.front();
  // A doubled quote inside a literal stands for one quote.
  EXPECT_EQ(String(16), "Cannot create the folder \"%s\".");
  // IDS_BASE + 1 is 2000 + 1 = 2001. Hex \x41 and octal \101 are both 65, hence "AA".
  EXPECT_EQ(String(2001), "line\none\ttab\\ AA");
  // 0x7D0 is 2000. The two UTF-8 bytes C3 BC become the single byte FC, and the three bytes E2 82
  // AC of the euro sign become 80.
  EXPECT_EQ(String(2000), "M\xFCller \x80");
  EXPECT_EQ(String(2002), "joined text");
  EXPECT_EQ(String(20000), "");
  EXPECT_EQ(String(3), "lower-case keywords and braces");
  // The empty text 20000 counts as one of the six.
  EXPECT_EQ(module_->string_count(), 6u);
  // Only the quoted header is listed. windows.h is not in the file map, yet it neither fails the
  // compilation nor appears here, and neither does the script itself.
  EXPECT_EQ(inputs_, std::vector<std::filesystem::path>{"/src/ids.h"});
}

// One extended dialog uses the optional header lines and a broad set of control statements; a
// second, bare one shows the defaults.
TEST_F(RcCompilerTest, Dialogs) {
  ASSERT_TRUE(Compile(
      "#include \"ids.h\"\n"
      "IDD_FOLDER DIALOGEX 10, 20, 250, 120, 51205\n"
      "STYLE DS_MODALFRAME | WS_POPUP | WS_SYSMENU\n"
      "EXSTYLE WS_EX_CONTEXTHELP\n"
      "CAPTION \"Choose a folder\"\n"
      "FONT 8, \"MS Sans Serif\", 400, 0, 1\n"
      "MENU DYLMenu\n"
      "CLASS \"CrvDialog\"\n"
      "BEGIN\n"
      "  LTEXT \"&Path:\", IDC_STATIC, 7, 7, 30, 8\n"
      "  EDITTEXT IDC_PATH, 40, 5, 150, 12, ES_AUTOHSCROLL | NOT WS_BORDER, WS_EX_CLIENTEDGE\n"
      "  CONTROL \"\", 1040, \"ListSelClass\", WS_VSCROLL | WS_TABSTOP, 7, 20, 170, 70\n"
      "  CONTROL \"Rebuild\", 105, \"Button\", BS_AUTOCHECKBOX | WS_TABSTOP, 7, 95, 80, 10\n"
      "  COMBOBOX 106, 7, 30, 80, 60, CBS_DROPDOWNLIST | WS_VSCROLL\n"
      "  LISTBOX 107, 90, 30, 80, 60\n"
      "  SCROLLBAR 108, 0, 110, 250, 10\n"
      "  GROUPBOX \"Mode\", IDC_STATIC, 180, 20, 60, 40\n"
      "  AUTORADIOBUTTON \"&Back up\", 109, 185, 30, 50, 10, WS_GROUP\n"
      "  RADIOBUTTON \"&Restore\", 110, 185, 40, 50, 10\n"
      "  CHECKBOX \"C\", 111, 0, 0, 1, 1\n"
      "  AUTOCHECKBOX \"A\", 112, 0, 0, 1, 1\n"
      "  RTEXT \"r\", 113, 0, 0, 1, 1\n"
      "  CTEXT \"c\", 114, 0, 0, 1, 1\n"
      "  ICON 128, 115, 2, 3\n"
      "  DEFPUSHBUTTON \"OK\", IDOK, 190, 100, 50, 14\n"
      "  PUSHBUTTON \"Cancel\", IDCANCEL, 130, 100, 50, 14, NOT WS_VISIBLE | WS_DISABLED\n"
      "END\n"
      "100 DIALOG 0, 0, 186, 52\n"
      "CAPTION \"Busy\"\n"
      "BEGIN\n"
      "END\n"))
      << errors_.front();

  auto d = ParseDialogTemplate(Data(RT_DIALOG, 293));
  ASSERT_TRUE(d);
  EXPECT_TRUE(d->extended);
  // STYLE names only the first three bits. The CAPTION line adds WS_CAPTION and the FONT line adds
  // DS_SETFONT.
  EXPECT_EQ(d->style, DS_MODALFRAME | WS_POPUP | WS_SYSMENU | WS_CAPTION | DS_SETFONT);
  EXPECT_EQ(d->ex_style, WS_EX_CONTEXTHELP);
  // The fifth number of the DIALOGEX line, after the position and size.
  EXPECT_EQ(d->help_id, 51205u);
  EXPECT_EQ(std::tie(d->x, d->y, d->cx, d->cy), std::make_tuple(10, 20, 250, 120));
  EXPECT_EQ(d->caption, "Choose a folder");
  EXPECT_EQ(d->font_name, "MS Sans Serif");
  EXPECT_EQ(d->font_point_size, 8);
  EXPECT_EQ(d->font_weight, 400);
  EXPECT_EQ(d->font_charset, 1);
  // The script says DYLMenu; ids compare without regard to case, so this spelling is equal to it.
  EXPECT_EQ(d->menu, ResourceId::Named("DYLMENU"));
  EXPECT_EQ(d->class_name, ResourceId::Named("CrvDialog"));

  // The bits that a control has unless its statement takes them away. The Cancel button below
  // cannot use this value because its NOT WS_VISIBLE removes one of them.
  const uint32_t child = WS_CHILD | WS_VISIBLE;
  // Styles combine the defaults of the statement with what the script gives. The edit field loses
  // its default border through NOT WS_BORDER but keeps WS_TABSTOP, and the list box without a
  // style gets LBS_NOTIFY and WS_BORDER. ICON 128 keeps its image number as the text "#128" and,
  // with no size given, has width and height 0.
  const std::vector<DialogControl> expected = {
      {IDC_STATIC, "STATIC", "&Path:", child | SS_LEFT | WS_GROUP, 0, 0, 7, 7, 30, 8},
      {104, "EDIT", "", child | ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE, 0, 40, 5, 150, 12},
      {1040, "ListSelClass", "", child | WS_VSCROLL | WS_TABSTOP, 0, 0, 7, 20, 170, 70},
      {105, "BUTTON", "Rebuild", child | BS_AUTOCHECKBOX | WS_TABSTOP, 0, 0, 7, 95, 80, 10},
      {106, "COMBOBOX", "", child | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0, 0, 7, 30, 80, 60},
      {107, "LISTBOX", "", child | LBS_NOTIFY | WS_BORDER, 0, 0, 90, 30, 80, 60},
      {108, "SCROLLBAR", "", child | SBS_HORZ, 0, 0, 0, 110, 250, 10},
      {IDC_STATIC, "BUTTON", "Mode", child | BS_GROUPBOX, 0, 0, 180, 20, 60, 40},
      {109, "BUTTON", "&Back up", child | BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP, 0, 0, 185, 30, 50, 10},
      {110, "BUTTON", "&Restore", child | BS_RADIOBUTTON | WS_TABSTOP, 0, 0, 185, 40, 50, 10},
      {111, "BUTTON", "C", child | BS_CHECKBOX | WS_TABSTOP, 0, 0, 0, 0, 1, 1},
      {112, "BUTTON", "A", child | BS_AUTOCHECKBOX | WS_TABSTOP, 0, 0, 0, 0, 1, 1},
      {113, "STATIC", "r", child | SS_RIGHT | WS_GROUP, 0, 0, 0, 0, 1, 1},
      {114, "STATIC", "c", child | SS_CENTER | WS_GROUP, 0, 0, 0, 0, 1, 1},
      {115, "STATIC", "#128", child | SS_ICON, 0, 0, 2, 3, 0, 0},
      {IDOK, "BUTTON", "OK", child | BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 0, 190, 100, 50, 14},
      {IDCANCEL, "BUTTON", "Cancel", WS_CHILD | WS_DISABLED | WS_TABSTOP, 0, 0, 130, 100, 50, 14},
  };
  // Must be fatal, since the loop below indexes both lists with the same counter.
  ASSERT_EQ(d->controls.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(d->controls[i], expected[i]) << "control " << i;

  auto busy = ParseDialogTemplate(Data(RT_DIALOG, 100));
  ASSERT_TRUE(busy);
  EXPECT_FALSE(busy->extended);
  // With no STYLE line the default applies, and CAPTION adds WS_CAPTION to it. There is no FONT
  // line, so DS_SETFONT is absent.
  EXPECT_EQ(busy->style, WS_POPUP | WS_BORDER | WS_SYSMENU | WS_CAPTION) << "the default dialog style";
  EXPECT_TRUE(busy->controls.empty());
  EXPECT_FALSE(busy->menu);
}

// The same tree shape in both formats: MENU with option words, and MENUEX with numeric id, type,
// state and help id.
TEST_F(RcCompilerTest, Menus) {
  ASSERT_TRUE(Compile(
      "InitMenu MENU\n"
      "BEGIN\n"
      "  POPUP \"&File\"\n"
      "  BEGIN\n"
      "    MENUITEM \"&Open...\\tCtrl+O\", 10001\n"
      "    MENUITEM SEPARATOR\n"
      "    MENUITEM \"&Print\", 10002, GRAYED, CHECKED\n"
      "    POPUP \"Recent\", GRAYED\n"
      "    BEGIN\n"
      "      MENUITEM \"1\", 10010 MENUBREAK\n"
      "    END\n"
      "  END\n"
      "  MENUITEM \"&Help\", 10999, HELP\n"
      "END\n"
      "7 MENUEX\n"
      "BEGIN\n"
      "  POPUP \"&Edit\", 40, , , 55\n"
      "  BEGIN\n"
      "    MENUITEM \"&Undo\", 10100, MFT_STRING, MFS_GRAYED\n"
      "    MENUITEM \"\", 0, MFT_SEPARATOR\n"
      "    MENUITEM \"Plain\"\n"
      "  END\n"
      "END\n"))
      << errors_.front();
  // The script spells the name InitMenu, so this lookup also depends on case folding.
  auto menu = ParseMenuTemplate(Data(RT_MENU, ResourceId::Named("initmenu")));
  ASSERT_TRUE(menu);
  using K = MenuItem::Kind;
  // Built apart to keep the tree below readable. Its item has MENUBREAK without a comma before it,
  // which the compiler must accept.
  MenuItem recent{K::kPopup, 0, MF_GRAYED, 0, "Recent", {{K::kItem, 10010, MF_MENUBREAK, 0, "1", {}}}};
  // The two options of Print are joined into one flag word, and the \t of the Open text is already
  // a real tab. The comparison covers the nested items as well.
  MenuTemplate expected{false, 0,
                        {{K::kPopup, 0, 0, 0, "&File",
                          {{K::kItem, 10001, 0, 0, "&Open...\tCtrl+O", {}},
                           {K::kSeparator, 0, MF_SEPARATOR, 0, "", {}},
                           {K::kItem, 10002, MF_GRAYED | MF_CHECKED, 0, "&Print", {}},
                           recent}},
                         {K::kItem, 10999, MF_HELP, 0, "&Help", {}}}};
  EXPECT_EQ(*menu, expected);

  auto ex = ParseMenuTemplate(Data(RT_MENU, 7));
  ASSERT_TRUE(ex);
  // The empty places in "40, , , 55" count as 0, so 55 lands in the help id. MFT_STRING is 0 and
  // leaves only MFS_GRAYED, and the item without an id gets id 0.
  MenuTemplate expected_ex{true, 0,
                           {{K::kPopup, 40, 0, 55, "&Edit",
                             {{K::kItem, 10100, MFS_GRAYED, 0, "&Undo", {}},
                              {K::kSeparator, 0, MFT_SEPARATOR, 0, "", {}},
                              {K::kItem, 0, 0, 0, "Plain", {}}}}}};
  EXPECT_EQ(*ex, expected_ex);
}

TEST_F(RcCompilerTest, Accelerators) {
  ASSERT_TRUE(Compile(
      "CrvAccTable ACCELERATORS\n"
      "BEGIN\n"
      "  \"^C\", 57634\n"
      "  VK_F1, 57670, VIRTKEY\n"
      "  \"o\", 10001, VIRTKEY, CONTROL, SHIFT\n"
      "  \"x\", 10002, ASCII, ALT, NOINVERT\n"
      "  VK_DELETE, 10003, VIRTKEY, CONTROL, ALT\n"
      "  65, 10004\n"
      "END\n"))
      << errors_.front();
  auto table = ParseAcceleratorTable(Data(RT_ACCELERATOR, ResourceId::Named("CRVACCTABLE")));
  ASSERT_TRUE(table);
  // "^C" becomes the control character 67 - 64 = 3 with no flags. With VIRTKEY the letter "o" is
  // stored as the key code 'O', while the ASCII entry keeps its lower-case 'x'. The bare 65 has no
  // option word and is taken as a character.
  const AcceleratorTable expected = {
      {0, 3, 57634},
      {FVIRTKEY, 0x70, 57670},
      {FVIRTKEY | FCONTROL | FSHIFT, 'O', 10001},
      {FALT | FNOINVERT, 'x', 10002},
      {FVIRTKEY | FCONTROL | FALT, 0x2E, 10003},
      {0, 'A', 10004},
  };
  EXPECT_EQ(*table, expected);
}

TEST_F(RcCompilerTest, RawDataFilesAndTypedResources) {
  ASSERT_TRUE(Compile(
      "#include \"ids.h\"\n"
      "293 RCDATA\n"
      "BEGIN\n"
      "  2, 104, \"@LIMIT(30)\\0\", 0x1234L, -1 L\"\xC3\xA9\"\n"
      "END\n"
      "kvzSortTable RT_SORTTABLE \"sort.bin\"\n"
      "Intro HELPDATA { 1, 2 }\n"
      "\"Quoted Name\" 301 PRELOAD { \"x\" }\n"
      "1 BITMAP \"img\\\\logo.bmp\"\n"
      "2 BITMAP \"img/logo.bmp\"\n"
      "3 ICON \"app.ico\"\n"
      "4 CURSOR DISCARDABLE \"hand.cur\"\n"))
      << errors_.front();
  // Numbers take two bytes, low byte first, and the L suffix makes it four: 0x1234L gives 34 12 00
  // 00. A literal gets no zero byte of its own; the one after the parenthesis comes from the
  // written \0. The L literal is stored as UTF-16, E9 00. The length 23 is explicit because the
  // data contains zeros.
  EXPECT_EQ(Data(RT_RCDATA, 293),
            Bytes(std::string("\x02\x00\x68\x00@LIMIT(30)\x00\x34\x12\x00\x00\xFF\xFF\xE9\x00", 23)));
  // RT_SORTTABLE is a macro from ids.h, so the type is the number 300.
  EXPECT_EQ(Data(300, ResourceId::Named("KVZSORTTABLE")), Bytes(files_["/src/sort.bin"]));
  // HELPDATA is not defined as a macro and therefore stays a type name.
  EXPECT_EQ(Data(ResourceId::Named("helpdata"), ResourceId::Named("intro")),
            Bytes(std::string("\x01\x00\x02\x00", 4)));
  // A quoted id may contain a space. The PRELOAD word leaves no trace in the data, which is the
  // single byte of "x".
  EXPECT_EQ(Data(301, ResourceId::Named("quoted name")), Bytes("x"));
  // Scripts 1 and 2 name the same file with a backslash and with a slash, and both must reach it.
  EXPECT_EQ(Data(RT_BITMAP, 1), Bytes(files_["/src/img/logo.bmp"]));
  EXPECT_EQ(Data(RT_BITMAP, 2), Bytes(files_["/src/img/logo.bmp"]));
  EXPECT_EQ(Data(RT_ICON, 3), Bytes(files_["/src/app.ico"]));
  EXPECT_EQ(Data(RT_CURSOR, 4), Bytes(files_["/src/hand.cur"]));
  // Searched one by one because the list also holds the header, and so that the test does not
  // depend on its order.
  for (const char* input : {"/src/sort.bin", "/src/img/logo.bmp", "/src/app.ico", "/src/hand.cur"})
    EXPECT_NE(std::find(inputs_.begin(), inputs_.end(), std::filesystem::path(input)), inputs_.end())
        << input << " is a dependency of the module";
}

// The skipped branch holds an unclosed quote, which would be an error if it were read.
TEST_F(RcCompilerTest, ConditionsAndDefines) {
  ASSERT_TRUE(Compile(
      "#define BASE 10\n"
      "#define NEXT BASE + 1\n"
      "#define TWICE (NEXT) * 2\n"
      "#if 0\n"
      "garbage that is never read \"\n"
      "#elif defined(BASE) && BASE >= 10\n"
      "STRINGTABLE BEGIN NEXT \"next\" TWICE \"twice\" END\n"
      "#else\n"
      "STRINGTABLE BEGIN 1 \"wrong branch\" END\n"
      "#endif\n"
      "#ifdef UNDEFINED\n"
      "#error never\n"
      "#endif\n"
      "#undef BASE\n"
      "#ifndef BASE\n"
      "STRINGTABLE BEGIN 5 \"undefined again\" END\n"
      "#endif\n"
      "#define LONG_ONE \\\n"
      "   40\n"
      "STRINGTABLE BEGIN LONG_ONE \"continued\" END\n"))
      << errors_.front();
  // NEXT expands to 10 + 1 = 11, and TWICE to (10 + 1) * 2 = 22. Both are used before the #undef
  // of BASE.
  EXPECT_EQ(String(11), "next");
  EXPECT_EQ(String(22), "twice");
  EXPECT_EQ(String(5), "undefined again");
  EXPECT_EQ(String(40), "continued");
  // A fifth text would mean that the #else branch was compiled too.
  EXPECT_EQ(module_->string_count(), 4u);
}

TEST_F(RcCompilerTest, BadInputGivesTheLineAndACause) {
  const ErrorCase cases[] = {
      {"open string", "STRINGTABLE\nBEGIN\n  1 \"no end\nEND\n", 3, "not closed"},
      {"outside the code page", "STRINGTABLE\nBEGIN\n  1 \"ok\"\n  2 \"\xE4\xB8\xAD\"\nEND\n", 4, "Windows-1252"},
      {"not UTF-8", "STRINGTABLE BEGIN\n 1 \"\xFC\" END\n", 2, "Windows-1252"},
      {"unknown name", "STRINGTABLE\nBEGIN\n  IDS_MISSING \"x\"\nEND\n", 3, "IDS_MISSING"},
      {"no END", "STRINGTABLE\nBEGIN\n  1 \"x\"\n", 2, "no END"},
      {"no type", "\n\n100\n", 3, "no type"},
      {"bad control", "1 DIALOG 0,0,10,10\nBEGIN\n  BUTTONX \"x\", 1, 0, 0, 1, 1\nEND\n", 3, "BUTTONX"},
      {"missing comma", "1 DIALOG 0,0,10,10\nBEGIN\n  LTEXT \"x\" 1, 0, 0, 1, 1\nEND\n", 3, "expected ','"},
      {"missing image", "\n1 BITMAP \"nothere.bmp\"\n", 2, "cannot read file \"nothere.bmp\""},
      {"not an image", "1 ICON \"img/logo.bmp\"\n", 1, "not an .ico file"},
      {"word too big", "1 RCDATA\nBEGIN\n  1,\n  70000\nEND\n", 4, "16 bits"},
      {"open #if", "#if 1\nSTRINGTABLE BEGIN 1 \"x\" END\n", 3, "#if without #endif"},
      {"stray #endif", "\n#endif\n", 2, "without #if"},
      {"missing header", "#include \"nothere.h\"\n", 1, "cannot open include file"},
      {"self reference", "#define A A\nSTRINGTABLE BEGIN A \"x\" END\n", 2, "refers to itself"},
      {"macro with arguments", "#define F(x) x\nSTRINGTABLE BEGIN F(1) \"x\" END\n", 2, "arguments"},
      {"same text twice", "STRINGTABLE\nBEGIN\n  7 \"a\"\n  7 \"b\"\nEND\n", 4, "first at /src/app.rc:3"},
      {"bad accelerator", "1 ACCELERATORS\nBEGIN\n  \"^1\", 5\nEND\n", 3, "letter"},
      {"long key", "1 ACCELERATORS\nBEGIN\n  \"ab\", 5, VIRTKEY\nEND\n", 3, "one character"},
      {"bad menu option", "1 MENU\nBEGIN\n  MENUITEM \"x\", 5, BOLD\nEND\n", 3, "menu option"},
      {"division by zero", "STRINGTABLE BEGIN\n 1/0 \"x\" END\n", 2, "division by zero"},
      {"number too big", "STRINGTABLE BEGIN\n 99999999999 \"x\" END\n", 2, "32 bits"},
      {"#error", "\n#error stop here\n", 2, "stop here"},
      {"unsupported kind", "1 VERSIONINFO\n", 1, "not supported"},
      {"open comment", "/* one\ntwo\n", 1, "comment is not closed"},
  };
  ExpectErrors(cases);
}

std::string Repeat(std::string_view text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// Each #define doubles the one before: A<n> grows into 2^n tokens.
std::string DoublingDefines(int count) {
  // A0 takes a line of its own, so a count of 30 makes 31 lines; the line numbers in the cases
  // below build on that.
  std::string out = "#define A0 1\n";
  // For i = 2 this adds "#define A2 A1 A1", which ends up as four tokens.
  for (int i = 1; i <= count; ++i)
    out += "#define A" + std::to_string(i) + " A" + std::to_string(i - 1) + " A" + std::to_string(i - 1) + "\n";
  return out;
}

// Past a bound the compiler stops with an error instead of running out of stack
// or memory, or running for minutes.
TEST_F(RcCompilerTest, HostileSourcesStopAtABoundWithTheLine) {
  // A30 grows into 2^30 tokens while no name is nested more than 30 deep.
  const std::string defines = DoublingDefines(30);  // lines 1 to 31
  // 60000 tokens, used on lines 3 and on: the 18th use passes 2^20 tokens.
  const std::string long_define = "#define L " + Repeat("1,", 30000) + "\n";
  const ErrorCase cases[] = {
      {"deep parentheses", "STRINGTABLE BEGIN\n" + Repeat("(", 100000) + "1" + Repeat(")", 100000) +
                               " \"x\" END\n", 2, "nested more than 256 deep"},
      {"deep unary operators", "\nSTRINGTABLE BEGIN\n" + Repeat("-~!", 40000) + "1 \"x\" END\n", 3,
       "nested more than 256 deep"},
      {"deep parentheses in #if", "\n#if " + Repeat("(", 100000) + "1\n#endif\n", 2, "nested more than 256 deep"},
      {"#if nested too deeply", Repeat("#if 1\n", 100000), 257, "#if nested more than 256 deep"},
      {"#ifdef nested too deeply", Repeat("#ifdef X\n", 300), 257, "#ifdef nested more than 256 deep"},
      {"doubling #defines", defines + "1 RCDATA BEGIN\n A30\nEND\n", 33,
       "#define A30 expands to more than 65536 tokens"},
      {"doubling #defines in #if", defines + "#if A30\n#endif\n", 32,
       "#define A30 expands to more than 65536 tokens"},
      {"a long #define used often", long_define + "1 RCDATA BEGIN\n" + Repeat("L\n", 100) + "END\n", 20,
       "expand to more than 1048576 tokens"},
  };
  ExpectErrors(cases);
}

TEST_F(RcCompilerTest, ANumberOrIdGivenInTwoScriptsNamesBothPlaces) {
  // b.rc and c.rc each repeat one id of a.rc. In d.rc, TBL 300 clashes with Tbl 300 because names
  // ignore case, while Tbl 301 has another type and is accepted.
  EXPECT_FALSE(Compile({{"a.rc", "STRINGTABLE\nBEGIN\n  1000 \"first\"\nEND\n"
                                  "100 DIALOG 0, 0, 1, 1\nBEGIN\nEND\n"
                                  "Tbl 300 { 1 }\n"},
                        {"b.rc", "\nSTRINGTABLE\nBEGIN\n  1000 \"second\"\nEND\n"},
                        {"c.rc", "100 DIALOGEX 0, 0, 1, 1\nBEGIN\nEND\n"},
                        {"d.rc", "TBL 300 { 2 }\nTbl 301 { 3 }\n"}}));
  // Three errors from three different scripts show that compiling goes on after a failed one.
  ASSERT_EQ(errors_.size(), 3u);
  EXPECT_EQ(errors_[0], "/src/b.rc:4: error: text 1000 is defined twice (first at /src/a.rc:3)");
  // DIALOG and DIALOGEX make the same resource type, so they share one set of ids.
  EXPECT_EQ(errors_[1], "/src/c.rc:1: error: dialog 100 is defined twice (first at /src/a.rc:5)");
  EXPECT_EQ(errors_[2],
            "/src/d.rc:1: error: resource of type 300 TBL is defined twice (first at /src/a.rc:8)");
  EXPECT_EQ(String(1000), "first") << "the first definition stays";
}

}  // namespace
