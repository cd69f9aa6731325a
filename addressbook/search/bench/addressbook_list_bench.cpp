// The Address Book list against plain SQLite reads of the same entry file.
//
//   addressbook_list_bench [--full] [--folder DIR] [--notes] [--list] [--searches] [--refill]
//                          [--entries N] [--only NAME]
//
// Fills a folder with 100,000 entries (1,000,000 with --full) through the fixture
// generator, or reuses one it filled before, then measures, best of three (each
// run with the folder's files in the system's cache; a figure's two sides take
// turns), with the Address Book's data files open as its window keeps them:
//   first_screen   List All until its first page of rows is shown, against
//                  reading as many records straight from the SQLite file;
//   list_all       List All to its end (rows built, moved and sorted), against a
//                  raw SQLite scan of every record of the same file;
//   second_list_all a List All that replaces the list (every row reused from the
//                  pool), against the first List All;
//   search_last_name a last-name search by a prefix into a new list, against a
//                  raw SQLite scan that keeps the persons whose names begin with
//                  the prefix under the same collation in C++;
//   search_city_wildcard a city pattern with a leading "*" (a physical scan) with
//                  the contacts that use each address found, against a raw scan
//                  that tests the cities with the same pattern matcher and keeps
//                  the contacts of the entries it kept;
//   search_phone_end phone 1 by its last digits (the reversed-digits key), against
//                  a raw scan that compares the ends of the numbers' digits;
//   search_owner   the owner search for the shared label (every public entry),
//                  against a raw scan that keeps the public entries;
//   search_within  a position search within the rows of a city search (mode 1),
//                  against a raw scan that keeps the rows of the first result whose
//                  position begins with the text;
//   search_all_fields the all-fields search with two criteria (a region table
//                  value and an account code prefix, both to be met), against raw
//                  SQLite scans of the value file and the entry file that test the
//                  same values under the same collation and keep the visible
//                  entries that hold both;
//   search_all_fields_scan the same with a city pattern first: an entry field
//                  first makes the search read every entry (a contact tested on
//                  the city of its entry), against the same raw scans.
//   search_note_text the entries with a note of any date holding a word (a
//                  contact's note for its company or individual), against a raw
//                  scan of the notes file that tests the text under the same
//                  collation and a raw scan of the entry file that keeps the
//                  visible companies and individuals so noted;
//   search_last_change the companies and individuals last changed in a month
//                  (their own change or a later call or e-mail note, theirs or
//                  their contacts'), against raw scans of the notes and entry
//                  files that work out each entry's latest change.
//   fill           (when it fills the folder, always with --refill) the fixture
//                  generator's fill, against raw SQLite inserting the same rows
//                  into files of the same tables and indexes, as many rows per
//                  commit; with the bytes each wrote (/proc/self/io) beside the
//                  folder's final size.
// --notes measures only the last two; --list only the first three and the memory;
// --searches every search and nothing of List All; --only NAME (a figure's name,
// "search_owner") the one search among them, to time or profile it alone.
// Each ends as a line "RATIO ablist_<figure> <our time / the other time>"; the
// largest resident size of the process while it lists (List All into a new list
// and into a replaced one, counted from the size before the first) ends as
// "RESIDENT ablist_list_all_largest_mb <megabytes>".

#include <QApplication>
#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <sqlite3.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include <string>

#include "addressbook/list/address_book_files.h"
#include "addressbook/search/all_fields_search.h"
#include "addressbook/list/entry_list_builder.h"
#include "addressbook/list/entry_rows.h"
#include "addressbook/list/fixture/fixture_folder.h"
#include "addressbook/search/entry_searches.h"
#include "addressbook/search/field_searches.h"
#include "addressbook/search/last_change_search.h"
#include "addressbook/search/note_search.h"
#include "addressbook/search/search_by_command.h"
#include "addressbook/search/search_text.h"
#include "data/field_definitions.h"
#include "data/field_values.h"
#include "data/record_calls.h"
#include "folders/access.h"
#include "core/search_patterns.h"
#include "addressbook/list/list_state.h"
#include "core/collation.h"
#include "core/error_report.h"
#include "core/file_paths.h"
#include "core/memory.h"
#include "core/text_store.h"
#include "data/entry_record.h"
#include "data/note_records.h"
#include "data/user_file_record.h"
#include "data/file_table.h"
#include "data/id_counter.h"
#include "platform/recordmanager/bench/pinned_files.h"
#include "platform/recordmanager/record_manager.h"
#include "platform/ui/message_box.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kPageRows = 40;
constexpr int kRuns = 3;

class BenchWindow : public EntryListWindow {
 public:
    BenchWindow()
    {
        InitItemListState(&list);
        list.compare = CompareEntryNodes;
        list.freeData = FreeEntryNodeData;
    }
    ItemListState& List() override { return list; }
    ItemNode* CurrentRow() const override { return current; }
    void SetCurrentRow(ItemNode* row) override { current = row; }
    int PageRows() const override { return kPageRows; }
    ItemListState list{};
    ItemNode* current = nullptr;
};

double Seconds(const std::function<void()>& work)
{
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The folder whose files each timed run reads back into the system's cache first;
// empty while their pages are locked in memory.
fs::path WarmFolder;

// Reads into the system's cache the pages of the folder's files it no longer
// holds. The machine gives up cached pages of files it has not used for a while,
// and a run that met them on the disk measured the disk: whichever side of a
// comparison ran first paid for both.
void WarmFiles(const fs::path& folder)
{
    const long page = sysconf(_SC_PAGESIZE);
    std::vector<char> buffer(1 << 20);
    std::error_code error;
    for (const auto& file : fs::directory_iterator(folder, error)) {
        if (!file.is_regular_file(error)) continue;
        const int fd = open(file.path().c_str(), O_RDONLY);
        if (fd < 0) continue;
        struct stat info {};
        void* map = fstat(fd, &info) == 0 && info.st_size > 0
                        ? mmap(nullptr, info.st_size, PROT_READ, MAP_SHARED, fd, 0)
                        : MAP_FAILED;
        if (map != MAP_FAILED) {
            const size_t pages = (info.st_size + page - 1) / page;
            std::vector<unsigned char> resident(pages);
            if (mincore(map, info.st_size, resident.data()) == 0) {
                const size_t run = buffer.size() / page;
                for (size_t i = 0; i < pages;) {
                    if (resident[i] & 1) {
                        ++i;
                        continue;
                    }
                    size_t end = i;
                    while (end < pages && end - i < run && !(resident[end] & 1)) ++end;
                    if (pread(fd, buffer.data(), (end - i) * page, static_cast<off_t>(i * page)) <= 0) break;
                    i = end;
                }
            }
            munmap(map, info.st_size);
        }
        close(fd);
    }
}

double Best(const std::function<double()>& run)
{
    double best = 1e100;
    for (int i = 0; i < kRuns; ++i) {
        if (!WarmFolder.empty()) WarmFiles(WarmFolder);
        best = std::min(best, run());
    }
    return best;
}

void ClearLists(BenchWindow& window)
{
    FreeSavedItemList(&window.list);
    FreeSavedItemList(&CurrentListState->items);
    window.current = nullptr;
}

// A List All to its end; the seconds it took.
double ListAll(BenchWindow& window, int mode)
{
    return Seconds([&] {
        EntryScanBuilder search(&window, mode);
        search.Run(0);
        while (search.Step(4) == kStatusRunning) {
        }
        search.Finish(0);
    });
}

// A data file opened read-only straight through SQLite, mapped as the engine maps
// it (null when it cannot be opened).
sqlite3* OpenRaw(const std::string& path)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    const std::string mapped = "PRAGMA mmap_size = " + std::to_string(kRecordManagerMappedBytes);
    sqlite3_exec(db, mapped.c_str(), nullptr, nullptr, nullptr);
    return db;
}

// Reads `limit` records (all with -1) of the entry file straight from SQLite.
int RawRead(const std::string& path, int limit)
{
    sqlite3* db = OpenRaw(path);
    if (!db) return -1;
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT data FROM crv_record LIMIT ?", -1, &stmt, nullptr);
    sqlite3_bind_int(stmt, 1, limit);
    int rows = 0;
    size_t bytes = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        bytes += sqlite3_column_bytes(stmt, 0);
        ++rows;
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return bytes ? rows : 0;
}

// Every record of the entry file straight from SQLite through `keep`; the number kept.
int RawScan(const std::string& path, const std::function<bool(const EntryRecord&)>& keep)
{
    sqlite3* db = OpenRaw(path);
    if (!db) return -1;
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT data FROM crv_record", -1, &stmt, nullptr);
    int found = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const auto* record = static_cast<const EntryRecord*>(sqlite3_column_blob(stmt, 0));
        if (sqlite3_column_bytes(stmt, 0) < static_cast<int>(offsetof(EntryRecord, listRowWord))) continue;
        if (keep(*record)) ++found;
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return found;
}

// The persons whose last names begin with the prefix, read straight from SQLite.
int RawLastNames(const std::string& path, const char* prefix)
{
    const int length = static_cast<int>(std::strlen(prefix));
    return RawScan(path, [&](const EntryRecord& record) {
        return record.nameKind[0] == 'I' && record.RecType[0] != '5' && record.key.Contact_Number < 60000 &&
               CollateCompareN(prefix, record.Last_Name, length) == 0;
    });
}

// Every record of another file of the folder, read straight from SQLite.
void RawRecords(const std::string& path, const std::function<void(const uint8_t*, int)>& visit)
{
    sqlite3* db = OpenRaw(path);
    if (!db) return;
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT data FROM crv_record", -1, &stmt, nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW)
        visit(static_cast<const uint8_t*>(sqlite3_column_blob(stmt, 0)), sqlite3_column_bytes(stmt, 0));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

std::string Id(const EntryRecord& record)
{
    return std::string(record.key.IDentification, strnlen(record.key.IDentification, 24));
}

// Runs a search to its end; the seconds it took.
double RunSearch(const std::function<std::unique_ptr<EntryListBuilder>()>& make)
{
    std::unique_ptr<EntryListBuilder> search = make();
    return Seconds([&] {
        search->Run(0);
        while (search->Step(4) == kStatusRunning) {
        }
        search->Finish(0);
    });
}

FieldSearchCriteria Criteria(const char* text, int mode, int contacts)
{
    FieldSearchCriteria criteria;
    std::strcpy(criteria.text, text);
    criteria.combineMode = mode;
    criteria.includeContacts = contacts;
    return criteria;
}

double LastNames(BenchWindow& window, const char* prefix, int* rows)
{
    ClearLists(window);
    LastNameSearchCriteria criteria;
    std::strcpy(criteria.text, prefix);
    criteria.combineMode = kCombineNewList;
    const double seconds = Seconds([&] {
        LastNameSearch search(&window, criteria);
        search.Run(0);
        while (search.Step(4) == kStatusRunning) {
        }
        search.Finish(0);
    });
    *rows = window.list.count;
    return seconds;
}

struct SearchFigure {
    int rows = 0;
    int rawRows = 0;
    double seconds = 0;
    double raw = 0;
};

// The one search to measure (--only NAME), or null for all of them.
const char* OnlySearch = nullptr;

bool Wanted(const char* name) { return !OnlySearch || std::strcmp(OnlySearch, name) == 0; }

// Best of three of our search (after setUp, on cleared lists) and of the raw scan
// that answers the same question.
SearchFigure Measure(BenchWindow& window, const std::function<void()>& setUp,
                     const std::function<std::unique_ptr<EntryListBuilder>()>& make, const std::function<int()>& raw)
{
    // The two sides take turns, so that the best of each comes from the same
    // stretches of the machine's load: a shared machine's pace moves by a third
    // within a minute.
    SearchFigure figure;
    figure.seconds = figure.raw = 1e100;
    for (int i = 0; i < kRuns; ++i) {
        ClearLists(window);
        if (setUp) setUp();
        if (!WarmFolder.empty()) WarmFiles(WarmFolder);
        figure.seconds = std::min(figure.seconds, RunSearch(make));
        figure.rows = window.list.count;
        if (!WarmFolder.empty()) WarmFiles(WarmFolder);
        figure.raw = std::min(figure.raw, Seconds([&] { figure.rawRows = raw(); }));
    }
    return figure;
}

void Report(const char* name, const char* what, const SearchFigure& figure)
{
    std::printf("%s: %d rows in %.3f s, raw scan %d in %.3f s\n", what, figure.rows, figure.seconds, figure.rawRows,
                figure.raw);
    std::printf("RATIO %s %.2f\n", name, figure.seconds / figure.raw);
}

// The stored part of each note of the folder, straight from SQLite: its entry,
// type, private flag, owner and date, and its text as far as the record holds it.
void RawNotes(const std::string& path,
              const std::function<void(const NoteRecord&, CalendarDate, const char*, size_t)>& visit)
{
    RawRecords(path, [&](const uint8_t* data, int size) {
        if (size < static_cast<int>(kNoteTextOffset)) return;
        const auto* note = reinterpret_cast<const NoteRecord*>(data);
        const char* text = reinterpret_cast<const char*>(data) + kNoteTextOffset;
        visit(*note, UnpackStoredDate(note->noteDate), text, strnlen(text, size - kNoteTextOffset));
    });
}

std::string RowKey(const EntryKey& key)
{
    return std::string(key.IDentification, strnlen(key.IDentification, 24)) + "/" +
           std::to_string(key.Contact_Number);
}

void MeasureNoteSearches(BenchWindow& window, const fs::path& folder, const std::string& entryFile)
{
    const std::string noteFile = (folder / GetFixedFileName(kNoteFile)).string();
    const auto parentOrSelf = [](const EntryRecord& r) { return r.RecType[0] == '1' || r.RecType[0] == '2'; };

    const char* const word = "renewal";
    if (Wanted("search_note_text"))
        Report("search_note_text", "notes of any date holding \"renewal\"",
               Measure(window, nullptr,
                       [&] {
                           NoteSearchCriteria criteria;
                           std::strcpy(criteria.text, word);
                           criteria.allDates = 1;
                           criteria.combineMode = kCombineNewList;
                           return MakeNoteSearch(&window, kCommandSearchNotes, criteria);
                       },
                       [&] {
                           std::unordered_set<std::string> noted;
                           std::string text;
                           RawNotes(noteFile, [&](const NoteRecord& note, CalendarDate, const char* value, size_t size) {
                               if (CanAccessRecordOwner(note.noteFlag, note.accessOwner, 1) != 1) return;
                               text.assign(value, size);
                               if (!ContainsTextCollated(word, text.c_str())) return;
                               // Contacts are left out: their notes count for their parent.
                               noted.insert(std::string(note.entry.IDentification,
                                                        strnlen(note.entry.IDentification, 24)) + "/0");
                           });
                           return RawScan(entryFile, [&](const EntryRecord& r) {
                               return parentOrSelf(r) && noted.count(RowKey(r.key)) > 0 &&
                                      CanAccessRecordOwner(r.privateFlag, r.owner, 1) == 1;
                           });
                       }));

    const CalendarDate from{2015, 6, 1}, to{2015, 6, 28};
    if (Wanted("search_last_change"))
        Report("search_last_change", "last changed in June 2015",
               Measure(window, nullptr,
                       [&] {
                           LastChangeSearchCriteria criteria;
                           criteria.from = from;
                           criteria.to = to;
                           criteria.combineMode = kCombineNewList;
                           return MakeLastChangeSearch(&window, criteria);
                       },
                       [&] {
                           // The latest call or e-mail note of each company or
                           // individual, counting its contacts' notes.
                           std::unordered_map<std::string, CalendarDate> latestNote;
                           RawNotes(noteFile, [&](const NoteRecord& note, CalendarDate date, const char*, size_t) {
                               if (note.noteType != 1 && note.noteType != 4) return;
                               auto [at, added] = latestNote.try_emplace(
                                   std::string(note.entry.IDentification, strnlen(note.entry.IDentification, 24)), date);
                               if (!added && CompareDates(date, at->second) > 0) at->second = date;
                           });
                           return RawScan(entryFile, [&](const EntryRecord& r) {
                               if (!parentOrSelf(r) || CanAccessRecordOwner(r.privateFlag, r.owner, 1) != 1) return false;
                               CalendarDate latest = UnpackStoredDate(r.changeDate);
                               const auto note = latestNote.find(Id(r));
                               if (note != latestNote.end() && CompareDates(note->second, latest) > 0) latest = note->second;
                               return CompareDates(latest, from) >= 0 && CompareDates(latest, to) <= 0;
                           });
                       }));
    ClearLists(window);
}

// The bytes this process has caused to be written to storage so far.
uint64_t WrittenBytes()
{
    std::ifstream io("/proc/self/io");
    std::string name;
    uint64_t value = 0;
    while (io >> name >> value)
        if (name == "write_bytes:") return value;
    return 0;
}

uint64_t FolderBytes(const fs::path& folder)
{
    uint64_t bytes = 0;
    for (const auto& file : fs::directory_iterator(folder))
        if (file.is_regular_file()) bytes += file.file_size();
    return bytes;
}

struct RawFill {
    double seconds = 0;
    uint64_t written = 0;
    uint64_t size = 0;
    int64_t rows = 0;
};

// Copies the rows of the filled folder's record files into new SQLite files of
// the same tables and indexes, in the same order and with as many rows per
// commit as the fixture's groups hold. A group ends after so many entry records,
// the alternate addresses among them, so each file's commits take its rows in
// that proportion to the entry file's. Only the inserts and commits are timed:
// each batch is read into memory first.
RawFill RawFillLike(const fs::path& folder, int entriesPerCommit)
{
    RawFill fill;
    const fs::path rawFolder = folder.string() + "-raw";
    fs::remove_all(rawFolder);
    fs::create_directories(rawFolder);
    int64_t entryRecords = 0;
    for (DataFileNumber file : {kEntryFile, kFieldValueFile, kNoteFile}) {
        const std::string from = (folder / GetFixedFileName(file)).string();
        const std::string to = (rawFolder / GetFixedFileName(file)).string();
        sqlite3* source = nullptr;
        sqlite3* target = nullptr;
        sqlite3_open_v2(from.c_str(), &source, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_open(to.c_str(), &target);
        sqlite3_exec(target, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
        sqlite3_stmt* schema = nullptr;
        sqlite3_prepare_v2(source,
                           "SELECT sql FROM sqlite_master WHERE tbl_name = 'crv_record' AND sql IS NOT NULL "
                           "ORDER BY type DESC",
                           -1, &schema, nullptr);
        while (sqlite3_step(schema) == SQLITE_ROW)
            sqlite3_exec(target, reinterpret_cast<const char*>(sqlite3_column_text(schema, 0)), nullptr, nullptr,
                         nullptr);
        sqlite3_finalize(schema);
        sqlite3_stmt* count = nullptr;
        sqlite3_prepare_v2(source, "SELECT count(*), (SELECT count(*) FROM pragma_table_info('crv_record')) "
                                   "FROM crv_record", -1, &count, nullptr);
        sqlite3_step(count);
        const int64_t rows = sqlite3_column_int64(count, 0);
        const int columns = sqlite3_column_int(count, 1);
        sqlite3_finalize(count);
        if (file == kEntryFile) entryRecords = rows;
        const int64_t perCommit = std::max<int64_t>(1, rows * entriesPerCommit / std::max<int64_t>(1, entryRecords));
        std::string insert = "INSERT INTO crv_record VALUES (?";
        for (int c = 1; c < columns; ++c) insert += ", ?";
        insert += ")";
        sqlite3_stmt* read = nullptr;
        sqlite3_stmt* write = nullptr;
        sqlite3_prepare_v2(source, "SELECT * FROM crv_record ORDER BY pos", -1, &read, nullptr);
        sqlite3_prepare_v2(target, insert.c_str(), -1, &write, nullptr);
        std::vector<std::vector<std::string>> batch;
        std::vector<std::vector<int>> types;
        bool more = true;
        while (more) {
            batch.clear();
            types.clear();
            while (static_cast<int64_t>(batch.size()) < perCommit && (more = sqlite3_step(read) == SQLITE_ROW)) {
                batch.emplace_back(columns);
                types.emplace_back(columns);
                for (int c = 0; c < columns; ++c) {
                    types.back()[c] = sqlite3_column_type(read, c);
                    if (types.back()[c] == SQLITE_INTEGER) {
                        const int64_t value = sqlite3_column_int64(read, c);
                        batch.back()[c].assign(reinterpret_cast<const char*>(&value), sizeof value);
                        continue;
                    }
                    const void* blob = sqlite3_column_blob(read, c);
                    batch.back()[c].assign(static_cast<const char*>(blob ? blob : ""), sqlite3_column_bytes(read, c));
                }
            }
            if (batch.empty()) break;
            const uint64_t writtenBefore = WrittenBytes();
            fill.seconds += Seconds([&] {
                sqlite3_exec(target, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
                for (size_t r = 0; r < batch.size(); ++r) {
                    for (int c = 0; c < columns; ++c) {
                        if (types[r][c] == SQLITE_NULL) sqlite3_bind_null(write, c + 1);
                        else if (types[r][c] == SQLITE_INTEGER) {
                            int64_t value = 0;
                            std::memcpy(&value, batch[r][c].data(), sizeof value);
                            sqlite3_bind_int64(write, c + 1, value);
                        }
                        else sqlite3_bind_blob(write, c + 1, batch[r][c].data(), static_cast<int>(batch[r][c].size()),
                                               SQLITE_STATIC);
                    }
                    sqlite3_step(write);
                    sqlite3_reset(write);
                }
                sqlite3_exec(target, "COMMIT", nullptr, nullptr, nullptr);
            });
            fill.written += WrittenBytes() - writtenBefore;
            fill.rows += static_cast<int64_t>(batch.size());
        }
        sqlite3_finalize(read);
        sqlite3_finalize(write);
        sqlite3_close(source);
        const uint64_t writtenBefore = WrittenBytes();
        fill.seconds += Seconds([&] { sqlite3_close(target); });
        fill.written += WrittenBytes() - writtenBefore;
    }
    fill.size = FolderBytes(rawFolder);
    fs::remove_all(rawFolder);
    return fill;
}

// The folder's pages the benchmark keeps in memory, which its resident size
// counts from then on and a program that lists does not hold.
std::size_t PinnedBytes = 0;

// The process's largest resident size so far in bytes (VmHWM), and a fresh start
// of it from the present size, so that a figure covers one stretch of the run (the
// fill before it allocates far more than a list does); the folder's kept pages
// left out.
uint64_t LargestResident()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    uint64_t largest = 0;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) largest = std::strtoull(line.c_str() + 6, nullptr, 10) * 1024;
    if (!largest) {
        struct rusage usage {};
        getrusage(RUSAGE_SELF, &usage);
        largest = static_cast<uint64_t>(usage.ru_maxrss) * 1024;
    }
    return largest > PinnedBytes ? largest - PinnedBytes : 0;
}

void RestartLargestResident()
{
    // What the fill freed is handed back first: a program that only lists never held it.
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The heap bytes in use (glibc's count, every allocation of the process).
size_t HeapInUse()
{
    return mallinfo2().uordblks;
}

int64_t EngineMemory()
{
    sqlite3_int64 current = 0, highest = 0;
    sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &current, &highest, 0);
    return current;
}

// What a List All leaves held by the list (rows, nodes, indexes, the pool): the
// heap it adds less what the engine's page caches add meanwhile; against the
// bytes of the texts its rows show.
void MeasureListMemory(BenchWindow& window)
{
    // The nodes' slabs lie outside the heap, so the heap's count misses them.
    const auto inUse = [] { return static_cast<double>(HeapInUse()) + static_cast<double>(GetItemNodeSlabBytes()); };
    const double heapBefore = inUse();
    const int64_t engineBefore = EngineMemory();
    ListAll(window, kCombineNewList);
    const int64_t engine = EngineMemory();
    const double held = inUse() - heapBefore - static_cast<double>(engine - engineBefore);
    // Every column a row shows counts, the name column too: it is painted from the
    // row's name (at most 255 characters of it), the others from stored values.
    size_t texts = 0;
    size_t names = 0;
    size_t nodeBytes = 0;
    size_t blockBytes = 0;
    ItemNode* first = window.list.head;
    while (first && first->previous) first = first->previous;
    char text[256];
    for (ItemNode* node = first; node; node = node->next) {
        nodeBytes += offsetof(ItemNode, name) + std::strlen(node->name) + 1;
        blockBytes += GetMemoryBlockSize(node->data);
        for (int c = 0; c < CurrentListState->columnCount; ++c) {
            if (CurrentListState->columns[c].flags & kColumnNoValue) {
                names += strnlen(node->name, sizeof text - 1);
                continue;
            }
            const uint8_t* end = nullptr;
            const uint8_t* value = FindColumnValue(node->data, c, &end);
            if (!value) continue;
            uint32_t kind = 0;
            ValueText(value, end, text, CurrentListState->columns[c], &kind);
            texts += std::strlen(text);
        }
    }
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("list memory: %d rows hold %.1f MB (rows, nodes, indexes, pool) for %.1f MB of shown texts "
                "(%.1f MB of names, %.1f MB of other columns: %.2f bytes per byte of those alone); "
                "largest resident %.0f MB, engine page caches and statements %.1f MB\n",
                window.list.count, held / 1e6, (texts + names) / 1e6, names / 1e6, texts / 1e6,
                texts ? held / texts : 0.0, (usage.ru_maxrss * 1024.0 - static_cast<double>(PinnedBytes)) / 1e6,
                engine / 1e6);
    std::printf("list memory by part: nodes with their names %.1f MB, row blocks %.1f MB, the rest "
                "(block heads, slabs' slack, indexes) %.1f MB\n",
                nodeBytes / 1e6, blockBytes / 1e6, (held - nodeBytes - blockBytes) / 1e6);
    texts += names;
    std::printf("RATIO ablist_list_bytes_per_text_byte %.2f\n", texts ? held / texts : 0.0);
    ClearLists(window);
}

}  // namespace

int main(int argc, char** argv)
{
    // Nobody watches a benchmark: a box that opens ends it with its text.
    SetUnattendedMode(UnattendedMode::kOn);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (PrepareFixtureProgram(QCoreApplication::applicationDirPath().toLocal8Bit().constData()) != 0) return 1;
    int entries = 100000;
    fs::path folder;
    bool notesOnly = false;
    bool listOnly = false;
    bool searchesOnly = false;
    bool refill = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--full") == 0) entries = 1000000;
        else if (std::strcmp(argv[i], "--folder") == 0 && i + 1 < argc) folder = argv[++i];
        else if (std::strcmp(argv[i], "--notes") == 0) notesOnly = true;
        else if (std::strcmp(argv[i], "--list") == 0) listOnly = true;
        else if (std::strcmp(argv[i], "--searches") == 0) searchesOnly = true;
        else if (std::strcmp(argv[i], "--refill") == 0) refill = true;
        else if (std::strcmp(argv[i], "--entries") == 0 && i + 1 < argc) entries = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) OnlySearch = argv[++i];
    }
    if (folder.empty()) folder = fs::temp_directory_path() / ("crv-ablist-bench-" + std::to_string(entries));
    std::strcpy(CurrentUserId, "MASTER");

    const fs::path done = folder / "fixture.done";
    if (refill || !fs::exists(done)) {
        fs::remove_all(folder);
        FixtureCounts counts;
        const uint64_t writtenBefore = WrittenBytes();
        const double filling = Seconds([&] {
            if (int status = FillFixtureFolder(folder.string().c_str(), entries, 1, &counts)) {
                std::fprintf(stderr, "fixture stopped with status %d\n", status);
                std::exit(1);
            }
        });
        const uint64_t written = WrittenBytes() - writtenBefore;
        const uint64_t size = FolderBytes(folder);
        std::printf("fixture: %s in %.1f s\n", FixtureSummary(counts).c_str(), filling);
        const RawFill raw = RawFillLike(folder, kFixtureEntriesPerGroup);
        std::printf("fill: %.1f s, %.0f MB written for a folder of %.0f MB (%.2f times); raw SQLite %lld rows "
                    "in %.1f s, %.0f MB written for %.0f MB (%.2f times)\n",
                    filling, written / 1e6, size / 1e6, size ? double(written) / size : 0.0,
                    static_cast<long long>(raw.rows), raw.seconds, raw.written / 1e6, raw.size / 1e6,
                    raw.size ? double(raw.written) / raw.size : 0.0);
        std::printf("RATIO fixture_fill %.2f\n", filling / raw.seconds);
        std::printf("RATIO fixture_fill_bytes_per_folder_byte %.2f\n", size ? double(written) / size : 0.0);
        std::ofstream(done) << entries << "\n";
    }
    SetDataDirectory(folder.string().c_str());
    // The folder's pages stay in memory from here on; where some cannot be
    // locked, each timed run reads back beforehand what the system gave up.
    PinnedFiles pinned;
    {
        std::error_code error;
        bool allPinned = true;
        for (const auto& file : fs::directory_iterator(folder, error))
            if (file.is_regular_file(error) && file.file_size(error) > 0 && !pinned.Pin(file.path().string()))
                allPinned = false;
        if (!allPinned) WarmFolder = folder;
        PinnedBytes = pinned.Bytes();
        std::printf("folder's files kept in memory: %.0f MB%s\n", PinnedBytes / 1e6,
                    allPinned ? "" : " (the rest read back before each run)");
    }
    ResetListState(0);
    ParentDataEnabled = 1;
    const std::string entryFile = (folder / GetFixedFileName(kEntryFile)).string();

    // The Address Book's window keeps the files its rows are read from open while
    // it lives; so does the benchmark's.
    if (OpenAddressBookFiles() != 0) {
        std::fprintf(stderr, "the Address Book's files of %s do not open\n", folder.string().c_str());
        return 1;
    }
    struct FilesClosedAtEnd {
        ~FilesClosedAtEnd() { CloseAddressBookFiles(); }
    } filesClosedAtEnd;
    BenchWindow window;
    if (notesOnly) {
        MeasureNoteSearches(window, folder, entryFile);
        return 0;
    }
    if (!searchesOnly) {
        const double firstScreen = Best([&] {
            ClearLists(window);
            return Seconds([&] {
                EntryScanBuilder search(&window, kCombineNewList);
                search.Run(1);
                search.Finish(1);
            });
        });
        const double rawFirstScreen = Best([&] { return Seconds([&] { RawRead(entryFile, kPageRows); }); });

        // List All and the raw scan take turns, as the searches' two sides do.
        double listAll = 1e100, secondListAll = 1e100, rawScan = 1e100;
        RestartLargestResident();
        for (int i = 0; i < kRuns; ++i) {
            ClearLists(window);
            if (!WarmFolder.empty()) WarmFiles(WarmFolder);
            listAll = std::min(listAll, ListAll(window, kCombineNewList));
            secondListAll = std::min(secondListAll, ListAll(window, kCombineReplace));
            if (!WarmFolder.empty()) WarmFiles(WarmFolder);
            rawScan = std::min(rawScan, Seconds([&] { RawRead(entryFile, -1); }));
        }
        const uint64_t listAllResident = LargestResident();
        const int rows = window.list.count;
        std::printf("rows listed: %d\n", rows);
        std::printf("first screen %.4f s, raw %.4f s\n", firstScreen, rawFirstScreen);
        std::printf("list all %.3f s, raw scan %.3f s, second list all %.3f s\n", listAll, rawScan,
                    secondListAll);
        std::printf("RATIO ablist_first_screen %.2f\n", firstScreen / rawFirstScreen);
        std::printf("RATIO ablist_list_all %.2f\n", listAll / rawScan);
        std::printf("RATIO ablist_second_list_all %.2f\n", secondListAll / listAll);
        std::printf("RESIDENT ablist_list_all_largest_mb %.0f (%d entries)\n", listAllResident / 1e6, entries);
        ClearLists(window);
        MeasureListMemory(window);
    }
    if (listOnly) return 0;

    if (Wanted("search_last_name")) {
        const char* const prefix = "Jo";
        int lastNameRows = 0, rawLastNameRows = 0;
        const double lastName = Best([&] { return LastNames(window, prefix, &lastNameRows); });
        const double rawLastName =
            Best([&] { return Seconds([&] { rawLastNameRows = RawLastNames(entryFile, prefix); }); });
        ClearLists(window);

        std::printf("last name \"%s\": %d rows in %.3f s, raw scan %d persons in %.3f s\n", prefix,
                    lastNameRows, lastName, rawLastNameRows, rawLastName);
        std::printf("RATIO search_last_name %.2f\n", lastName / rawLastName);
    }

    // A city pattern: the scan keeps the address owners and adds their contacts
    // (which follow their entry in the file).
    const char* const cityPattern = "*ton";
    if (Wanted("search_city_wildcard"))
        Report("search_city_wildcard", "city *ton with contacts",
               Measure(window, nullptr,
                       [&] { return MakeFieldSearch(&window, kCommandSearchCity, Criteria(cityPattern, kCombineNewList, 1)); },
                       [&] {
                           std::unordered_set<std::string> owners;
                           return RawScan(entryFile, [&](const EntryRecord& r) {
                               const char kind = r.RecType[0];
                               if (kind == '3') return r.listRowWord == 0 && owners.count(Id(r)) > 0;
                               if (kind == '5' || kind == '4') return false;
                               const std::string value(r.city, strnlen(r.city, 40));
                               if (MatchSearchText(cityPattern, "", value.c_str()) != 0) return false;
                               owners.insert(Id(r));
                               return true;
                           });
                       }));

    const std::string phoneEnd = "012";
    if (Wanted("search_phone_end"))
        Report("search_phone_end", "phone 1 ending 012",
               Measure(window, nullptr,
                       [&] {
                           return MakeFieldSearch(&window, kCommandSearchPhone1, Criteria(phoneEnd.c_str(), kCombineNewList, 1));
                       },
                       [&] {
                           return RawScan(entryFile, [&](const EntryRecord& r) {
                               if (r.RecType[0] == '4' || r.RecType[0] == '5') return false;
                               std::string digits;
                               for (const char* c = r.phones[0].number; c < r.phones[0].number + 22 && *c; ++c)
                                   if (*c >= '0' && *c <= '9') digits += *c;
                               return digits.size() >= phoneEnd.size() &&
                                      digits.compare(digits.size() - phoneEnd.size(), phoneEnd.size(), phoneEnd) == 0;
                           });
                       }));

    if (Wanted("search_owner"))
        Report("search_owner", "owner: the shared label",
               Measure(window, nullptr,
                       [&] { return MakeFieldSearch(&window, kCommandSearchOwner, Criteria("Public", kCombineNewList, 1)); },
                       [&] {
                           return RawScan(entryFile, [&](const EntryRecord& r) {
                               return r.RecType[0] != '4' && r.RecType[0] != '5' && r.privateFlag == 0;
                           });
                       }));

    // Within the results: a city range first, then the position within it.
    std::unordered_set<std::string> firstRows;
    const auto cityRange = [&] {
        RunSearch([&] { return MakeFieldSearch(&window, kCommandSearchCity, Criteria("B..D", kCombineReplace, 1)); });
        firstRows.clear();
        ItemNode* first = window.list.head;
        while (first && first->previous) first = first->previous;
        for (ItemNode* n = first; n; n = n->next)
            firstRows.insert(std::string(RowEntryId(n->data).c_str()) + "/" + std::to_string(RowContactNumber(n->data)));
    };
    if (Wanted("search_within"))
        Report("search_within", "position Man within the city range B..D",
               Measure(window, cityRange,
                       [&] { return MakeFieldSearch(&window, kCommandSearchPosition, Criteria("Man", kCombineWithin, 1)); },
                       [&] {
                           return RawScan(entryFile, [&](const EntryRecord& r) {
                               if (r.RecType[0] != '2' && r.RecType[0] != '3') return false;
                               if (!firstRows.count(Id(r) + "/" + std::to_string(r.key.Contact_Number))) return false;
                               return CollateCompareN("Man", r.Position, 3) == 0;
                           });
                       }));
    ClearLists(window);

    // The all-fields search: the criteria as the "Categories" command form names
    // them, joined into one list that must be met whole.
    AllFieldsSearchCriteria region, code;
    {
        FieldCriterionRequest byName;
        std::strcpy(byName.fieldName, "Region");
        std::strcpy(byName.from, "North");
        OpenDataFile(kDefinitionFile, 0, "", 0, MainFileTable(), 0);
        ReadFieldCriterionCommand(byName, region);
        std::strcpy(byName.fieldName, "Account Code");
        std::strcpy(byName.from, "A12");
        std::strcpy(byName.to, "");
        ReadFieldCriterionCommand(byName, code);
        CloseDataFile(kDefinitionFile, MainFileTable());
    }
    // The account code first: the search follows the value key of the first
    // criterion. Without a "to" the text criterion is a prefix; the command form
    // gives it the from text as its upper end, which a prefix search leaves empty.
    std::vector<SearchCriterion> both = CriteriaOf(code.criteria);
    both.back().toText[0] = '\0';
    for (SearchCriterion c : CriteriaOf(region.criteria)) {
        c.sequence = 1;
        both.push_back(c);
    }
    FreeSearchCriteria(region.criteria);
    FreeSearchCriteria(code.criteria);
    const std::string valueFile = (folder / GetFixedFileName(kFieldValueFile)).string();
    if (Wanted("search_all_fields"))
        Report("search_all_fields", "all fields: region North and account code A12*",
               Measure(window, nullptr,
                       [&]() -> std::unique_ptr<EntryListBuilder> {
                           AllFieldsSearchCriteria criteria;
                           criteria.combineMode = kCombineNewList;
                           for (const SearchCriterion& c : both) AppendSearchCriterion(criteria.criteria, "", c);
                           return std::make_unique<AllFieldsSearch>(&window, kCommandSearchAllFields, criteria);
                       },
                       [&] {
                           const SearchCriterion& text = both[0];
                           const SearchCriterion& table = both[1];
                           std::unordered_set<std::string> withRegion, withCode;
                           RawRecords(valueFile, [&](const uint8_t* data, int size) {
                               if (size < static_cast<int>(offsetof(FieldValueRecord, unused164))) return;
                               const auto* v = reinterpret_cast<const FieldValueRecord*>(data);
                               const std::string key = std::string(v->entry.IDentification,
                                                                   strnlen(v->entry.IDentification, 24)) +
                                                       "/" + std::to_string(v->entry.Contact_Number);
                               if (v->fieldNumber == static_cast<uint16_t>(table.fieldNumber) &&
                                   v->subNumber == static_cast<uint16_t>(table.tableValue))
                                   withRegion.insert(key);
                               else if (v->fieldNumber == static_cast<uint16_t>(text.fieldNumber)) {
                                   const std::string value(v->textValue, strnlen(v->textValue, 120));
                                   if (MatchSearchText(text.fromText, "", value.c_str()) == 0) withCode.insert(key);
                               }
                           });
                           return RawScan(entryFile, [&](const EntryRecord& r) {
                               const char kind = r.RecType[0];
                               if (kind != '1' && kind != '2' && kind != '3') return false;
                               const std::string key = Id(r) + "/" + std::to_string(r.key.Contact_Number);
                               return withRegion.count(key) && withCode.count(key) &&
                                      CanAccessRecordOwner(r.privateFlag, r.owner, 1) == 1;
                           });
                       }));
    SearchCriterion city{};
    city.kind = kCriterionEntryField;
    city.fieldNumber = kFieldCity;
    city.fieldType = kFieldTypeText << 8 | 40;
    std::strcpy(city.fromText, "*ton");
    SearchCriterion north = both[1];
    north.sequence = 1;
    const std::vector<SearchCriterion> scanned = {city, north};
    if (Wanted("search_all_fields_scan"))
        Report("search_all_fields_scan", "all fields: city *ton and region North",
               Measure(window, nullptr,
                       [&]() -> std::unique_ptr<EntryListBuilder> {
                           AllFieldsSearchCriteria criteria;
                           criteria.combineMode = kCombineNewList;
                           for (const SearchCriterion& c : scanned) AppendSearchCriterion(criteria.criteria, "", c);
                           return std::make_unique<AllFieldsSearch>(&window, kCommandSearchAllFields, criteria);
                       },
                       [&] {
                           std::unordered_set<std::string> withRegion;
                           RawRecords(valueFile, [&](const uint8_t* data, int size) {
                               if (size < static_cast<int>(offsetof(FieldValueRecord, unused164))) return;
                               const auto* v = reinterpret_cast<const FieldValueRecord*>(data);
                               if (v->fieldNumber == static_cast<uint16_t>(north.fieldNumber) &&
                                   v->subNumber == static_cast<uint16_t>(north.tableValue))
                                   withRegion.insert(std::string(v->entry.IDentification,
                                                                 strnlen(v->entry.IDentification, 24)) +
                                                     "/" + std::to_string(v->entry.Contact_Number));
                           });
                           // Contacts follow their entry in the file and use its city.
                           std::string parentCity;
                           return RawScan(entryFile, [&](const EntryRecord& r) {
                               const char kind = r.RecType[0];
                               if (kind == '1' || kind == '2') parentCity.assign(r.city, strnlen(r.city, 80));
                               if (kind != '1' && kind != '2' && kind != '3') return false;
                               const std::string value = kind == '3' ? parentCity : std::string(r.city, strnlen(r.city, 80));
                               return MatchSearchText(city.fromText, "", value.c_str()) == 0 &&
                                      withRegion.count(Id(r) + "/" + std::to_string(r.key.Contact_Number)) > 0 &&
                                      CanAccessRecordOwner(r.privateFlag, r.owner, 1) == 1;
                           });
                       }));
    MeasureNoteSearches(window, folder, entryFile);
    return 0;
}
