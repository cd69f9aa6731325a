#pragma once
// The text store: every text of the core by a 32-bit number.
//
//   number with bit 15 set      message file CRVMSG.001, entry = number & 0x7FFF
//   -6 .. -2                    caller-owned text slots (SetTextSlot)
//   other numbers below 20000   string module KVSTR32.res
//   20000 and above             resource module KVRES32.res
//
// All three lie in the program folder. Texts are Windows-1252 bytes.
//
// GetText answers a pointer into one of two shared buffers, one for message-file
// texts and one for module texts; the next lookup of the same kind overwrites it
// (a module lookup leaves a message text alone and the other way round). Copy a text
// before looking up another of the same kind.
//
// Lookup failures never stop the caller: the answer is an empty text, and the
// failure is reported (ReportError / ShowMessage) unless three lookups are already
// in progress, which is what keeps a broken message file from reporting without end.

#include <cstdint>
#include <string>
#include <string_view>

class QIODevice;
class ResourceModule;

// 0 when all three sources are open; -1 string or resource module missing or
// damaged (or the message file's header could not be read), -2 message file
// missing (message 1003 shown), -3 message file of a wrong kind or version, or
// without a whole index entry after its header (message 1004 shown). Steps
// already done are skipped when called again.
int OpenTextStore();
// Releases whatever is open; safe to call when nothing is.
void CloseTextStore();
// The file name (kStringModuleFile or kResourceModuleFile) of the module the last
// OpenTextStore could not load, null when it failed for another reason or not at
// all. Kept past CloseTextStore: the -1 comes without a message (no text can be
// shown yet), so the program's start-up names the file itself.
const char* TextStoreModuleNotLoaded();

// The modules the store has loaded, for callers that need more of a module than
// its texts (the registry key names, the sort table): use these rather than load
// the file again. Null while the store is closed or before it reached that module
// (the resource module is loaded after the message file).
const ResourceModule* GetStringModule();
const ResourceModule* GetResourceModule();

// Never null. An unset slot (-2 to -6) answers an empty text too.
const char* GetText(int32_t number);
// A copy of text `number`, which the next lookup leaves alone.
std::string Text(int32_t number);
// The same, or `fallback` when the lookup gave nothing (a missing message file).
std::string Text(int32_t number, const char* fallback);

// Remembers a caller-owned text for -2 to -6; any other number is refused with
// message 32856.
void SetTextSlot(int32_t number, const char* text);

// A dialog's Cancel button reads "Close" once a change in it has been kept.
inline constexpr int kTextCloseCaption = 900;

// The header of the message file, the error file and a few other files of ours:
//   header text (any bytes but 0x1A), 0x1A, 0x01 0x23 0xFA, major, minor, patch
// with the 0x1A within the first 410 bytes. The version bytes compare as signed
// bytes. Returns 0 and in *index_start the offset just after the version bytes
// (counted from where the read began); -3 nothing could be read; -1 no 0x1A, wrong
// signature or wrong major version; -2 only the minor or patch version differs.
inline constexpr int kTextFileHeaderScan = 410;
int CheckTextFileHeader(QIODevice& file, int major, int minor, int patch, int32_t* index_start);
// The same check on bytes already read from the start of a file.
int CheckTextFileHeader(std::string_view first_bytes, int major, int minor, int patch,
                        int32_t* index_start);

// The file position an index offset names: index start + offset when that lies
// after the index start and inside a file of `file_size` bytes, else -1, which
// no seek reaches. A damaged or crafted offset must not point back into the
// header or past the end of the file.
int64_t IndexedPosition(int64_t index_start, int32_t offset, int64_t file_size);

// The program folder (GetProgramFolder) followed by the file name: the program
// path (Windows-1252) that the store and the error file open and name in reports.
std::string TextStoreFilePath(std::string_view file_name);

// Files of the store, in the program folder.
inline constexpr const char* kStringModuleFile = "KVSTR32.res";
inline constexpr const char* kResourceModuleFile = "KVRES32.res";
inline constexpr const char* kMessageFile = "CRVMSG.001";
