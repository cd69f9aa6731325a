/*
 * Writes address book entries to a delimited text file, one line per entry and one column per map
 * item. ExportEntries drives the run: it reads each entry, drops those the user may not see, fills
 * in a contact's address and turns the map items into text, notes by itself and the others through
 * FormatExportValue. Map and options come from CurrentExchange and must be set beforehand. The
 * helpers read records without opening files, so they rely on those ExportEntries opens.
 */
#include "exchange/export_entries.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <map>

#include "addressbook/list/entry_rows.h"
#include "addressbook/list/open_files.h"
#include "core/busy_windows.h"
#include "core/date_time.h"
#include "core/error_report.h"
#include "core/fields/number_text.h"
#include "core/text_store.h"
#include "data/field_definitions.h"
#include "data/field_values.h"
#include "data/id_counter.h"
#include "data/note_records.h"
#include "platform/files/file_replacement.h"
#include "data/record_calls.h"
#include "data/user_file_record.h"
#include "exchange/delimited_text.h"
#include "exchange/exchange_state.h"
#include "exchange/file_import.h"
#include "folders/access.h"
#include "platform/codepage/oem.h"

namespace {

constexpr int kTextPrivateFlag = 612, kTextPublicFlag = 613;
constexpr int kLineEndText = 31;

// The bound serves fields that may be full and have no closing zero; a field of another size than
// 80 must pass its own.
std::string Field(const char* field, std::size_t width = 80) { return std::string(field, strnlen(field, width)); }

int OthersRight() { return UserRecordBuffer.user.rights[0] & kRightSeesOthersPrivate; }

// Applied to entries and to notes separately, so an entry that is exported can still have notes
// left out.
bool MaySee(int privateFlag, const char* owner) {
  return CanAccessOwner(kCurrentGroupTable, CurrentUserId, privateFlag, owner, OthersRight(), SecurityOn) != 0;
}

bool ReadEntry(const EntryKey& key, EntryRecord* out) {
  uint8_t keyBuffer[256] = {};
  std::memcpy(keyBuffer, &key, sizeof key);
  uint32_t length = kEntryRecordSize;
  return GetRecord(rm::kGetEqual, kEntryFile, out, &length, keyBuffer, 0, kNoLock, MainFileTable()) == 0;
}

std::string FullName(const EntryRecord& e) {
  char name[325] = {};
  FormatEntryName(&e, name, 1);
  std::string title = Field(e.MrMs);
  return title.empty() ? std::string(name) : title + " " + name;
}

// The visible notes of the entry, newest first, each as "date time text".
std::vector<std::string> VisibleNotes(const EntryKey& entry) {
  struct Found {
    CalendarDate date;
    ClockTime time;
    std::string text;
  };
  std::vector<Found> found;
  static NoteRecord note;
  uint8_t key[kNoteKeySize] = {};
  // The key is the entry followed by zeros, so the first read lands on the entry's first note or
  // past it; the loop condition notices when the walk has left the entry.
  std::memcpy(key, &entry, sizeof entry);
  uint32_t length = sizeof note;
  int status = GetRecord(rm::kGetGreaterOrEqual, kNoteFile, &note, &length, key, 0, kNoLock, MainFileTable());
  while (status == 0 && std::strncmp(note.entry.IDentification, entry.IDentification, sizeof entry.IDentification) == 0 &&
         note.entry.Contact_Number == entry.Contact_Number) {
    if (MaySee(note.noteFlag, note.accessOwner))
      found.push_back({note.noteDateValue, note.noteTimeValue, Field(note.text, sizeof note.text)});
    length = sizeof note;
    status = GetRecord(rm::kGetNext, kNoteFile, &note, &length, key, 0, kNoLock, MainFileTable());
  }
  // Comparing from year down to second puts the newest first, and notes with equal stamps keep the
  // order they were read in. Seconds count here although they are not passed on to the printed
  // time.
  std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    auto k = [](const Found& f) {
      return std::tuple(f.date.year, f.date.month, f.date.day, f.time.hour, f.time.minute, f.time.second);
    };
    return k(a) > k(b);
  });
  std::vector<std::string> out;
  for (const Found& f : found) {
    char date[kDateTextSize] = {}, time[kDateTextSize] = {};
    FormatDateText(date, f.date.year, f.date.month, f.date.day, 0);
    FormatTimeText(time, f.time.hour, f.time.minute, 0, 0);
    out.push_back(std::string(date) + " " + time + " " + f.text);
  }
  return out;
}

// The entry's values of a field in table value order.
std::vector<FieldValueRecord> FieldValues(const EntryKey& entry, uint16_t fieldNumber) {
  // The key is the entry, then the field number, then zeros, so reading starts at the field's
  // first value and stops at another field, another entry or a failed read. A failed read looks
  // the same as having no more values.
  std::vector<FieldValueRecord> out;
  FieldValueRecord value;
  uint8_t key[kFieldValueKeySize] = {};
  std::memcpy(key, &entry, sizeof entry);
  std::memcpy(key + sizeof entry, &fieldNumber, sizeof fieldNumber);
  uint32_t length = sizeof value;
  int status = GetRecord(rm::kGetGreaterOrEqual, kFieldValueFile, &value, &length, key, 0, kNoLock, MainFileTable());
  while (status == 0 && std::strncmp(value.entry.IDentification, entry.IDentification, sizeof entry.IDentification) == 0 &&
         value.entry.Contact_Number == entry.Contact_Number && value.fieldNumber == fieldNumber) {
    out.push_back(value);
    length = sizeof value;
    status = GetRecord(rm::kGetNext, kFieldValueFile, &value, &length, key, 0, kNoLock, MainFileTable());
  }
  return out;
}

// Splits the target word: 0x0314 is type 3 with a width of 20, 0x0202 is type 2 with two decimals.
// A hidden field or a missing value gives an empty text, not a missing column, so later columns
// keep their places.
std::string UserFieldValue(const EntryRecord& e, const ExchangeMapEntry& m) {
  const uint16_t field = static_cast<uint16_t>(m.target);
  if (!CanSeeDefinition(field)) return {};
  const std::vector<FieldValueRecord> values = FieldValues(e.key, field);
  const int type = m.targetWord >> 8;
  // A table field mapped to several columns gives its next value in each.
  const std::size_t index = type == 0 ? static_cast<std::size_t>(m.sequence) : 0;
  // With two values stored and three columns mapped, the third column has index 2 and stays empty.
  if (index >= values.size()) return {};
  const FieldValueRecord& v = values[index];
  switch (type) {
    case 0: {
      char name[64] = {};
      ReadDefinitionName(field, v.subNumber, name);
      return name;
    }
    case 1: {
      if (v.dateMemory.month < 1 || v.dateMemory.month > 12) return {};
      char date[kDateTextSize] = {};
      FormatDateText(date, v.dateMemory.year, v.dateMemory.month, v.dateMemory.day, 0);
      return date;
    }
    case 2:
      return FormatNumberText(v.numberValue, m.targetWord & 0xFF, kNumberGroups);
    default:
      // The width is held between 1 and the size of the stored field, so a low byte of 0 still
      // gives one character.
      return Field(v.textValue, std::min<std::size_t>(sizeof v.textValue, std::max<std::size_t>(1, m.targetWord & 0xFF)));
  }
}

// A public entry gets the public owner text; one owned by a group gets the group's description or,
// without one, its name; any other gets the owner id cut to 11 characters. MasterUserName steps in
// where the public text or the group name is empty.
std::string OwnerText(const EntryRecord& e) {
  const std::string owner = Field(e.owner, sizeof e.owner);
  if (!e.privateFlag) {
    const char* text = GetText(kTextPublicOwner);
    return text && *text ? text : MasterUserName;
  }
  char group[64] = {};
  if (DecodeGroupOwner(e.owner, group) == 0) {
    char description[64] = {};
    if (GetGroupDescription(group, description) == 0 && description[0]) return description;
    return group[0] ? group : MasterUserName;
  }
  return owner.substr(0, 11);
}

bool IsContact(const EntryRecord& e) { return e.RecType[0] == '3'; }

}  // namespace

// Follows the order of the map, so headings line up with the values. Targets 0 to 5 go through the
// table, 1 giving text 1152; for other built-in targets the number is itself the text number, so
// 305 fetches text 305.
std::vector<std::string> ExportHeaderNames() {
  std::vector<std::string> names;
  for (const ExchangeMapEntry& m : CurrentExchange().map) {
    if (!IsBuiltInTarget(m)) {
      char name[64] = {};
      ReadDefinitionName(static_cast<uint16_t>(m.target), 0, name);
      names.push_back(name);
      continue;
    }
    static const int kNames[] = {1301, 1152, 1153, 1300, 1302, 1303};
    names.push_back(GetText(m.target >= 0 && m.target <= 5 ? kNames[m.target] : m.target));
  }
  return names;
}

// mapIndex counts in CurrentExchange's map. parent may be null, and a contact is then named by its
// own record. For a table field the sequence must be set before the call. The two note targets
// come out empty here because ExportEntries writes them itself.
std::string FormatExportValue(const EntryRecord& e, const EntryRecord* parent, std::size_t mapIndex) {
  ExchangeMapEntry& m = CurrentExchange().map[mapIndex];
  if (!IsBuiltInTarget(m)) return UserFieldValue(e, m);
  const bool company = e.RecType[0] == '1';
  const EntryRecord& named = IsContact(e) && parent ? *parent : e;
  switch (m.target) {
    case kTargetFullName: return company ? std::string() : FullName(e);
    case kTargetSkip: return {};
    // A company keeps its whole name in Last_Name, so it is given without title or first name.
    case kTargetParentFullName: return named.RecType[0] == '1' ? Field(named.Last_Name) : FullName(named);
    case kTargetParentName: return Field(named.Last_Name);
    case kTargetTitle: return Field(e.MrMs);
    case kTargetFirstName: return Field(e.First_Name);
    case kTargetInitial: return Field(e.middleInitial);
    case kTargetLastName: return e.nameKind[0] == 'C' ? std::string() : Field(e.Last_Name);
    case kTargetPosition: return Field(e.Position);
    case kTargetSalutation: {
      std::string s = Field(e.salutation);
      // The stored text can hold place marks: "Dear <" with the first name Anna becomes "Dear
      // Anna", and > takes the last name in the same way. Only the first of each is replaced.
      const std::size_t lt = s.find('<');
      if (lt != std::string::npos) s.replace(lt, 1, Field(e.First_Name));
      const std::size_t gt = s.find('>');
      if (gt != std::string::npos) s.replace(gt, 1, Field(e.Last_Name));
      return s;
    }
    case kTargetCompany:
      if (company) return Field(e.Last_Name);
      // Such a contact shows the company name its parent holds; if the parent could not be read,
      // its own Company field is used.
      if (IsContact(e) && e.RecType[1] == '1' && parent) return Field(parent->Last_Name);
      return Field(e.Company);
    case 306: return Field(e.address1);
    case 307: return Field(e.address2);
    case 308: return Field(e.address3);
    case 309: return Field(e.address4);
    case kTargetCity: return Field(e.city);
    case kTargetState: return Field(e.state);
    case kTargetPostalCode: return Field(e.postalCode);
    case kTargetCountry: return Field(e.country);
    case kTargetId: return Field(e.key.IDentification, sizeof e.key.IDentification);
    case kTargetPrivate: return GetText(e.privateFlag ? kTextPrivateFlag : kTextPublicFlag);
    case kTargetOwner: return OwnerText(e);
    default:
      if (m.target >= kTargetPhone1 && m.target <= kTargetExtension4) {
        // Numbers and extensions alternate: 314 and 315 belong to phones[0], while 321 gives (321
        // - 314) / 2 = 3 with remainder 1, the extension of phones[3].
        const EntryPhone& p = e.phones[(m.target - kTargetPhone1) / 2];
        return (m.target - kTargetPhone1) % 2 == 0 ? Field(p.number, sizeof p.number) : Field(p.extension, sizeof p.extension);
      }
      return {};
  }
}

// Returns 0 when finished or when there are no keys, -1 when a file cannot be opened and 1 after a
// cancel or a failed write. Without keys it returns before the output file is opened.
int ExportEntries(const std::vector<EntryKey>& keys) {
  ExchangeState& state = CurrentExchange();
  if (keys.empty()) return 0;
  // Written beside an earlier export of that name, which stays whole until this one
  // is finished (and stays as it was when this one is cancelled or fails).
  FileReplacement file(QFile::encodeName(QString::fromLocal8Bit(state.fileName.c_str())).toStdString(),
                       FileLinks::kFollow);
  if (!file.Open()) {
    ShowErrorMessage(kMessageExportFileNotOpened, state.fileName.c_str());
    return -1;
  }
  OpenFiles files{kEntryFile, kFieldValueFile, kNoteFile, kDefinitionFile};
  if (!files.ok) return -1;
  const std::string kind = state.kind;
  auto writeLine = [&](const std::vector<std::string>& values) {
    std::string line = FormatDelimitedLine(values, kind);
    const std::string lineEnd = GetText(kLineEndText);
    // Relies on FormatDelimitedLine ending the line with two characters, which are swapped for the
    // configured line end. This comes before the OEM conversion, so the conversion sees the
    // finished line.
    if (!lineEnd.empty() && lineEnd != "\r\n") line.replace(line.size() - 2, 2, lineEnd);
    if (state.oem) line = AnsiToOem(line);
    if (file.Write(line)) return true;
    ReportExchangeWriteError(-1);
    return false;
  };
  BeginBusy(nullptr, nullptr, 0, 8);
  SetBusyText(1, "");
  SetBusyText(2, GetText(kTextExportBusy));
  SetBusyText(3, "");
  int result = 0;
  if (state.header && !writeLine(ExportHeaderNames())) result = 1;
  unsigned long count = 0;
  for (const EntryKey& key : keys) {
    if (result) break;
    if (BusyCancelled()) {
      result = 1;
      break;
    }
    char line[32];
    // Counted before the entry is read, so entries passed over below count as well.
    std::snprintf(line, sizeof line, "%lu", ++count);
    SetBusyText(4, line);
    EntryRecord entry{};
    if (!ReadEntry(key, &entry)) continue;
    if (!MaySee(entry.privateFlag, entry.owner)) continue;
    EntryRecord parent{};
    // The parent has the contact's identification with contact number 0.
    const bool hasParent = IsContact(entry) && ReadEntry(MakeEntryKey(Field(key.IDentification, sizeof key.IDentification).c_str(), 0), &parent);
    // A contact takes its address from its alternate address record or its parent.
    if (IsContact(entry)) {
      EntryRecord source{};
      // A non-zero word is the contact number of the alternate address record; 0 means the parent
      // read above. If neither is found, the contact keeps its own address. Only the copy in
      // memory changes, and it must do so before FormatExportValue reads it.
      const uint16_t number = static_cast<uint16_t>(entry.listRowWord);
      const bool found = number ? ReadEntry(MakeEntryKey(Field(key.IDentification, sizeof key.IDentification).c_str(), number), &source)
                                : hasParent && (source = parent, true);
      if (found) {
        for (auto [to, from] : {std::pair{entry.address1, source.address1}, {entry.address2, source.address2},
                                {entry.address3, source.address3}, {entry.address4, source.address4},
                                {entry.city, source.city}, {entry.state, source.state},
                                {entry.country, source.country}, {entry.postalCode, source.postalCode}})
          std::memcpy(to, from, 80);
      }
    }
    // The sequence lives in the shared map, so the previous entry's numbers are cleared first.
    for (ExchangeMapEntry& m : state.map) m.sequence = 0;
    std::vector<std::string> notes;
    bool notesRead = false;
    std::size_t noteCursor = 0;
    std::map<int32_t, int32_t> nextTableValue;
    std::vector<std::string> values;
    for (std::size_t i = 0; i < state.map.size(); ++i) {
      ExchangeMapEntry& m = state.map[i];
      if (IsBuiltInTarget(m) && (m.target == kTargetNote || m.target == kTargetAllNotes)) {
        // Notes are read at most once per entry, and only if the map has a note column.
        if (!notesRead) {
          notes = VisibleNotes(entry.key);
          notesRead = true;
        }
        if (m.target == kTargetNote) {
          // Each single-note column takes the next note, the first column the newest; columns
          // beyond the last note stay empty. An all-notes column does not move the cursor.
          values.push_back(noteCursor < notes.size() ? notes[noteCursor] : std::string());
          ++noteCursor;
        } else {
          std::string all;
          for (std::size_t n = 0; n < notes.size(); ++n) all += (n ? GetText(kLineEndText) : "") + notes[n];
          values.push_back(all);
        }
        continue;
      }
      // Columns mapped to the same table field get 0, 1, 2 in map order. The number must be stored
      // before the next call, which looks the item up again by its index.
      if (!IsBuiltInTarget(m) && (m.targetWord >> 8) == 0) m.sequence = nextTableValue[m.target]++;
      values.push_back(FormatExportValue(entry, hasParent ? &parent : nullptr, i));
    }
    if (!writeLine(values)) result = 1;
  }
  if (result == 0 && !file.Commit()) {
    ReportExchangeWriteError(-1);
    result = 1;
  }
  // Cancelled and failed runs get here too, because the loop breaks instead of returning.
  EndBusy(nullptr);
  return result;
}
