/*
 * Describes the members of the automation classes in tables and turns a caller's arguments into
 * what those members take. A member is found by id or name, ConvertAutomationArguments checks the
 * arguments against its parameter list and fills in fallbacks, and a row with a builder then lays
 * the converted values out as DdeArguments in the order its command reads them. Rows with nullptr
 * in the last place have no such command. Position in a table is the dispatch id, so the order of
 * rows is part of the interface. Dates pass between ISO text and the OLE number at the end of the
 * file.
 */
#include "integration/automation_members.h"

#include "core/collation.h"
#include "oledocs/document_automation.h"
#include "core/text_store.h"
#include "platform/codepage/cp1252.h"

#include <QDateTime>

#include <initializer_list>

namespace {

using P = AutomationParam;
// Letters keep the table rows short, and their case matters: S, N, L, A and T are the optional
// kinds, but V, D and Y are not the optional forms of anything. The letters o, l and t are
// outputs, for which the caller supplies no argument.
constexpr ParamKind s = ParamKind::kText;
constexpr ParamKind n = ParamKind::kShort;
constexpr ParamKind i = ParamKind::kLong;
constexpr ParamKind b = ParamKind::kBool;
constexpr ParamKind o = ParamKind::kShortOut;
constexpr ParamKind S = ParamKind::kOptText;
constexpr ParamKind N = ParamKind::kOptShort;
constexpr ParamKind L = ParamKind::kOptLooseShort;
constexpr ParamKind A = ParamKind::kOptAnyShort;
constexpr ParamKind V = ParamKind::kVariant;
constexpr ParamKind d = ParamKind::kDouble;
constexpr ParamKind D = ParamKind::kDate;
constexpr ParamKind y = ParamKind::kArray;
constexpr ParamKind Y = ParamKind::kArrayInOut;
constexpr ParamKind l = ParamKind::kLongOut;
constexpr ParamKind t = ParamKind::kTextOut;
constexpr ParamKind T = ParamKind::kOptDate;

// Ids of message texts for GetText. Mismatch puts the parameter's position in place of %1 in the
// first.
constexpr int kTextTypeMismatch = 34177;
constexpr int kTextMissingThird = 34181;

// An argument as the command reads it: texts in Windows-1252, numbers in
// decimal, truth values as the truth keywords.
std::string Text(const QVariant& value) {
  // The choice goes by the type the variant holds, so a converted truth value gives "True" and the
  // number 3 gives "3".
  switch (value.metaType().id()) {
    case QMetaType::QString: return QStringToAnsi(value.toString());
    case QMetaType::Bool: return value.toBool() ? "True" : "False";
    // A missing optional parameter without a fallback arrives invalid. It becomes an empty value
    // and still fills its place, so the values after it do not move up.
    case QMetaType::UnknownType: return std::string();
    default: return std::to_string(value.toInt());
  }
}

// The values are sent in the order listed; this is the way to build a command whose order differs
// from the member's.
DdeArguments Command(const char* name, std::initializer_list<std::string> values) {
  DdeArguments args;
  args.name = name;
  args.values = values;
  return args;
}

// Relies on the converter giving one entry for each parameter, missing ones included, so value k
// of the command is parameter k of the member.
DdeArguments InOrder(const char* name, const AutomationArguments& a) {
  DdeArguments args;
  args.name = name;
  for (const QVariant& value : a) args.values.push_back(Text(value));
  return args;
}

// A long date format writes a comma that the command would take for the end of
// the argument.
std::string DateWithoutCommas(const QVariant& value) {
  std::string date = Text(value);
  // Each comma turns into a space and the length stays the same: "May 4, 1999" becomes "May 4
  // 1999", with two spaces.
  for (char& c : date)
    if (c == ',') c = ' ';
  return date;
}

// Puts the keyword in front of the member's own arguments. SearchByLastName("Smith") is filled up
// with 2, 1, 1 and goes out as LastName, Smith, 2, 1, 1.
DdeArguments Search(const char* keyword, const AutomationArguments& a) {
  DdeArguments args = InOrder("SearchBy", a);
  args.values.insert(args.values.begin(), keyword);
  return args;
}

// Passes the parameters through as they stand; use it only where the member and the command agree
// on number and order.
#define IN_ORDER(name) [](const AutomationArguments& a) { return InOrder(name, a); }
#define BARE(name) [](const AutomationArguments&) { return Command(name, {}); }
// Reads the first argument without a check, so the row must declare a parameter. A truth value the
// caller left out has already become false and is sent as "False".
#define TRUTH(name) [](const AutomationArguments& a) { return Command(name, {a[0].toBool() ? "True" : "False"}); }
// For searches whose member name fixes the keyword. Where the caller passes the keyword as first
// argument, IN_ORDER("SearchBy") is used instead.
#define SEARCH(keyword) [](const AutomationArguments& a) { return Search(keyword, a); }

// Ids must run from 1 without a gap, because FindAutomationMember uses id - 1 as the index and
// ApplicationDriver calls by the same numbers; add new rows at the end. The second part of a P is
// the fallback for a missing argument, written as text even for numbers. The tables are filled
// during static initialisation, so no other file's static initialiser may read them.
const std::vector<AutomationMember> kApplicationMembers = {
    {1, "GetActiveWindow", {}, ResultKind::kText, -1, nullptr},
    {2, "GetCurrentDBPath", {}, ResultKind::kText, -1, nullptr},
    {3, "GetCurrentUser", {}, ResultKind::kText, -1, nullptr},
    {4, "GetBusyIndicator", {}, ResultKind::kBool, -1, nullptr},
    {5, "GetSecurityStatus", {}, ResultKind::kBool, -1, nullptr},
    {6, "GetDatabaseList", {}, ResultKind::kText, -1, nullptr},
    {7, "GetVisibilityState", {}, ResultKind::kText, -1, nullptr},
    {8, "SetVisibilityState", {P{s, nullptr}}, ResultKind::kNone, -1, nullptr},
    {9, "OpenDatabase", {P{s, nullptr}, P{S, ""}, P{S, ""}, P{S, ""}, P{S, ""}}, ResultKind::kNone, 12,
     IN_ORDER("OpenDatabase")},
    {10, "AddNewCategory",
     {P{s, nullptr}, P{s, nullptr}, P{s, nullptr}, P{N, "0"}, P{N, "0"}, P{N, "1"}, P{N, "1"}, P{N, "1"}},
     ResultKind::kNone, 21, IN_ORDER("InsertNewCategory")},
    {11, "MakeMarkedListActive", {}, ResultKind::kNone, 32, BARE("MakeMarkedListActive")},
    {12, "ActivateWindow", {P{s, nullptr}}, ResultKind::kNone, 10, IN_ORDER("ActivateWindow")},
    {13, "CreateListToFile", {P{s, nullptr}, P{s, nullptr}}, ResultKind::kNone, 34, IN_ORDER("CreateListToFile")},
    {14, "CatalogList", {P{s, nullptr}, P{S, ""}, P{S, nullptr}, P{N, "0"}, P{N, "0"}}, ResultKind::kNone, 33,
     [](const AutomationArguments& a) {
       // The command wants a flag in second place that tells whether a third text was given, and
       // the member has no parameter for it. ("x", "a", "b") goes out as x, 1, a, b, 0, 0; without
       // "b" it is x, 0, a, an empty value, 0, 0.
       const std::string third = Text(a[2]);
       return Command("CatalogList",
                      {Text(a[0]), third.empty() ? "0" : "1", Text(a[1]), third, Text(a[3]), Text(a[4])});
     }},
    {15, "ListOfCategories", {P{s, nullptr}, P{S, nullptr}, P{S, nullptr}}, ResultKind::kNone, 22,
     [](const AutomationArguments& a) {
       // "headings" takes the file alone; "items" the field and the file.
       if (CollateCompareN(Text(a[0]).c_str(), "headings", 10) == 0)
         return Command("ListOfCategories", {Text(a[0]), Text(a[2])});
       // Both optional texts have null fallbacks; one left out is sent as an empty value, which
       // keeps the file in third place.
       return Command("ListOfCategories", {Text(a[0]), Text(a[1]), Text(a[2])});
     }},
    {16, "SetAlarm", {P{s, nullptr}}, ResultKind::kNone, 23, IN_ORDER("SetAlarm")},
    {17, "SetCloseAlert", {P{n, nullptr}, P{S, ""}}, ResultKind::kNone, 27, IN_ORDER("SetCloseAlert")},
    {18, "RunMacro", {P{s, nullptr}, P{N, "1"}}, ResultKind::kNone, 26, IN_ORDER("RunMacro")},
    {19, "StartEditor", {}, ResultKind::kNone, 24, BARE("StartTemplate")},
    {20, "ShowBuildListDlg", {P{b, nullptr}}, ResultKind::kNone, 30, TRUTH("ShowListBuild")},
    {21, "GetCurrentRecordObject", {}, ResultKind::kObject, -1, nullptr},
    {22, "CloseDatabase", {}, ResultKind::kNone, 31, BARE("CloseDatabase")},
    {23, "CrvYield", {}, ResultKind::kNone, -1, nullptr},
    {24, "IsSecurityOnInDatabase", {P{s, nullptr}}, ResultKind::kLong, -1, nullptr},
    {25, "ValidateUserInDatabase",
     {P{s, nullptr}, P{s, nullptr}, P{s, nullptr}, P{o, nullptr}, P{o, nullptr}, P{o, nullptr}, P{o, nullptr},
      P{o, nullptr}, P{o, nullptr}},
     ResultKind::kBool, -1, nullptr},
    {26, "GetLastError", {}, ResultKind::kLong, -1, nullptr},
    {27, "ImportMTIFile", {P{s, nullptr}}, ResultKind::kBool, -1, nullptr},
    {28, "CreateDocumentRecord2",
     {P{s, nullptr}, P{i, nullptr}, P{s, nullptr}, P{s, nullptr}, P{s, nullptr}, P{s, nullptr}, P{b, nullptr}},
     ResultKind::kObject, -1, nullptr},
    {29, "GetDocumentRecordQuery", {}, ResultKind::kObject, -1, nullptr},
    {30, "GetDirectDataAccessObject", {P{V, nullptr}}, ResultKind::kObject, -1, nullptr},
};

// The second parameter is of the kind that raises no mismatch: whatever is not a short counts as
// 0.
#define NOTE_PARAMS {P{s, nullptr}, P{A, "0"}, P{S, ""}}
// One text and three optional shorts that fall back to 2, 1, 1; SEARCH adds the keyword in front.
#define SEARCH_NAME_PARAMS {P{s, nullptr}, P{N, "2"}, P{N, "1"}, P{N, "1"}}
// Two texts and four optional shorts. In the company and address searches the first text is the
// keyword itself, while SearchByLastChangeDate uses both as values behind its own keyword.
#define SEARCH_PAIR_PARAMS {P{s, nullptr}, P{s, nullptr}, P{N, "2"}, P{N, "1"}, P{N, "1"}, P{N, "1"}}

// CurrentRecordDriver calls these rows by number, so the ids must stay as they are. Rows 29 to 38
// all build the one command SearchBy. In the notes on reordered rows p5 is the fifth parameter,
// a[4]. AddHotListTask with only its three texts is sent as date, time, text, an empty value, 0,
// 0, 1, 0, 0: the 1 is the fallback of p4, moved to seventh place.
const std::vector<AutomationMember> kCurrentRecordMembers = {
    {1, "GetApplicationObject", {}, ResultKind::kObject, -1, nullptr},
    {2, "GetListCount", {}, ResultKind::kLong, -1, nullptr},
    {3, "SetFieldValue", {P{s, nullptr}, P{s, nullptr}}, ResultKind::kNone, -1, nullptr},
    {4, "AddNote", NOTE_PARAMS, ResultKind::kNone, -1, nullptr},
    {5, "AddMailMergeNote", NOTE_PARAMS, ResultKind::kNone, -1, nullptr},
    {6, "AddPhoneCallNote", NOTE_PARAMS, ResultKind::kNone, -1, nullptr},
    {7, "AddTimedNote", NOTE_PARAMS, ResultKind::kNone, -1, nullptr},
    {8, "AddCrvMergeNote", NOTE_PARAMS, ResultKind::kNone, -1, nullptr},
    {9, "GetFieldValue", {P{s, nullptr}}, ResultKind::kText, -1, nullptr},
    {10, "IsRecordMarked", {}, ResultKind::kBool, -1, nullptr},
    {11, "Dial", {P{s, nullptr}, P{S, ""}}, ResultKind::kNone, 18, IN_ORDER("Dial")},
    {12, "ExecuteUpdate", {P{b, nullptr}}, ResultKind::kNone, 2, TRUTH("ExecuteUpdate")},
    {13, "InitAndCreateRecord", {P{s, nullptr}, P{s, nullptr}, P{S, ""}, P{S, ""}}, ResultKind::kNone, 6,
     IN_ORDER("InitAndCreateRecord")},
    {14, "AddAppointment",
     {P{s, nullptr}, P{s, nullptr}, P{s, nullptr}, P{s, nullptr}, P{N, "1"}, P{N, "0"}, P{N, "0"}, P{N, "0"},
      P{S, ""}, P{N, "0"}},
     ResultKind::kNone, 19,
     [](const AutomationArguments& a) {
       // (date, start, end, p6, p7, text, p9, p10, p8, p5): p5 the link flag last.
       return Command("InsertAppointment", {DateWithoutCommas(a[0]), Text(a[1]), Text(a[2]), Text(a[5]),
                                            Text(a[6]), Text(a[3]), Text(a[8]), Text(a[9]), Text(a[7]),
                                            Text(a[4])});
     }},
    {15, "AddHotListTask",
     {P{s, nullptr}, P{s, nullptr}, P{s, nullptr}, P{N, "1"}, P{N, "0"}, P{N, "0"}, P{N, "0"}, P{S, ""},
      P{N, "0"}},
     ResultKind::kNone, 20,
     [](const AutomationArguments& a) {
       // (date, time, text, p8, p9, p7, p4, p5, p6): p4 the link flag seventh.
       return Command("InsertHotlistTask", {DateWithoutCommas(a[0]), Text(a[1]), Text(a[2]), Text(a[7]),
                                            Text(a[8]), Text(a[6]), Text(a[3]), Text(a[4]), Text(a[5])});
     }},
    {16, "AddNoteFromClipboard", {P{s, nullptr}, P{A, "0"}, P{S, ""}}, ResultKind::kNone, 5,
     IN_ORDER("InsertNotefromClipboard")},
    {17, "AddOLEDocument",
     {P{s, nullptr}, P{S, ""}, P{S, ""}, P{L, "0"}, P{L, "0"}, P{L, "0"}, P{L, "0"}, P{L, "0"}, P{S, ""}},
     ResultKind::kNone, 35, IN_ORDER("InsertOLEDocument")},
    {18, "ListAll", {P{s, nullptr}}, ResultKind::kNone, 16, IN_ORDER("ListAll")},
    {19, "MarkRecord", {P{s, nullptr}}, ResultKind::kNone, 13, IN_ORDER("Mark")},
    {20, "RefreshWindows", {P{b, nullptr}}, ResultKind::kNone, 8, TRUTH("RefreshOtherWindows")},
    {21, "ScrollList", {P{s, nullptr}}, ResultKind::kNone, 14, IN_ORDER("ScrollList")},
    {22, "SetCategoryDelimiter", {P{s, nullptr}}, ResultKind::kNone, 9, IN_ORDER("SetCategoryDelimiter")},
    {23, "SetListColumns", {P{s, nullptr}}, ResultKind::kNone, 28, IN_ORDER("SetListColumns")},
    {24, "SetUpdateMode", {P{s, nullptr}}, ResultKind::kNone, 7, IN_ORDER("SetUpdateMode")},
    {25, "SortOnColumn", {P{n, nullptr}}, ResultKind::kNone, 29, IN_ORDER("SortOnColumn")},
    {26, "StartDocument", {}, ResultKind::kNone, 25, BARE("StartDocument")},
    {27, "Transfer",
     {P{s, nullptr}, P{S, ""}, P{S, ""}, P{S, ""}, P{S, ""}, P{N, "1"}, P{N, "1"}, P{N, "1"}, P{N, "1"},
      P{N, "1"}, P{S, ""}, P{N, "1"}, P{N, "0"}, P{N, "0"}, P{N, "0"}, P{S, ""}},
     ResultKind::kNone, 15, IN_ORDER("Transfer")},
    {28, "UndoSearch", {}, ResultKind::kNone, 4, BARE("UndoSearch")},
    {29, "SearchByClientID", {P{s, nullptr}, P{N, "0"}, P{N, "2"}}, ResultKind::kNone, 3,
     SEARCH("ClientIDContNo")},
    {30, "SearchByLastName", SEARCH_NAME_PARAMS, ResultKind::kNone, 3, SEARCH("LastName")},
    {31, "SearchByFirstName", SEARCH_NAME_PARAMS, ResultKind::kNone, 3, SEARCH("FirstName")},
    {32, "SearchByPosition", SEARCH_NAME_PARAMS, ResultKind::kNone, 3, SEARCH("Position")},
    {33, "SearchByCompany", SEARCH_PAIR_PARAMS, ResultKind::kNone, 3, IN_ORDER("SearchBy")},
    {34, "SearchByAddress", SEARCH_PAIR_PARAMS, ResultKind::kNone, 3, IN_ORDER("SearchBy")},
    {35, "SearchByPhone", {P{n, nullptr}, P{s, nullptr}, P{N, "2"}, P{N, "1"}, P{N, "1"}, P{N, "1"}},
     ResultKind::kNone, 3,
     [](const AutomationArguments& a) {
       // The number becomes part of the keyword: phone 3 gives Phone3, while 0 or 7 gives Phone1.
       const int phone = a[0].toInt();
       DdeArguments args = InOrder("SearchBy", a);
       // The keyword replaces the number in first place and is not inserted before it, so (3,
       // "555") goes out as Phone3, 555, 2, 1, 1, 1.
       args.values[0] = "Phone" + std::to_string(phone >= 1 && phone <= 4 ? phone : 1);
       return args;
     }},
    {36, "SearchByLastChangeDate", SEARCH_PAIR_PARAMS, ResultKind::kNone, 3, SEARCH("LastChangeDate")},
    {37, "SearchByCategories",
     {P{s, nullptr}, P{s, nullptr}, P{S, ""}, P{N, "1"}, P{N, "2"}, P{N, "1"}, P{N, "1"}, P{N, "1"}},
     ResultKind::kNone, 3, SEARCH("Categories")},
    {38, "SearchByNotes",
     {P{s, nullptr}, P{S, ""}, P{S, ""}, P{N, "0"}, P{N, "2"}, P{N, "1"}, P{N, "1"}, P{N, "1"}},
     ResultKind::kNone, 3, SEARCH("Notes")},
    {39, "CrvYield", {}, ResultKind::kNone, -1, nullptr},
    {40, "GetListMarkedCount", {}, ResultKind::kLong, -1, nullptr},
    {41, "CreateDocumentRecord", {P{s, nullptr}, P{s, nullptr}, P{s, nullptr}, P{s, nullptr}, P{b, nullptr}},
     ResultKind::kObject, -1, nullptr},
    {42, "IsSearchInProgress", {}, ResultKind::kBool, -1, nullptr},
};

// The default case of AutomationMembers returns this table, so a class without a case of its own
// gets these two members.
const std::vector<AutomationMember> kInstanceMembers = {
    {1, "GetApplicationObject", {}, ResultKind::kObject, -1, nullptr},
    {2, "GetCurrentRecordObject", {}, ResultKind::kObject, -1, nullptr},
};

// The document library's objects: properties and methods alike are members.
const std::vector<AutomationMember> kDocumentQueryMembers = {
    {1, "Description", {}, ResultKind::kText, -1, nullptr},
    {2, "ClientID", {}, ResultKind::kText, -1, nullptr},
    {3, "ContactNo", {}, ResultKind::kLong, -1, nullptr},
    {4, "Owner", {}, ResultKind::kText, -1, nullptr},
    {5, "date", {}, ResultKind::kDate, -1, nullptr},
    {6, "StartQuery", {P{s, nullptr}, P{b, nullptr}, P{D, nullptr}, P{D, nullptr}, P{b, nullptr}}, ResultKind::kBool,
     -1, nullptr},
    {7, "FetchNext", {P{l, nullptr}}, ResultKind::kBool, -1, nullptr},
    {8, "EndQuery", {}, ResultKind::kNone, -1, nullptr},
    {9, "OpenDocumentRecord", {P{i, nullptr}}, ResultKind::kObject, -1, nullptr},
    {10, "StartQuery2", {P{s, nullptr}, P{i, nullptr}, P{s, nullptr}}, ResultKind::kBool, -1, nullptr},
};

// A single step to another object: the appointment members themselves are in
// kAppointmentDataMembers.
const std::vector<AutomationMember> kDirectDataAccessMembers = {
    {1, "GetAppointmentObject", {}, ResultKind::kObject, -1, nullptr},
};

// p6 (a number whose value is not stored), p7, p8 (the alarm), p9, p10 (the code)
// and p11 follow the fixed parameters. Dates read back come as ISO texts.
#define APPOINTMENT_OPTIONS P{N, nullptr}, P{N, "0"}, P{T, nullptr}, P{N, "0"}, P{S, ""}, P{N, "0"}

// AddAppointment returns its first two numbers, so the caller's first argument is the date at
// position 3, and a bad one is reported as position 3. ModifyAppointment takes the same two
// numbers as inputs, and there the dates are the third and fourth arguments. GetAppointment takes
// two numbers and returns the other ten parameters.
const std::vector<AutomationMember> kAppointmentDataMembers = {
    {1, "AddAppointment", {P{l, nullptr}, P{l, nullptr}, P{D, nullptr}, P{D, nullptr}, P{s, nullptr}, APPOINTMENT_OPTIONS},
     ResultKind::kBool, -1, nullptr},
    {2, "ModifyAppointment", {P{i, nullptr}, P{i, nullptr}, P{D, nullptr}, P{D, nullptr}, P{s, nullptr}, APPOINTMENT_OPTIONS},
     ResultKind::kBool, -1, nullptr},
    {3, "GetAppointment",
     {P{i, nullptr}, P{i, nullptr}, P{t, nullptr}, P{t, nullptr}, P{t, nullptr}, P{o, nullptr}, P{o, nullptr},
      P{t, nullptr}, P{o, nullptr}, P{t, nullptr}, P{o, nullptr}, P{t, nullptr}},
     ResultKind::kBool, -1, nullptr},
    {4, "DeleteAppointment", {P{i, nullptr}, P{i, nullptr}}, ResultKind::kBool, -1, nullptr},
    {5, "OpenFile", {}, ResultKind::kBool, -1, nullptr},
    {6, "CloseFile", {}, ResultKind::kBool, -1, nullptr},
};

// RootStorage gives out an object, through which the members of kDocumentStorageMembers can be
// reached.
const std::vector<AutomationMember> kDocumentRootMembers = {
    {1, "RootStorage", {}, ResultKind::kObject, -1, nullptr},
    {2, "CloseDocumentRecord", {}, ResultKind::kBool, -1, nullptr},
};

// Each stored type has its own pair of write and read members. The arrays of members 10 and 15
// pass the converter unchecked, so a value of another type there causes no mismatch at this stage.
const std::vector<AutomationMember> kDocumentStorageMembers = {
    {1, "CreateStorage", {P{s, nullptr}}, ResultKind::kObject, -1, nullptr},
    {2, "OpenStorage", {P{s, nullptr}}, ResultKind::kObject, -1, nullptr},
    {3, "CloseStorage", {}, ResultKind::kBool, -1, nullptr},
    {4, "GetStorageInterface", {}, ResultKind::kObject, -1, nullptr},
    {5, "WriteStringToStorage", {P{s, nullptr}, P{s, nullptr}}, ResultKind::kBool, -1, nullptr},
    {6, "WriteDateToStorage", {P{s, nullptr}, P{D, nullptr}}, ResultKind::kBool, -1, nullptr},
    {7, "WriteBoolToStorage", {P{s, nullptr}, P{b, nullptr}}, ResultKind::kBool, -1, nullptr},
    {8, "WriteDoubleToStorage", {P{s, nullptr}, P{d, nullptr}}, ResultKind::kBool, -1, nullptr},
    {9, "WriteLongToStorage", {P{s, nullptr}, P{i, nullptr}}, ResultKind::kBool, -1, nullptr},
    {10, "WriteArrayToStorage", {P{s, nullptr}, P{y, nullptr}}, ResultKind::kBool, -1, nullptr},
    {11, "ReadStringFromStorage", {P{s, nullptr}}, ResultKind::kText, -1, nullptr},
    {12, "ReadDoubleFromStorage", {P{s, nullptr}}, ResultKind::kDouble, -1, nullptr},
    {13, "ReadDateFromStorage", {P{s, nullptr}}, ResultKind::kDate, -1, nullptr},
    {14, "ReadBoolFromStorage", {P{s, nullptr}}, ResultKind::kBool, -1, nullptr},
    {15, "ReadArrayFromStorage", {P{s, nullptr}, P{Y, nullptr}}, ResultKind::kBool, -1, nullptr},
    {16, "ReadLongFromStorage", {P{s, nullptr}}, ResultKind::kLong, -1, nullptr},
};

// The opportunity object: 100 members in their dispatch order. The record members
// of each library kind follow one pattern; their numbers travel in the kind's
// own types (16-bit n, 32-bit i, double d).
struct OpportunityKindShape {
  // Joined to a verb to make the member names, as in "ReadFirst" + "Step".
  const char* singular;
  // Whether a second text follows the first one, which all kinds have.
  bool description;
  bool code;
  // The numbers that follow the texts when a record is written. numbersOut must list the same
  // numbers in the same order with the matching output kinds, or a record would read back
  // differently from how it was written.
  std::vector<ParamKind> numbersIn;
  std::vector<ParamKind> numbersOut;
};

// The cases give the parameter pattern of one kind. Activity has the longest: three texts and six
// numbers. Kind 23 has no case and takes the default, so another unknown number would also come
// out as RoleStanding.
OpportunityKindShape Shape(int kind) {
  switch (kind) {
    case 0: return {"Strategy", true, false, {n, n, i, i, d}, {o, o, l, l, ParamKind::kDoubleOut}};
    case 11: return {"Step", true, false, {n, i, i, d}, {o, l, l, ParamKind::kDoubleOut}};
    case 21: return {"Activity", true, true, {n, i, i, d, n, i}, {o, l, l, ParamKind::kDoubleOut, o, l}};
    case 12: return {"Factor", true, false, {n}, {o}};
    case 13: return {"Role", true, false, {}, {}};
    case 22: return {"FactorStanding", false, false, {n, n}, {o, o}};
    default: return {"RoleStanding", false, false, {n}, {o}};
  }
}

std::vector<AutomationMember> MakeOpportunityMembers() {
  static std::vector<std::string> names;  // the members keep pointers into it
  // The reserve must cover all the names, 100 at present. If the vector grew past it, the strings
  // would move and the pointers already stored in the members could dangle.
  names.reserve(120);
  std::vector<AutomationMember> members;
  // The id is the number of members so far plus one, so the order of the add calls below fixes the
  // dispatch ids, and a call put in the middle shifts each id after it. The result is a 32-bit
  // number unless the call says otherwise.
  auto add = [&](std::string name, std::vector<AutomationParam> params, ResultKind result = ResultKind::kLong) {
    names.push_back(std::move(name));
    members.push_back({static_cast<int>(members.size()) + 1, names.back().c_str(), std::move(params), result, -1,
                       nullptr});
  };
  constexpr ParamKind t = ParamKind::kTextOut;
  // An in-out number uses up one of the caller's arguments, unlike a pure output; left out, it
  // starts as 0.
  constexpr ParamKind io = ParamKind::kLongInOut;
  // Builds the text parameters of a kind, as inputs or outputs by the kind passed in, so that both
  // directions keep the same order.
  auto texts = [&](const OpportunityKindShape& k, ParamKind kind) {
    std::vector<AutomationParam> p{P{kind, nullptr}};
    if (k.description) p.push_back(P{kind, nullptr});
    if (k.code) p.push_back(P{kind, nullptr});
    return p;
  };
  // Takes the list by value and returns the longer copy.
  auto append = [](std::vector<AutomationParam> a, const std::vector<ParamKind>& kinds) {
    for (ParamKind kind : kinds) a.push_back(P{kind, nullptr});
    return a;
  };
  auto recordMembers = [&](int kind) {
    const OpportunityKindShape k = Shape(kind);
    const std::string name = k.singular;
    // For Step this gives two texts, a 16-bit number, two 32-bit numbers and a double, all as
    // outputs.
    std::vector<AutomationParam> outputs = append(texts(k, t), k.numbersOut);
    std::vector<AutomationParam> inputs = append(texts(k, s), k.numbersIn);
    // ReadFirst and ReadNext share this list. The truth value is the only input; the 32-bit number
    // after it and the record's fields come back.
    std::vector<AutomationParam> walk{P{b, nullptr}, P{l, nullptr}};
    walk.insert(walk.end(), outputs.begin(), outputs.end());
    // Here the 32-bit number is the input and only the fields come back.
    std::vector<AutomationParam> read{P{i, nullptr}};
    read.insert(read.end(), outputs.begin(), outputs.end());
    // Modify takes the 32-bit number from the caller, followed by all the fields.
    std::vector<AutomationParam> modify{P{i, nullptr}};
    modify.insert(modify.end(), inputs.begin(), inputs.end());
    // Add returns the number instead of taking it, so the caller's first argument is the first
    // text, at position 2.
    std::vector<AutomationParam> create{P{l, nullptr}};
    create.insert(create.end(), inputs.begin(), inputs.end());
    add("ReadFirst" + name, walk);
    add("ReadNext" + name, walk);
    add("Read" + name, read);
    // Strategies offer Add before Modify, every other kind Modify before Add.
    if (kind == 0) {
      // The order decides the ids: AddStrategy is 6 and ModifyStrategy 7, while ModifyStep is 12
      // and AddStep 13.
      add("Add" + name, create);
      add("Modify" + name, modify);
    } else {
      add("Modify" + name, modify);
      add("Add" + name, create);
    }
    // Delete closes each block of six in both orders, so the next kind starts six ids later.
    add("Delete" + name, {P{i, nullptr}});
  };
  add("OpenStratLibFiles", {});
  add("CloseStratLibFiles", {});
  // Seven blocks of six members take ids 3 to 44: Strategy starts at 3, Step at 9, Activity at 15
  // and RoleStanding, the last, at 39.
  for (int kind : {0, 11, 21, 12, 13, 22, 23}) recordMembers(kind);
  // Four links of six members each, ids 45 to 68. A link is addressed by two numbers, which the
  // walking members take and give back, and carries one 16-bit number besides.
  for (const char* link : {"StrategyStepLink", "StepActivityLink", "StrategyFactorLink", "StrategyRoleLink"}) {
    const std::string name = link;
    add("ReadFirst" + name, {P{b, nullptr}, P{io, nullptr}, P{io, nullptr}, P{o, nullptr}});
    add("ReadNext" + name, {P{b, nullptr}, P{io, nullptr}, P{io, nullptr}, P{o, nullptr}});
    add("Read" + name, {P{i, nullptr}, P{i, nullptr}, P{o, nullptr}});
    add("Modify" + name, {P{i, nullptr}, P{i, nullptr}, P{n, nullptr}});
    add("Add" + name, {P{i, nullptr}, P{i, nullptr}, P{n, nullptr}});
    add("Delete" + name, {P{i, nullptr}, P{i, nullptr}});
  }
  // These links carry no number of their own, so they have no Read or Modify. Ids 69 to 74; their
  // Delete members come later, at 87 and 88.
  for (const char* link : {"FactorStandingLink", "RoleStandingLink"}) {
    const std::string name = link;
    add("ReadFirst" + name, {P{b, nullptr}, P{io, nullptr}, P{io, nullptr}});
    add("ReadNext" + name, {P{b, nullptr}, P{io, nullptr}, P{io, nullptr}});
    add("Add" + name, {P{i, nullptr}, P{i, nullptr}});
  }
  // Ids 75 to 81. Unlike the members around them, these return a 16-bit number.
  for (const char* kind : {"Strategy", "Step", "Activity", "Factor", "Role", "FactorStanding", "RoleStanding"})
    add(std::string("Is") + kind + "InUse", {P{i, nullptr}}, ResultKind::kShort);
  // Ids 82 to 86, for five of the kinds. The number goes in and comes back through the same
  // parameter.
  for (const char* kind : {"Strategy", "Step", "Activity", "Factor", "Role"})
    add(std::string("Duplicate") + kind, {P{io, nullptr}, P{s, nullptr}});
  // These stand apart from the other members of their links because they have ids 87 and 88;
  // moving them up would renumber those between.
  add("DeleteFactorStandingLink", {P{i, nullptr}, P{i, nullptr}});
  add("DeleteRoleStandingLink", {P{i, nullptr}, P{i, nullptr}});
  add("Unlock", {P{n, nullptr}});
  // Ids 90 to 96. Role comes before Factor here and RoleStanding before FactorStanding, the
  // reverse of the lists above, so the lists cannot be merged without changing ids.
  for (const char* kind : {"Strategy", "Step", "Activity", "Role", "Factor", "RoleStanding", "FactorStanding"})
    add(std::string("Is") + kind + "NameNotUnique", {P{s, nullptr}});
  // The last four members, ids 97 to 100. The value read comes back as an output, and the return
  // value is a separate number.
  add("GetOpportunityFieldValue", {P{s, nullptr}, P{t, nullptr}});
  add("SetOpportunityFieldValue", {P{s, nullptr}, P{s, nullptr}});
  add("UpdateOpportunityWindow", {}, ResultKind::kNone);
  add("SetOppCompLostTo", {P{s, nullptr}, P{n, nullptr}});
  return members;
}

// Built on the first call and only once. A second run of MakeOpportunityMembers would add another
// 100 names to the same static vector, past its reserve, and move the strings the first table
// points to.
const std::vector<AutomationMember>& OpportunityMembers() {
  static const std::vector<AutomationMember> members = MakeOpportunityMembers();
  return members;
}

// Makes the exception for an argument of the wrong type. The position counts from 1 over all
// parameters of the member, outputs included.
AutomationException Mismatch(int position) {
  AutomationException e;
  e.raised = true;
  e.code = 1;
  e.position = position;
  e.text = AnsiToQString(GetText(kTextTypeMismatch)).replace("%1", QString::number(position));
  return e;
}

// Asks for the type actually held and not for what could be converted, so a number is not taken as
// text.
bool IsText(const QVariant& v) { return v.metaType().id() == QMetaType::QString; }
// An int fails this test even when its value would fit 16 bits.
bool IsShort(const QVariant& v) { return v.metaType().id() == QMetaType::Short; }

}  // namespace

// The reference is to a table that lasts as long as the program, so pointers to its members may be
// kept.
const std::vector<AutomationMember>& AutomationMembers(AutomationClass objectClass) {
  switch (objectClass) {
    case AutomationClass::kApplication: return kApplicationMembers;
    case AutomationClass::kCurrentRecord: return kCurrentRecordMembers;
    case AutomationClass::kDocumentQuery: return kDocumentQueryMembers;
    case AutomationClass::kDocumentRoot: return kDocumentRootMembers;
    case AutomationClass::kDocumentStorage: return kDocumentStorageMembers;
    case AutomationClass::kOpportunity: return OpportunityMembers();
    case AutomationClass::kDirectDataAccess: return kDirectDataAccessMembers;
    case AutomationClass::kAppointmentData: return kAppointmentDataMembers;
    default: return kInstanceMembers;
  }
}

// Works by position, not by comparing the id stored in the row. With the 30 application members, 0
// and 31 both give null.
const AutomationMember* FindAutomationMember(AutomationClass objectClass, int id) {
  const auto& members = AutomationMembers(objectClass);
  return id >= 1 && static_cast<std::size_t>(id) <= members.size() ? &members[id - 1] : nullptr;
}

// Goes through the table row by row and ignores case, so "getlistcount" finds GetListCount; null
// when no name matches.
const AutomationMember* FindAutomationMember(AutomationClass objectClass, const QString& name) {
  for (const AutomationMember& member : AutomationMembers(objectClass))
    if (name.compare(member.name, Qt::CaseInsensitive) == 0) return &member;
  return nullptr;
}

// Names only the five classes that can be asked for by ProgId; objects of the other classes are
// reached through members.
const char* AutomationProgId(AutomationClass objectClass) {
  switch (objectClass) {
    case AutomationClass::kApplication: return "Corvantix.Application";
    case AutomationClass::kCurrentRecord: return "Corvantix.CurrentRecord";
    case AutomationClass::kNewInstance: return "Corvantix.CreateNewInstance";
    case AutomationClass::kAttach: return "Corvantix.AttachToCurrentInstance";
    case AutomationClass::kOpportunity: return "Corvantix.ZIR";
    default: break;
  }
  return "";
}

// Tries the listed classes in turn, ignoring case: "corvantix.zir" gives kOpportunity. A class
// that gets a ProgId above must be added to this list too. When nothing matches, out keeps its old
// value.
bool AutomationClassOfProgId(const QString& progId, AutomationClass* out) {
  for (AutomationClass c : {AutomationClass::kApplication, AutomationClass::kCurrentRecord,
                            AutomationClass::kNewInstance, AutomationClass::kAttach, AutomationClass::kOpportunity}) {
    if (progId.compare(AutomationProgId(c), Qt::CaseInsensitive) == 0) {
      *out = c;
      return true;
    }
  }
  return false;
}

// Checks the arguments one by one and stops at the first mismatch, leaving out with only the
// entries before it. On success out has exactly one entry for each parameter, which the builders
// rely on when they index it. Arguments beyond the last input are ignored.
AutomationException ConvertAutomationArguments(const AutomationMember& member, const QVariantList& in,
                                               AutomationArguments* out) {
  out->clear();
  // Outputs alone take no argument: the arguments given are the inputs in order.
  int given = 0;
  for (std::size_t k = 0; k < member.params.size(); ++k) {
    const AutomationParam& param = member.params[k];
    // Counts parameters, while given counts the caller's arguments; the two drift apart after each
    // pure output.
    const int position = static_cast<int>(k) + 1;
    const bool outputOnly = param.kind == ParamKind::kShortOut || param.kind == ParamKind::kLongOut ||
                            param.kind == ParamKind::kTextOut || param.kind == ParamKind::kDoubleOut;
    if (outputOnly) {
      // The empty entry holds the output's place so that later parameters keep their index.
      out->push_back(QVariant());
      continue;
    }
    // A list that is too short and an invalid QVariant in the middle of it both count as missing,
    // so a caller can skip one optional argument and still give the next.
    const QVariant value = given < in.size() ? in[given] : QVariant();
    ++given;
    const bool missing = !value.isValid();
    switch (param.kind) {
      case ParamKind::kText:
        // A missing fixed argument is not an error here: it becomes empty text, as the fixed
        // numbers become 0 and truth values false.
        if (!missing && !IsText(value)) return Mismatch(position);
        out->push_back(missing ? QString() : value.toString());
        break;
      case ParamKind::kShort:
      case ParamKind::kLong:
      case ParamKind::kLongInOut:
        // This asks only whether the held type converts to a number, so the text "12" is accepted
        // and becomes 12.
        if (!missing && !value.canConvert<int>()) return Mismatch(position);
        out->push_back(missing ? 0 : value.toInt());
        break;
      case ParamKind::kBool:
        // No mismatch is raised for truth values; QVariant's own conversion decides.
        out->push_back(missing ? false : value.toBool());
        break;
      // The four output kinds were dealt with before the switch and do not reach it. The variant
      // and array kinds go through as given, invalid when missing.
      case ParamKind::kShortOut:
      case ParamKind::kLongOut:
      case ParamKind::kTextOut:
      case ParamKind::kDoubleOut:
      case ParamKind::kVariant:
      case ParamKind::kArray:
      case ParamKind::kArrayInOut:
        out->push_back(value);
        break;
      case ParamKind::kDouble: {
        const int type = value.metaType().id();
        // Only values that already hold a number are taken. The text "1.5" is a mismatch, although
        // QVariant could convert it.
        const bool number = type == QMetaType::Double || type == QMetaType::Float || type == QMetaType::Int ||
                            type == QMetaType::Short || type == QMetaType::LongLong || type == QMetaType::UInt;
        if (!missing && !number) return Mismatch(position);
        out->push_back(missing ? 0.0 : value.toDouble());
        break;
      }
      case ParamKind::kDate: {
        // Inside the program a date may come as the OLE number itself.
        double date = 0;
        // A double is taken as the date without a check; anything else must be ISO text that
        // AutomationDateOfText can read. A missing fixed date becomes 0.
        if (!missing && value.metaType().id() == QMetaType::Double)
          date = value.toDouble();
        else if (!missing && (!IsText(value) || !AutomationDateOfText(value.toString(), &date)))
          return Mismatch(position);
        out->push_back(date);
        break;
      }
      case ParamKind::kOptDate: {
        double date = 0;
        if (missing) {
          // Stays invalid and does not become 0, so the member can tell a date left out from a
          // date whose number is 0.
          out->push_back(QVariant());
          break;
        }
        if (value.metaType().id() == QMetaType::Double)
          date = value.toDouble();
        else if (!IsText(value) || !AutomationDateOfText(value.toString(), &date))
          return Mismatch(position);
        out->push_back(date);
        break;
      }
      case ParamKind::kOptText:
        if (missing) {
          // An empty fallback and a null one differ: for CatalogList a missing second argument
          // arrives as empty text, a missing third as an invalid QVariant.
          out->push_back(param.fallback ? QVariant(QString(param.fallback)) : QVariant());
        } else {
          if (!IsText(value)) return Mismatch(position);
          out->push_back(value.toString());
        }
        break;
      case ParamKind::kOptShort:
        if (missing) {
          // A null fallback counts as "0" for numbers. The second parameter of SearchByLastName
          // has "2", so leaving it out gives 2.
          out->push_back(QString(param.fallback ? param.fallback : "0").toInt());
        } else {
          // Only a true 16-bit value passes, and an int 1 is a mismatch; the program's own callers
          // must wrap their numbers as short.
          if (!IsShort(value)) return Mismatch(position);
          out->push_back(value.toInt());
        }
        break;
      case ParamKind::kOptLooseShort: {
        if (missing) {
          out->push_back(QString(param.fallback ? param.fallback : "0").toInt());
          break;
        }
        bool ok = false;
        const int number = value.toInt(&ok);
        // The loose kind accepts any type that converts, as long as the number fits 16 bits: an
        // int 5 or the text "5" gives 5, while 40000 or "x" is a mismatch.
        if (!ok || number < -32768 || number > 32767) return Mismatch(position);
        out->push_back(number);
        break;
      }
      case ParamKind::kOptAnyShort:
        // Raises nothing: a value of another type is read as 0, and the arguments after it are
        // still taken in their places.
        out->push_back(!missing && IsShort(value) ? value.toInt() : 0);
        break;
    }
  }
  return {};
}

// The converter does not raise this one. It lets a missing third argument through as invalid or as
// its fallback and leaves the decision to the member's own code.
AutomationException AutomationMissingThird() {
  AutomationException e;
  e.raised = true;
  e.code = 3;
  e.position = 3;
  e.text = AnsiToQString(GetText(kTextMissingThird));
  return e;
}

// Makes the same exception available outside this file for checks that come after the conversion.
AutomationException AutomationMismatch(int position) { return Mismatch(position); }

// Writes the OLE date number as ISO text that AutomationDateOfText can read back. The zero padding
// is needed for that: 9 March 2021, 14:05:07 gives "2021-03-09T14:05:07".
QString AutomationDateText(double date) {
  CalendarDate day{};
  ClockTime time{};
  FromAutomationDate(date, &day, &time);
  return QString("%1-%2-%3T%4:%5:%6")
      .arg(day.year, 4, 10, QChar('0'))
      .arg(day.month, 2, 10, QChar('0'))
      .arg(day.day, 2, 10, QChar('0'))
      .arg(time.hour, 2, 10, QChar('0'))
      .arg(time.minute, 2, 10, QChar('0'))
      .arg(time.second, 2, 10, QChar('0'));
}

// Reads an ISO date with or without a time. On failure it returns false and leaves date untouched,
// so a caller's starting value survives.
bool AutomationDateOfText(const QString& text, double* date) {
  QDateTime when = QDateTime::fromString(text, Qt::ISODate);
  if (!when.isValid()) {
    // Text that does not read as a date with time gets a second try as a plain date, which then
    // counts as midnight.
    const QDate day = QDate::fromString(text, Qt::ISODate);
    if (!day.isValid()) return false;
    when = QDateTime(day, QTime(0, 0));
  }
  // Date and time are taken as written, with no change of time zone: "2021-03-09T10:00:00Z" stays
  // ten o'clock. Fractions of a second are dropped.
  const QDate day = when.date();
  const QTime t = when.time();
  const CalendarDate calendar{day.year(), day.month(), day.day()};
  const ClockTime clock{t.hour(), t.minute(), t.second()};
  *date = ToAutomationDate(calendar, clock);
  return true;
}
