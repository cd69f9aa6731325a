#pragma once
// The files the planner link leaves in the planner's folder for the planner to
// import: a dictionary (.DIC) made from the resource "bclDICFile", a names table
// (.DBF, 31 text fields, records of 1,182 bytes) and, for a calendar export, a
// calendar table (.CAL: DURATION N4, STIME N10, RTYPE N2, REGARD C254, records of
// 271 bytes). All files of one export share a base name that no file in the folder
// has yet.
//
// Every write is checked: an export that cannot write a file whole deletes what
// it wrote, as the files hold contact data.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/date_time.h"

inline constexpr int kPlannerNamesFieldCount = 31;
inline constexpr int32_t kPlannerNamesRecordLength = 1182;
inline constexpr int32_t kPlannerCalendarRecordLength = 271;
inline constexpr size_t kPlannerDescriptionLimit = 253;
using PlannerNamesRow = std::array<std::string, kPlannerNamesFieldCount>;

// Minutes from 1 January 1900 00:00 to the moment.
int32_t PlannerStartMinutes(CalendarDate date, int hour, int minute);

// One calendar item as the calendar export writes it.
struct PlannerCalendarItem {
  CalendarDate date{};
  bool hasStart = false;
  int hour = 0, minute = 0;
  int32_t minutes = 0;  // its length; 0 without one
  bool appointment = false;
  std::string listText, company, contact, text;
};
// The item's description (REGARD): the start time of an item that is not an
// appointment, the list text, the company line when it differs from the list
// text, the contact line and the item's own text, joined by text 3554 and cut to
// 253 characters.
std::string PlannerDescription(const PlannerCalendarItem& item);

// The dictionary's bytes: bytes 0 to 2 of the resource, the title and a zero, the
// resource's bytes 44 to 278 with the base name (8 bytes, zero-padded) at 1 and
// 222 of that block, the four field names each with a zero (or four zeros), four
// zeros. Empty when the resource is shorter than 279 bytes.
std::vector<uint8_t> BuildPlannerDictionary(const std::vector<uint8_t>& resource, const std::string& baseName,
                                            const std::vector<std::string>& fieldNames, const std::string& title);

// A free base name in the folder (text 2211 with the tick count, then the next
// counts), whose dictionary file is created at once so that it stays taken.
std::string TakePlannerBaseName(const std::string& folder, uint32_t ticks);

// The export files of a base name in the folder: .DFN, .MDX, .DIC, .CAL, .DBF.
void DeletePlannerExportFiles(const std::string& folder, const std::string& baseName);

struct MergeEntry;
// The names table's row of an entry: its merge fields as the table lays them out
// (the non-empty address lines packed into fields 14 to 16), the values of the
// up to four merge fields the user chose in fields 28 to 31.
PlannerNamesRow PlannerNamesRowOf(const MergeEntry& entry, const std::vector<std::string>& chosenFields);
// The entries of a contact export in list order: an entry chosen twice is written
// once, at its last place.
std::vector<std::pair<std::string, uint16_t>> PlannerExportOrder(
    const std::vector<std::pair<std::string, uint16_t>>& chosen);
// The whole contact export into the folder under the base name: the dictionary
// with the chosen field names and the title, and the names table of the entries
// (read from the open folder). step, when given, hears of each entry; false from
// it cancels (error then stays empty). False after deleting every file of the
// base name.
bool WritePlannerContactExport(const std::string& folder, const std::string& baseName,
                               const std::vector<uint8_t>& dictionaryResource,
                               const std::vector<std::pair<std::string, uint16_t>>& entries,
                               const std::vector<std::string>& chosenFields, const std::string& title,
                               std::string* error, const std::function<bool(size_t entriesDone)>& step = {});

// Writes the names table (the rows as given) to path. False, with the file
// deleted and *error set, when any part of it could not be written.
bool WritePlannerNamesTable(const std::string& path, const std::vector<PlannerNamesRow>& rows, std::string* error);
// Writes the calendar table of the items to path; a range without items gives
// one record 1, 1, 1 with text 3555.
bool WritePlannerCalendarTable(const std::string& path, const std::vector<PlannerCalendarItem>& items,
                               std::string* error);

// The whole calendar export into the folder under the base name: the dictionary
// (from the resource), the one-record names table and the calendar table. False
// after deleting every file of the base name.
bool WritePlannerCalendarExport(const std::string& folder, const std::string& baseName,
                                const std::vector<uint8_t>& dictionaryResource,
                                const std::vector<PlannerCalendarItem>& items, std::string* error);
