#pragma once
// Turns one row of an imported file into stored records: decides the entry's kind
// (company, individual, or contact of an existing entry), finds a contact's parent,
// keeps a contact's own address in an alternate address record of the parent, gives
// the entry its id, refuses duplicate companies, fills empty fields from the user's
// Default Entry, inserts the entry with the row's field values and notes, and records
// its key in the list file from which the import's saved list is made.

#include <QIODevice>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/date_time.h"
#include "data/entry_record.h"

// Results of the writer and of the value prompt.
inline constexpr int kImportWritten = 0;
inline constexpr int kImportRejected = 5;      // the row is dropped (duplicate, or skipped at a prompt)
inline constexpr int kImportStop = 6;          // the user stopped the import
inline constexpr int kImportToRejectFile = 10; // the row goes to the reject file
inline constexpr int kImportNoMemory = 1;

// Texts of the name splitting.
inline constexpr int kTextFirstTitle = 1160, kTextLastTitle = 1180, kTextTitleNotAccepted = 1165;
inline constexpr int kTextFirstPrefix = 1215, kTextLastPrefix = 1225;
inline constexpr int kTextFirstSuffix = 1239, kTextLastSuffix = 1274;
inline constexpr int kTextContactAddressName = 1306;
inline constexpr int kTextParentNamePrompt = 1328;

// One value the prompt asks for: a built-in target's text (target 302, 305, 322, or
// kTextParentNamePrompt for a parent name), or a user-defined field's value.
struct ImportValueRequest {
  int target = 0;           // 0 for a user-defined field
  uint16_t fieldNumber = 0;
  uint16_t typeWord = 0;    // the field's type word; high byte 1 date, 2 number
  CalendarDate date{};
  double number = 0;
  std::string text;
  std::string entryName;    // the row's names, shown as information
};

// The value prompt: 0 when the value was corrected (it stands in the request), 5 to
// skip the row, 6 to stop the import. The screens install screen 170 here.
using ImportValuePrompt = std::function<int(ImportValueRequest&)>;
void SetImportValuePrompt(ImportValuePrompt prompt);
bool IsImportValuePromptInstalled();
// In reject mode 1 answers 10 at once; else the prompt's answer (5 without a prompt).
int AskImportValue(ImportValueRequest& request);

struct PendingFieldValue {
  uint16_t fieldNumber = 0;
  uint16_t tableValue = 0;  // 0: look the text up when writing
  uint16_t typeWord = 0;
  double number = 0;
  CalendarDate date{};
  std::string text;
};

// What the import gathers from one source row before it is written.
struct ImportRow {
  EntryRecord entry{};
  std::string scratch;          // mode 1: the company target; from targets 4 and 5: the parent's name
  std::string parentCompany;    // mode 2: the company target, the parent company's name
  std::string parentFirstName;  // from target 4
  std::vector<PendingFieldValue> values;
  std::vector<std::string> notes;
  void Clear();
};

// The four copies of the user's Default Entry, made once per import.
struct ImportDefaults {
  bool found = false;
  std::string defaultId;
  EntryRecord company{}, companyAlternate{}, individual{}, individualAlternate{};
  bool hasCompany = false, hasCompanyAlternate = false, hasIndividual = false, hasIndividualAlternate = false;
};

int LoadImportDefaults(uint32_t rowFlags, ImportDefaults* defaults);

// Adds a user-defined field's value; a date or number that does not parse runs the
// value prompt, whose answer is returned (0 when the value was added).
int AddPendingFieldValue(ImportRow& row, uint16_t fieldNumber, uint16_t typeWord, std::string_view text);
// A value that comes from outside for the e-mail address field, without its line
// breaks: an address is one line, and a line break kept in it would reach the
// commands of a mail envelope.
std::string OneLineEmailValue(std::string_view text);

// At most 9,215 characters of the text.
void AddPendingNote(ImportRow& row, std::string_view text);

// Writes the row; kImportWritten, kImportRejected, kImportStop, kImportToRejectFile,
// or a record-manager status.
int WriteImportedEntry(ImportRow& row, uint32_t rowFlags, const ImportDefaults& defaults, QIODevice& listFile);

// Mode 0 fills the entry's title, first name, initial and last name; mode 1 gives the
// last name and the first name in the two strings (title and initial are dropped).
void SplitFullName(std::string_view text, EntryRecord* entry, int mode, std::string* lastName,
                   std::string* firstName);

// Appends "id,contact\r\n"; 0, or -1 when fewer bytes were written.
int WriteImportedKey(QIODevice& listFile, const char* id, uint16_t contactNumber);
// The name, or when the user already sees a saved list of that name, the name with
// the first free " (2)", " (3)" ... (cut to fit the name's width).
std::string UniqueSavedListName(const std::string& name);
// Saves the keys of the list file as the saved list of that name (a visible list of
// the name is written over) and makes it the list the Address Book shows next. The
// list's number, or 0 when nothing was saved.
int SaveImportedList(const std::string& listFilePath, const std::string& name);
