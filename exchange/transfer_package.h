#pragma once
// Folders sent by e-mail. The target files of a transfer are packed into one
// compound file (the package, named by text 3628): a stream with the message
// text (text 3661), a stream with the names of the packed files, each ended by a
// zero byte (text 3627), and one stream per file under its name holding the file
// compressed in the implode format (binary, dictionary of 1,024 bytes). The
// package goes out as the single attachment of a mail; the receiving program
// unpacks it into a new private directory of its own.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/window_handle.h"

// ---- Sending ------------------------------------------------------------------------------
// The mail library fills this seam when it is built. Until then nothing is sent:
// the stand-in answers that mail is not available, and the package stays where
// the user is told.
struct TransferMail {
  std::string subject;
  std::string body;
  std::string attachment;  // the package's path
};
struct TransferMailSeam {
  // True when the mail layer took the message; else false with the reason.
  std::function<bool(HWND owner, const TransferMail& mail, std::string* error)> send;
};
void SetTransferMailSeam(TransferMailSeam seam);
const TransferMailSeam& GetTransferMailSeam();

// ---- Packing ------------------------------------------------------------------------------
inline constexpr int kPackageNameText = 3628;
inline constexpr int kPackageNamesStreamText = 3627;
inline constexpr int kPackageMessageStreamText = 3661;
inline constexpr int kMailKeptText = 3649;
inline constexpr int kPackageRefusedText = 3659;

// Writes the package into the folder (its path is the folder and text 3628):
// the message text and every named file (empty entries are passed over). 0, or
// -1 with *error when a file cannot be read or the package not written.
int PackTransferFiles(const std::string& folder, const std::string& message, const std::vector<std::string>& files,
                      std::string* packagePath, std::string* error);

// Packs the files and mails the package (subject 3650, body 3660). 0 when it was
// sent; 1 when it was not, after the user was told where the package was kept
// (a copy outside the folder, which the transfer deletes afterwards).
int PackAndMailFiles(HWND owner, const std::string& folder, int32_t messageText, const std::vector<std::string>& files);

// Packs and mails every file of the folder (the target folder of a transfer by
// e-mail) with the message text; as PackAndMailFiles.
int MailTransferFolder(HWND owner, const std::string& folder, int32_t messageText);

// ---- Unpacking ----------------------------------------------------------------------------
// At most this many bytes come out of one package, however much room there is.
inline constexpr int64_t kUnpackLimit = int64_t{1} << 30;
// Room a package's files leave free on the disk they go to.
inline constexpr int64_t kUnpackReserve = int64_t{64} << 20;
// Past kExpansionFloor, a package's files may come to at most this many times
// the package's own size: real files pack a few times to a few dozen times
// smaller, while a package made to fill a disk packs hundreds of times.
inline constexpr int64_t kMostExpansion = 100;
inline constexpr int64_t kExpansionFloor = int64_t{32} << 20;
// The room there is for a package's files in the directory: what its disk has
// free less kUnpackReserve; kUnpackLimit when the disk does not say.
int64_t UnpackRoom(const std::string& directory);

struct UnpackedPackage {
  std::string directory;  // the new private directory holding the files
  std::vector<std::string> files;
  std::string message;
};

// Unpacks into a new private directory (MakeTransferDirectory). Every name must
// be the plain file name of one packed stream (no separator, no "..", not
// absolute, not twice, at most 64 characters), and the files together may not
// expand past `limit` bytes, past the room there is for them (UnpackRoom), nor
// past kMostExpansion times the package's size (when that is more than
// kExpansionFloor). A compound file whose streams claim more bytes than it
// holds is refused before any of them is read.
// Each file is expanded into its file in pieces. True when every file came out
// whole; else false with *error, and the directory removed again.
bool UnpackTransferPackage(const std::string& packagePath, int64_t limit, UnpackedPackage* out, std::string* error);

// As the start-up of a received .MDE file calls it: *path becomes the directory
// (0), or is emptied after the user was told why (1). The package's message is
// shown when it was unpacked.
int UnpackMailedFiles(std::string* path, HWND owner);
