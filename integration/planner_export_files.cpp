/*
 * Builds and writes the files of one planner export. An export begins with TakePlannerBaseName,
 * which claims a name by creating an empty .DIC file; one of the two whole-export functions then
 * fills that file and adds the .DBF table and, for a calendar, the .CAL table. The steps are
 * chained on one flag, so the first failure skips the later writes, leaves its message in *error
 * and ends in DeletePlannerExportFiles. Contact rows are built by PlannerNamesRowOf from records
 * read one by one, calendar records by PlannerDescription and PlannerStartMinutes.
 */
#include "integration/planner_export_files.h"

#include <QFile>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/collation.h"
#include "core/file_paths.h"
#include "core/text_store.h"
#include "data/entry_record.h"
#include "exchange/dbf_writer.h"
#include "platform/files/file_replacement.h"
#include "printing/merge_fields.h"

namespace {

constexpr int32_t kBaseNameText = 2211;
constexpr int32_t kDictionaryPathText = 2212;
// First of 31 consecutive texts, 2222 to 2252, that name the fields of the names table in order.
constexpr int32_t kFirstNamesFieldText = 2222;
constexpr int32_t kSeparatorText = 3554;
constexpr int32_t kEmptyRangeText = 3555;
constexpr size_t kBaseNameField = 8;
constexpr size_t kDictionaryResourceSize = 279;

// The widths of the names table's fields, in order (1,181 bytes).
constexpr int kNamesWidths[kPlannerNamesFieldCount] = {59, 39, 59, 21, 5,  21, 5,  21, 5,  21, 5,  39, 59, 39, 39, 39,
                                                       39, 39, 39, 19, 39, 39, 39, 39, 39, 39, 19, 79, 79, 79, 79};

// An empty folder stays empty, so the path is then relative and does not start at the root.
std::string WithSeparator(std::string folder) {
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
  return folder;
}

// Closes the writer before removing the file, so that nothing more is written to it. It returns
// false so that callers can return its result directly.
bool Failed(DbfWriter& writer, const std::string& path, const char* what, std::string* error) {
  DbfClose(writer);
  QFile::remove(QString::fromLocal8Bit(path.c_str()));
  *error = path + ": " + what;
  return false;
}

}  // namespace

// 2 January 1900 at 08:30 gives 1 * 1440 + 8 * 60 + 30 = 1950.
int32_t PlannerStartMinutes(CalendarDate date, int hour, int minute) {
  return DaysBetweenDates(date, CalendarDate{1900, 1, 1}) * 1440 + hour * 60 + minute;
}

std::string PlannerDescription(const PlannerCalendarItem& item) {
  const std::string separator = GetText(kSeparatorText);
  std::string out;
  // Appointments skip the time here because their start travels in STIME; other items show it as
  // text too. An item without a start goes to the other branch and begins with its list text.
  if (!item.appointment && item.hasStart) {
    char time[32] = {};
    FormatTimeText(time, item.hour, item.minute, 0, 0);
    out = time;
    if (!item.listText.empty()) out += separator + item.listText;
  } else {
    out = item.listText;
  }
  // The comparison is by collation, so a company that sorts equal to the list text is left out
  // even if its bytes differ.
  if (!item.company.empty() && CollateCompare(item.company.c_str(), item.listText.c_str()) != 0)
    out += separator + item.company;
  if (!item.contact.empty()) out += separator + item.contact;
  if (!item.text.empty()) out += separator + item.text;
  // The cut comes last and counts bytes, separators included. At 253 the text fits the 254 wide
  // REGARD field, so a long description is shortened and does not make the record fail.
  if (out.size() > kPlannerDescriptionLimit) out.resize(kPlannerDescriptionLimit);
  return out;
}

std::vector<uint8_t> BuildPlannerDictionary(const std::vector<uint8_t>& resource, const std::string& baseName,
                                            const std::vector<std::string>& fieldNames, const std::string& title) {
  if (resource.size() < kDictionaryResourceSize) return {};
  std::vector<uint8_t> out(resource.begin(), resource.begin() + 3);
  out.insert(out.end(), title.begin(), title.end());
  out.push_back(0);
  // The block is 235 bytes long. Resource bytes 3 to 43 are dropped, as the title and its zero
  // take their place. With an empty title and no field names the result has 3 + 1 + 235 + 4 + 4 =
  // 247 bytes.
  std::vector<uint8_t> block(resource.begin() + 44, resource.begin() + kDictionaryResourceSize);
  // The zeroed buffer pads a short name, so no resource bytes show through behind it; a name
  // longer than eight bytes is cut.
  uint8_t name[kBaseNameField] = {};
  std::memcpy(name, baseName.data(), std::min(baseName.size(), kBaseNameField));
  std::memcpy(block.data() + 1, name, kBaseNameField);
  std::memcpy(block.data() + 222, name, kBaseNameField);
  out.insert(out.end(), block.begin(), block.end());
  if (fieldNames.empty()) {
    out.insert(out.end(), 4, 0);
  } else {
    // Exactly four names are written: missing ones become a lone zero and names after the fourth
    // are ignored. Four empty names therefore give the same bytes as an empty list.
    for (size_t i = 0; i < 4; ++i) {
      const std::string field = i < fieldNames.size() ? fieldNames[i] : std::string();
      out.insert(out.end(), field.begin(), field.end());
      out.push_back(0);
    }
  }
  out.insert(out.end(), 4, 0);
  return out;
}

std::string TakePlannerBaseName(const std::string& folder, uint32_t ticks) {
  // A count whose file exists, or cannot be created, moves on to the next one. After 10,000
  // failures, as in a folder that cannot be written, the result is empty and the caller must not
  // go on.
  for (int attempt = 0; attempt < 10000; ++attempt, ++ticks) {
    char base[32] = {};
    // The mask keeps the low 28 bits of the count, so the number put into the text is at most
    // 268,435,455.
    std::snprintf(base, sizeof base, GetText(kBaseNameText), static_cast<unsigned long>(ticks & 0x0FFFFFFF));
    std::string name(base, std::min<size_t>(std::strlen(base), kBaseNameField));
    char path[1024] = {};
    std::snprintf(path, sizeof path, GetText(kDictionaryPathText), WithSeparator(folder).c_str(), name.c_str());
    QFile file(QString::fromLocal8Bit(path));
    // Made at once, and only when new: the name is ours from here.
    if (file.open(QIODevice::NewOnly | QIODevice::WriteOnly, QFile::ReadOwner | QFile::WriteOwner)) return name;
  }
  return {};
}

void DeletePlannerExportFiles(const std::string& folder, const std::string& baseName) {
  // Without this check an empty name would remove files called just ".DIC", ".DBF" and so on in
  // the folder.
  if (baseName.empty()) return;
  for (const char* extension : {".DFN", ".MDX", ".DIC", ".CAL", ".DBF"})
    QFile::remove(QString::fromLocal8Bit((WithSeparator(folder) + baseName + extension).c_str()));
}

// The record length of 1,182 is the sum of the widths, 1,181, plus the one byte a DBF record
// starts with as its deletion mark. A change to kNamesWidths must change kPlannerNamesRecordLength
// with it.
bool WritePlannerNamesTable(const std::string& path, const std::vector<PlannerNamesRow>& rows, std::string* error) {
  auto writer = DbfCreate(kPlannerNamesFieldCount, kPlannerNamesRecordLength);
  if (!writer) {
    *error = path;
    return false;
  }
  for (int i = 0; i < kPlannerNamesFieldCount; ++i)
    DbfSetField(*writer, i + 1, GetText(kFirstNamesFieldText + i), 'C', kNamesWidths[i], 0);
  if (DbfOpen(*writer, nullptr, path.c_str()) != 0) return Failed(*writer, path, "cannot be created", error);
  for (const PlannerNamesRow& row : rows) {
    for (int i = 0; i < kPlannerNamesFieldCount; ++i) DbfSetFieldValue(*writer, i + 1, row[static_cast<size_t>(i)]);
    if (DbfAppendRecord(*writer) != 0) return Failed(*writer, path, "a record could not be written", error);
  }
  // The close is checked as well, because a table counts as written only once its end has reached
  // the file. The writer is already closed here, so Failed is not used.
  if (DbfClose(*writer) != 0) {
    QFile::remove(QString::fromLocal8Bit(path.c_str()));
    *error = path + ": cannot be closed";
    return false;
  }
  return true;
}

// The widths 4 + 10 + 2 + 254 make 270, and the deletion mark brings the record to 271 bytes.
bool WritePlannerCalendarTable(const std::string& path, const std::vector<PlannerCalendarItem>& items,
                               std::string* error) {
  auto writer = DbfCreate(4, kPlannerCalendarRecordLength);
  if (!writer) {
    *error = path;
    return false;
  }
  DbfSetField(*writer, 1, "DURATION", 'N', 4, 0);
  DbfSetField(*writer, 2, "STIME", 'N', 10, 0);
  DbfSetField(*writer, 3, "RTYPE", 'N', 2, 0);
  DbfSetField(*writer, 4, "REGARD", 'C', 254, 0);
  if (DbfOpen(*writer, nullptr, path.c_str()) != 0) return Failed(*writer, path, "cannot be created", error);
  // Sets all four fields and then appends; the chain stops at the first refusal, so no half-filled
  // record is added. A length of 10,000 minutes needs five digits where DURATION has four, and
  // such an item fails the whole table.
  auto append = [&](double duration, double start, double type, const std::string& regard) {
    // A number too wide for its field is refused rather than written cut.
    return DbfSetFieldValue(*writer, 1, duration) == 0 && DbfSetFieldValue(*writer, 2, start) == 0 &&
           DbfSetFieldValue(*writer, 3, type) == 0 && DbfSetFieldValue(*writer, 4, regard) == 0 &&
           DbfAppendRecord(*writer) == 0;
  };
  bool written = true;
  if (items.empty()) {
    written = append(1, 1, 1, GetText(kEmptyRangeText));
  } else {
    for (const PlannerCalendarItem& item : items) {
      // An item without a start is placed at midnight of its date, whatever its hour and minute
      // hold.
      const int32_t start = PlannerStartMinutes(item.date, item.hasStart ? item.hour : 0, item.hasStart ? item.minute : 0);
      if (!append(item.minutes, start, item.appointment ? 1 : 2, PlannerDescription(item))) {
        written = false;
        break;
      }
    }
  }
  if (!written) return Failed(*writer, path, "a record could not be written", error);
  if (DbfClose(*writer) != 0) {
    QFile::remove(QString::fromLocal8Bit(path.c_str()));
    *error = path + ": cannot be closed";
    return false;
  }
  return true;
}

namespace {

// The dictionary over the file TakePlannerBaseName made for it.
bool WriteDictionary(const std::string& path, const std::vector<uint8_t>& dictionary, std::string* error) {
  // An empty dictionary, which comes from a resource that is too short, counts as a failure before
  // the file is touched.
  const bool done =
      !dictionary.empty() &&
      ReplaceFileContents(QFile::encodeName(QString::fromLocal8Bit(path.c_str())).toStdString(),
                          std::string_view(reinterpret_cast<const char*>(dictionary.data()), dictionary.size()));
  if (!done) *error = path + ": cannot be written";
  return done;
}

}  // namespace

bool WritePlannerCalendarExport(const std::string& folder, const std::string& baseName,
                                const std::vector<uint8_t>& dictionaryResource,
                                const std::vector<PlannerCalendarItem>& items, std::string* error) {
  const std::string base = WithSeparator(folder) + baseName;
  const std::vector<uint8_t> dictionary = BuildPlannerDictionary(dictionaryResource, baseName, {}, "");
  // Must be created before the first write and stay in scope until the return, so that it spans
  // all the files written below.
  const OwnerOnlyFiles privateFiles;
  bool done = WriteDictionary(base + ".DIC", dictionary, error);
  // The single record holds fixed words in its first two fields; the other 29 stay empty.
  PlannerNamesRow names;
  names[0] = "COMPANY";
  names[1] = "LAST_NAME";
  done = done && WritePlannerNamesTable(base + ".DBF", {names}, error) &&
         WritePlannerCalendarTable(base + ".CAL", items, error);
  // This also removes the .DIC file that claimed the name, so a failed export frees it again.
  if (!done) DeletePlannerExportFiles(folder, baseName);
  return done;
}

PlannerNamesRow PlannerNamesRowOf(const MergeEntry& entry, const std::vector<std::string>& chosenFields) {
  MergeFieldOptions options;
  auto field = [&](int32_t text) { return ResolveMergeField(options, &entry, GetText(text)); };
  PlannerNamesRow row;
  // Takes field numbers from 1, as the table counts them, and cuts the value to the field's width,
  // so a long value is shortened before it reaches the writer.
  auto put = [&](int number, const std::string& value) {
    row[static_cast<size_t>(number - 1)] = value.substr(0, static_cast<size_t>(kNamesWidths[number - 1]));
  };
  put(1, field(305));
  char name[325] = {};
  FormatEntryName(&entry.record, name, 2);
  put(2, name);
  put(3, field(302));
  // Four pairs fill fields 4 to 11: texts 314 and 315 go to 4 and 5, and the last pair, 320 and
  // 321, to 10 and 11.
  for (int i = 0; i < 4; ++i) {
    put(4 + 2 * i, field(314 + 2 * i));
    put(5 + 2 * i, field(315 + 2 * i));
  }
  put(12, field(299));
  put(13, field(303));
  int line = 14;
  // The line number moves only when a value is stored. If text 306 resolves to nothing and the
  // other two do not, they land in 14 and 15 and field 16 stays empty.
  for (int32_t text : {306, 308, 309}) {
    const std::string value = field(text);
    if (!value.empty()) put(line++, value);
  }
  put(17, field(310));
  put(18, field(313));
  put(19, field(311));
  put(20, field(312));
  // An empty choice leaves its own field empty and the later ones do not move up, so the values
  // stay in step with the names in the dictionary. Fields 21 to 27 are not filled.
  for (size_t i = 0; i < 4 && i < chosenFields.size(); ++i)
    if (!chosenFields[i].empty()) put(28 + static_cast<int>(i), ResolveMergeField(options, &entry, chosenFields[i]));
  return row;
}

std::vector<std::pair<std::string, uint16_t>> PlannerExportOrder(
    const std::vector<std::pair<std::string, uint16_t>>& chosen) {
  std::vector<std::pair<std::string, uint16_t>> order;
  for (size_t i = 0; i < chosen.size(); ++i) {
    if (chosen[i].first.empty()) continue;
    // An entry is skipped while an equal one follows, so A, B, A becomes B, A. Id and contact
    // number must both match: two contacts under one id are both kept.
    if (std::find(chosen.begin() + static_cast<long>(i) + 1, chosen.end(), chosen[i]) != chosen.end()) continue;
    order.push_back(chosen[i]);
  }
  return order;
}

bool WritePlannerContactExport(const std::string& folder, const std::string& baseName,
                               const std::vector<uint8_t>& dictionaryResource,
                               const std::vector<std::pair<std::string, uint16_t>>& entries,
                               const std::vector<std::string>& chosenFields, const std::string& title,
                               std::string* error, const std::function<bool(size_t entriesDone)>& step) {
  const std::string base = WithSeparator(folder) + baseName;
  std::vector<std::string> names = chosenFields;
  // Brings the list to the four names the dictionary holds, dropping extra ones.
  names.resize(4);
  const std::vector<uint8_t> dictionary = BuildPlannerDictionary(dictionaryResource, baseName, names, title);
  const OwnerOnlyFiles privateFiles;
  bool done = WriteDictionary(base + ".DIC", dictionary, error);
  std::vector<PlannerNamesRow> rows;
  size_t stepped = 0;
  for (const auto& [id, contact] : PlannerExportOrder(entries)) {
    // The step is called before the entry is read, with counts from 1 over the list without
    // duplicates. A cancel leaves *error untouched, which is how the caller tells it from a
    // failure.
    if (done && step && !step(++stepped)) {
      DeletePlannerExportFiles(folder, baseName);
      return false;
    }
    MergeEntry entry;
    // An entry that cannot be read is left out and the export goes on; it has already been counted
    // as a step.
    if (ReadAddressBookRecord(id, contact, &entry) != 0) continue;
    rows.push_back(PlannerNamesRowOf(entry, chosenFields));
  }
  done = done && WritePlannerNamesTable(base + ".DBF", rows, error);
  if (!done) DeletePlannerExportFiles(folder, baseName);
  return done;
}
