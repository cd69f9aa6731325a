#pragma once
// Backing a folder's data files up into .SAV files in another directory, or on a
// series of removable disks, and bringing them back.
//
// Every table goes into a file of its own, named after its data file with the
// extension SAV, and every disk gets the index file KVZ.SAV. A table file holds a
// header, the table's structure as the record manager states it, and its records
// as blocks (run-length encoded when that is shorter). A table that does not fit
// on a disk goes on in a second part on the next.
//
// A restore reads every part into new, empty data files in a directory of its own
// inside the folder, and only when every chosen table came back whole are the
// folder's files replaced by them. A damaged or crafted backup is refused with a
// message and leaves the folder as it was.
//
// Both work on the folder that SetDataDirectory made current, while no folder is
// open for work.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "data/file_table.h"
#include "platform/ui/window_handle.h"

// One row of the backup dialog: a data file of the folder.
struct BackupTable {
  DataFileNumber file;
  int32_t displayText;  // the name users see
  bool chunked;         // records may be longer than one read
};

// Every data file of a folder (all but the calendar, which lives in the program
// folder), in the order the dialog lists them.
const std::vector<BackupTable>& FolderBackupTables();

// The backup file of a data file: its name with SAV for the last three characters.
std::string BackupFileName(DataFileNumber file);
inline constexpr const char* kBackupIndexFileName = "KVZ.SAV";

// ---- Blocks ------------------------------------------------------------------------
// A record's bytes as stored: runs of 3 to 255 equal bytes, and any run of 0xFF,
// become 0xFF, count, byte; the plain bytes when that is not shorter. Every stored
// byte is then masked. *encoded tells which form was kept.
std::vector<uint8_t> EncodeBackupBlock(const uint8_t* data, size_t length, bool* encoded);
// The bytes back from a stored block; false when the block does not decode into at
// most `capacity` bytes (a run past the end, a run that overflows the buffer).
bool DecodeBackupBlock(const uint8_t* stored, size_t length, bool encoded, size_t capacity,
                       std::vector<uint8_t>* out);

// ---- Running a backup or a restore -------------------------------------------------
// Where the backup goes or comes from.
struct BackupMedium {
  std::string directory;   // with or without a trailing separator
  bool removable = false;  // a full disk asks for the next one instead of failing
  // Bytes one disk takes (0: what the file system allows). Tests use it to fill a
  // disk; the program leaves it at 0.
  int64_t diskCapacity = 0;
  // The directory of disk n (from 1); empty: `directory` for every disk, the user
  // changes the disk when asked.
  std::function<std::string(int disk)> diskDirectory;

  std::string DirectoryOf(int disk) const;
};

// What a run asks of the user and tells about itself. The program's boxes stand
// in for every member left empty.
struct BackupRun {
  // Before disk n of a removable medium (text 32768); false stops.
  std::function<bool(int disk)> insertDisk;
  // A table file backed up from another folder: 0 stop, 1 restore it here, 2
  // restore it and every other table here without asking again.
  std::function<int(const std::string& table, const std::string& here, const std::string& stored)>
      otherFolder;
  // After every record: true stops the run (the busy window's Cancel).
  std::function<bool(size_t row, int64_t processed)> cancelled;

  // Per row of FolderBackupTables: records done, and records in the table.
  std::vector<int64_t> processed;
  std::vector<int64_t> records;
  // Records the record manager refused while restoring, per row (reported, never
  // dropped silently).
  std::vector<int64_t> refused;
  // The user stopped the run (a disk question, the other-folder question, Cancel).
  bool stopped = false;
};

// The records of every table of the current folder, per row, as the record
// manager counts them (0 for a table the folder has no file for).
void CountFolderTableRecords(std::vector<int64_t>& records);

// Backs up the rows (indexes into FolderBackupTables) of the current folder.
// 0 when every row was saved, 1 after a failure (reported) or a stop.
int BackUpFolderTables(const std::vector<size_t>& rows, const BackupMedium& medium, BackupRun& run);

// The question before a table saved from another folder is restored into this one
// (dialog 267): 0 No, 1 Yes, 2 Yes to All.
int AskRestoreIntoOtherFolder(const std::string& text);

// Restores the rows from the medium into the current folder, replacing their data
// files only when every row came back whole; rebuildKeys drops the added keys
// while loading and builds them again afterwards. 0 when done, 1 after a failure
// (reported; the folder unchanged) or a stop.
int RestoreFolderTables(const std::vector<size_t>& rows, const BackupMedium& medium,
                        bool rebuildKeys, BackupRun& run);

// Whether another program or user has a table of the current folder open (the data
// files' locks tell); when so the user is told who (the users whose sessions
// marked the folder) and which table, and the answer is true. A restore replaces
// the folder's files and runs only when this is false.
bool RefuseFolderInUse();

// ---- The screens -------------------------------------------------------------------
// Commands 10044 (back up) and 10045 (restore), offered while no folder is open:
// the folder chooser, then BackUpOrRestoreFolder for the folder chosen. Non-zero
// when a folder was chosen.
int RunFolderBackupCommand(HWND frame, UINT command, LPARAM lParam);
// Makes the folder the data directory, refuses one of an older generation, asks
// the administrator's password when the folder is protected, and runs the tables
// screen (mode 1 back up, 0 restore). 1 when something was backed up or restored.
int BackUpOrRestoreFolder(HWND owner, const char* path, int mode, bool rebuildKeys);
// The directory of a backup (screen 114, or the folder browser): with a trailing
// separator, created when missing, and whether it lies on a removable drive;
// nothing when cancelled.
std::optional<std::string> ChooseBackupFolder(HWND owner, bool* removable, const std::string& start,
                                              int32_t title, uint16_t helpContext);
