#pragma once
// Entries that reach a folder from outside in received files: a transfer file
// (.MTI, delimited text of quoted fields), the same text compressed with a header
// and a checksum (.MEL), and e-commerce customer files. Every row goes through the
// record copy engine into the open folder, so a received entry merges with the
// entry of the same name or id as a transfer would.
//
// A received file comes from a stranger: it is imported only after the user said
// yes to its name, list and row count, and its request to match entries by id and
// to replace duplicates takes effect only with the user's own yes to that.

#include <QIODevice>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "data/entry_record.h"
#include "data/field_values.h"
#include "platform/ui/window_handle.h"

class DelimitedReader;

// ---- .MEL --------------------------------------------------------------------------
//   header text ended by 0x1A within its first 410 bytes, 01 23 FA, version 103 1 0
//   identification text, 19 bytes (ended early by a NUL); the sum of its bytes
//     modulo 256 is the key byte
//   body: the text compressed by a sliding window of 4,096 bytes (the first 4,078
//     blank, writing from 4,078); a flag byte, bits from the lowest: 1 a literal
//     byte, 0 a reference of two bytes (position: first byte + high nibble of the
//     second << 8; length: low nibble + 3); each byte that leaves is combined by
//     exclusive or with the key byte, the window keeping it as it was
//   CRC-16/XMODEM of the expanded text, 2 bytes little-endian
inline constexpr int kReceivedFileDamagedText = 5738;
inline constexpr int kReceivedControlDamagedText = 5727;

uint16_t Crc16Xmodem(const void* data, size_t length, uint16_t crc = 0);
// The text of a .MEL file's bytes. 0; kReceivedFileDamagedText for a wrong header,
// a short identification text or a checksum that does not match; -1 when the
// progress (called with the body bytes consumed and their total) answered true to
// stop.
int DecodeReceivedBytes(std::string_view file, std::string* text,
                        const std::function<bool(size_t consumed, size_t total)>& cancelled = {});
// Expands the file into a new temporary file, whose path replaces *path: 0; or 1
// with the path emptied after message 5738.
int DecodeReceivedFile(HWND owner, std::string* path);

// ---- .MTI --------------------------------------------------------------------------
// Option bits of the second record.
inline constexpr uint32_t kReceivedMatchById = 0x01;
inline constexpr uint32_t kReceivedSingleTableValue = 0x02;
inline constexpr uint32_t kReceivedNoList = 0x04;
inline constexpr uint32_t kReceivedPhonesToContactOnly = 0x08;
inline constexpr uint32_t kReceivedNoChangeNotes = 0x10;
inline constexpr uint32_t kReceivedReplaceDuplicates = 0x20;
inline constexpr uint32_t kReceivedNoStamp = 0x40;
inline constexpr uint32_t kReceivedKeyField = 0x80;
// The bits a stranger's file may only ask for.
inline constexpr uint32_t kReceivedBitsNeedingConsent = kReceivedMatchById | kReceivedReplaceDuplicates;

// Column codes: the texts that name the built-in columns.
inline constexpr int kFirstReceivedColumn = 4690;
inline constexpr int kLastReceivedColumn = 4726;
inline constexpr int kReceivedIdColumn = 4724;
inline constexpr int kReceivedIndividualColumn = 4725;
inline constexpr int kReceivedNoteColumn = 4726;

struct ReceivedColumn {
  int code = 0;  // a column text, or 0 for a user-defined field
  std::string name;
  uint16_t typeWord = 0x0300 | 39;
  uint16_t fieldNumber = 0;
  uint16_t appliesTo = 3;  // 6 for a person field ("P_" names)
  bool email = false;      // the folder's e-mail address field: its values are one line
};

struct ReceivedControl {
  std::string listName;
  int64_t recordCount = 0;
  uint32_t options = 0;
  std::string keyFieldName;
  std::vector<ReceivedColumn> columns;
};

// Records 1 to 4 (the e-commerce files have no first record). 0 or
// kReceivedControlDamagedText.
int ReadReceivedControl(DelimitedReader& reader, bool withListName, ReceivedControl* control);
// The column code a name of the third record names: a column text equal to it
// (compared without case), else 0.
int ReceivedColumnCode(std::string_view name);
// The type word of a type text of the fourth record.
uint16_t ReceivedTypeWord(std::string_view text);

// One row under way.
struct ReceivedRow {
  EntryRecord entry{}, contact{}, address{};
  bool individual = false;
  bool hasAddress = false;
  std::string id, firstKey, secondKey;
  std::string note;
  std::vector<FieldValueRecord> values;
};
// Starts a row: the three images cleared as new entries of the user.
void StartReceivedRow(ReceivedRow& row, const char* user);
// Places one value of the row by its column.
void MapReceivedColumn(ReceivedRow& row, const ReceivedColumn& column, std::string_view value, bool properCase,
                       uint32_t options);
// The images to write for the row: the entry, then its contact and the address
// record; empty when the row has no id.
std::vector<EntryRecord> BuildReceivedEntryGroup(ReceivedRow& row, uint32_t options);

// What an import asks of its user; a program without a user leaves them empty and
// the import goes on without the options that need consent.
struct ReceivedImportQuestions {
  // The file, its list name and its rows: true to import.
  std::function<bool(const std::string& file, const std::string& list, int64_t rows)> confirm;
  // The file asks for matching by id and replacing: true to allow.
  std::function<bool(const std::string& file)> allowOptions;
};

struct ReceivedImportResult {
  int status = 0;  // 1 ran, 0 not started (refused, damaged, engine not ready), -1 files not opened
  int32_t added = 0;
  int32_t updated = 0;
  int32_t withoutId = 0;  // rows with neither an id nor key fields: skipped
  int32_t unread = 0;     // rows refused (too long, a quote never closed) or not written
  std::string listName;
};

// Imports the text file into the open folder. deleteMode 2 deletes the file
// afterwards. With askUser the boxes ask the questions above, naming the file
// shownAs when given (the received file a decoded text came from).
ReceivedImportResult ImportReceivedFile(HWND owner, const std::string& folderPath, int deleteMode,
                                        const std::string& filePath, bool offerList, bool showCounts,
                                        bool askUser, const std::string& shownAs = {});
// An e-commerce customer file (the text of a .mel attachment of the E-mail
// window, without the list name record): imported as a received file, without a
// question and without the options that need consent, its keys appended to the
// caller's list file; no list is saved and no message shown. The list name is
// "E-Commerce customers" and the time. deleteMode 2 deletes the file afterwards.
ReceivedImportResult ImportECommerceCustomers(HWND owner, const std::string& folderPath, int deleteMode,
                                              const std::string& filePath, const std::string& listFilePath);
// A .mel attachment: expanded, then imported into the open folder as above.
ReceivedImportResult ImportECommerceAttachment(const std::string& attachmentPath, const std::string& listFilePath);
// The automation member ImportMTIFile: 0 without an open folder, else 1 after an
// import that asks nothing and grants nothing the file asks for.
int ImportTransferFileCommand(const std::string& path);
// A .MEL file dropped on the main window: expanded, asked about, imported.
int ImportDroppedReceivedFile(HWND owner, const std::string& path);

// A received file named on the command line at start-up, by its kind: 1 a mailed
// folder (.MDE), unpacked into a new private directory that *folder then names
// (0: the start goes on to open it as a folder, with its checks and log-in); 2 a
// compressed transfer file (.MEL) and 3 a transfer file (.MTI): the user chooses
// the folder, which opens, and the file is imported after the question (1 with
// the folder in *target; -1 when no folder was chosen or the file is damaged).
int HandleStartupReceivedFile(HWND frame, int kind, const std::string& file, std::string* folder,
                              std::string* target);

// Received files dropped on the main window are imported into the open folder
// (after the question). The other drops go on to the window's other targets.
void RegisterReceivedFileDrops(HWND frame);
// The object name of the frame's child that takes those drops.
inline constexpr const char* kReceivedDropsName = "receivedFileDrops";
// Whether a path names a received file by its extension (.MEL, .MTI).
bool IsReceivedFileName(const std::string& path);
