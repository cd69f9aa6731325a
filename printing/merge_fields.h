#pragma once
// Merge fields: the named values of an Address Book entry (and of the list that
// holds the current entry) that letters, mail merges, the document editor, the
// command layer and e-mail ask for by name. Every one of them goes through
// MergeFieldResolver, so its names and answers are the program's one vocabulary
// for entry data.
//
// The names are texts of the string module (299 to 332, 5957 a second name of
// 305, and 661, 1001, 1772, 6016, 3735, 5959, 5740 and 5741), compared with the
// asked name under the collation; a name that matches none is a user-defined
// field's name. Texts are Windows-1252 bytes.

#include "data/entry_record.h"
#include "platform/ui/window_handle.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

// The room of an answer, its terminating zero included.
inline constexpr std::size_t kMergeFieldValueSize = 400;
// The longest separator of table values.
inline constexpr std::size_t kMergeSeparatorLength = 9;
// Posted to the notify window after every answer, with the result in wParam.
inline constexpr unsigned kMergeFieldAnsweredMessage = 2024;

// Texts of the built-in names.
inline constexpr int kMergeFirstFieldText = 299;    // title
inline constexpr int kMergeLastFieldText = 332;     // owner
inline constexpr int kMergeCompanyText = 305;
inline constexpr int kMergeCompanySecondText = 5957;
inline constexpr int kMergeAddressBlockText = 327;
inline constexpr int kMergeDateText = 661;
inline constexpr int kMergeTimeText = 1001;
inline constexpr int kMergeListCountText = 1772;    // "GetListCount"
inline constexpr int kMergeMarkedCountText = 6016;  // "GetListMarkedCount"
inline constexpr int kMergeIsMarkedText = 3735;     // "IsMarked"
inline constexpr int kMergeRowPositionText = 5959;
inline constexpr int kMergeEmailText = 5740;
inline constexpr int kMergeDialFaxText = 5741;
// The true and false answers.
inline constexpr int kMergeTrueText = 1706;
inline constexpr int kMergeFalseText = 1707;

// An entry made ready for merging: the record with the address it takes from its
// address contact or its company, and for a contact the display name of its
// company when the contact takes its company's name.
struct MergeEntry {
  EntryRecord record{};
  bool hasCompanyName = false;
  std::string companyName;
};

// The user-defined field definitions a run of answers has looked up already, by
// name, so a mail merge over many entries reads each definition once. Keep one
// per run; it belongs to no entry.
struct MergeFieldCache {
  struct Field {
    uint16_t number = 0;
    uint16_t valueFormat = 0;  // high byte the value type, low byte the text limit or decimals
  };
  std::map<std::string, Field> fields;  // by the name as asked
};

// The DDE conversation that answers names no built-in field has:
// (entry id, contact number, name, dst of kMergeFieldValueSize) → the result.
using MergeConversation = std::function<int(const std::string& id, uint16_t contact, const char* name, char* dst)>;

struct MergeFieldOptions {
  HWND notifyWindow;             // gets message 2024 after every answer (may be null)
  bool allowAddress = false;     // whether 327 answers the mailing address block
  MergeFieldCache* cache = nullptr;
  const MergeConversation* conversation = nullptr;
  const char* separator = nullptr;  // joins a table field's values; null: text 19
  int numberFormat = 0;             // NumberTextFlags for number fields
};

// Answers `name` for the entry (null: no entry, which only the date, time and
// list names can do without) into dst (kMergeFieldValueSize bytes). 1 answered,
// -1 when the name needs an entry and none was given, else the user-defined
// field lookup's result (1 found, 0 no such field: dst empty). 327 without
// allowAddress leaves dst as it was.
int MergeFieldResolver(const MergeFieldOptions& options, const MergeEntry* entry, const char* name, char* dst);
// The same into a string.
std::string ResolveMergeField(const MergeFieldOptions& options, const MergeEntry* entry, const std::string& name);

// The names a user may pick, blanks turned into underscores: 299 to 326 but 324,
// 327 when allowAddress, 332, the user-defined fields the user may see (in key
// order), then 661 and 1001.
std::vector<std::string> MergeFieldNames(bool allowAddress);
// Fills a list box with those names, its redraw off while it fills; stops when the
// box is full. The count added.
int FillMergeFieldList(HWND listBox, bool allowAddress);

// Reads an entry by its key into a MergeEntry made ready by PrepareEntryForMerge;
// file 1's position is kept. The record manager's status.
int ReadAddressBookRecord(const std::string& id, uint16_t contact, MergeEntry* out);
// A copy of the entry with the address its address contact or its company gives
// it and, for a contact that takes its company's name, that name (files 1 open).
void PrepareEntryForMerge(const EntryRecord& entry, MergeEntry* out);
// The mailing address block by the user's address format, lines ended by text 31,
// within kMergeFieldValueSize bytes: lines that do not fit are left off whole.
std::string FormatMergeAddress(const MergeEntry& entry);
// The entry's e-mail address (the e-mail field's value, at most 119 characters);
// empty when the entry id is empty or the folder has no e-mail field.
std::string ReadEntryEmailAddress(const EntryRecord& entry);
// The entry's name as lists show it, read by its key; empty when the id is empty
// or the Address Book cannot be opened.
std::string FormatEntryNameByKey(const std::string& id, uint16_t contact);

// The value of a user-defined field of the entry by the field's name: a table
// field's values joined by the separator when joinValues (stopping before
// maxLength), else its first value formatted by its type. 1 found (dst may be
// empty when the entry has no value), 0 no field of that name the user may see.
int ResolveUserFieldText(bool joinValues, std::size_t maxLength, const std::string& id, uint16_t contact,
                         const char* name, std::string* dst, MergeFieldCache* cache, const char* separator,
                         int numberFormat);
