#pragma once
// Library items of a folder taken into another folder: saved column set-ups,
// documents of the library, user-defined fields with their table values,
// keystroke macros and the lookup lists of fields. Commands 10178 to 10182 open
// screen 158, a list of the items of one kind; OK hands the chosen ones to the
// transfer driver, which asks for the destination, and every chosen item the
// target does not hold yet is copied there. The user is told how many were
// copied and how many were there already.

#include <cstdint>
#include <string>
#include <vector>

#include "data/file_table.h"
#include "platform/ui/window_handle.h"

enum class LibraryItemKind { kColumnSetups, kDocuments, kFields, kMacros, kLookupLists };
// The kind of command 10178 to 10182.
LibraryItemKind LibraryItemKindOf(unsigned command);

// The target's files while one transfer runs: slot 29 its data file of the kind,
// slot 30 its users file, 31 and 32 its id counter and change log.
inline constexpr DataFileNumber kLibraryTargetSlot = 29;
inline constexpr DataFileNumber kLibraryUsersSlot = 30;

struct LibraryTransferCounts {
  int copied = 0;
  int present = 0;
};

// Sets the target up (its files made like the open folder's when missing) and
// logs the user in there; the user logged in comes back in targetUser (13 bytes).
// 0, or -1 after everything was released.
int PrepareLibraryTarget(LibraryItemKind kind, HWND owner, const std::string& targetPath, char* targetUser);
void ReleaseLibraryTarget();

// Each copies one chosen item of the open folder into the prepared target and
// counts it copied or present. The item is a column set-up's or macro's number, a
// document's number, or a field's number.
void CopySavedDefinitionToTarget(uint16_t kind, uint16_t number, const char* targetUser, LibraryTransferCounts* counts);
// The target's library documents the target user may have (his own and the public
// ones): name, contents size and the CRC chain of the contents in 12,288-byte
// pieces. A source document with a listed twin is present, and takes that twin off
// the list (two equal sources need two equal targets).
struct LibraryDocument {
  std::string title;
  int32_t size = 0;
  uint16_t crc = 0;
};
std::vector<LibraryDocument> ListTargetLibraryDocuments(const char* targetUser);
void CopyDocumentToTarget(int32_t documentNumber, const char* targetUser, std::vector<LibraryDocument>* listed,
                          LibraryTransferCounts* counts);
// Field numbers from 59,900 to 59,999 are reserved: they go only to the built-in
// administrator of the target, and only 59,900 to 59,949 whose reserved-field
// flags are all set. A field made in the target takes the first number below
// 59,900 it does not use; a lookup list (from 60,000) keeps its number.
void CopyDefinitionToTarget(uint16_t number, const char* targetUser, LibraryTransferCounts* counts);
// A table value of the source field for the target field: present when the target
// field holds one of that name, else added (its number when free, else the first
// free from 1).
void CopyTableValueToTarget(uint16_t sourceField, uint16_t sourceValue, uint16_t targetField, LibraryTransferCounts* counts);

// The whole transfer of the chosen items to the target path, then the message of
// the counts (1370 when some were present, else 1371). The counts.
LibraryTransferCounts TransferLibraryItems(LibraryItemKind kind, HWND owner, const std::string& targetPath,
                                           const std::vector<int32_t>& items);

// Whether the destination is the open folder (the kind's file or the users file,
// compared as canonical paths): 1 refused.
int IsLibraryTargetCurrent(LibraryItemKind kind, const char* path);

// The items of a kind that screen 158 lists: {name, item number}.
std::vector<std::pair<std::string, int32_t>> ListLibraryItems(LibraryItemKind kind);

// Commands 10178 to 10182: screen 158 of the kind; 0. The macros are refused
// while a macro plays.
int RunSelectedItemsCommand(HWND frame, unsigned command);
