#pragma once
// Folders, files and paths.
//
// Paths are Windows-1252 texts of at most kMaxPathLength characters, as the data
// files and settings hold them. They reach the Linux file system through
// NativePath:
// - both '\' and '/' separate folders; '\' becomes '/';
// - a drive letter ("C:") is dropped, so "C:\Data\KVZA.CRV" names /Data/KVZA.CRV
//   and "C:Data" names the relative path Data; a drive names no separate volume;
// - a UNC path "\\server\share\rest" names /server/share/rest under the UNC root
//   (by default /mnt, where shares are conventionally mounted; SetUncRoot changes
//   it);
// - the bytes are converted from Windows-1252 to the file system's encoding.
// Folder and file names are case-sensitive on Linux; nothing here folds case.

#include <QString>
#include <cstdint>
#include <string>

inline constexpr int kMaxPathLength = 260;

// The Linux path a program path names (see above).
QString NativePath(const char* path);
// The program path of a Linux path: Windows-1252 bytes, '/' separators kept.
std::string ProgramPath(const QString& nativePath);
// Where UNC paths are found; a folder without closing separator.
void SetUncRoot(const QString& root);

// The program folder with its closing separator: the folder of the running
// executable, unless SetProgramFolder named another. out must hold kMaxPathLength
// bytes. Returns out.
char* GetProgramFolder(char* out);
std::string GetProgramFolderPath();
// Makes GetProgramFolder answer folder (a closing separator is added when
// missing); null or empty goes back to the executable's folder. For tests, and for
// a resource module loaded from elsewhere.
void SetProgramFolder(const char* folder);

// While one lives, the files and folders the process makes are the user's alone
// (a file mode mask of 077); the mask before comes back when it goes. For files
// that hold contact data and must sit in a folder others can read.
class OwnerOnlyFiles {
 public:
  OwnerOnlyFiles();
  ~OwnerOnlyFiles();
  OwnerOnlyFiles(const OwnerOnlyFiles&) = delete;
  OwnerOnlyFiles& operator=(const OwnerOnlyFiles&) = delete;

 private:
  unsigned before_;
};

bool FileExists(const char* path);  // a file or folder; wildcards * and ? allowed in the name
bool SetCurrentFolder(const char* path);
bool CreateFolder(const char* path);
// Makes the folder current; on failure shows information message 1008 with the
// path and returns 1. 0 on success.
int ChangeDirectory(const char* path);
// Makes the folder and all missing parents; asks first unless quiet. 0 when the
// folder exists afterwards, 1 when not (the user was told why). The current folder
// stays where it was; a relative path counts from it.
int CreateDirectoryPath(const char* path, bool quiet);
// A new unique temporary file name in the system's temporary folder: the first
// three characters of prefix followed by unique in hex (a fresh number when 0, and
// then the file is created so the name stays taken). out must hold kMaxPathLength.
void MakeTempFileName(const char* prefix, unsigned unique, char* out);
// Mode 2 sets the file read-only, any other mode writable. 0 or an errno value.
int SetFileReadOnly(const char* path, int mode);

// Splits a path into drive, folder, name and extension (any out may be null, each
// must hold kMaxPathLength). The drive is "X:" or, for a UNC path, the
// server-and-share part "\\server\share". The folder keeps its leading and closing
// separators; the extension keeps its dot.
void SplitPath(const char* path, char* drive, char* folder, char* name, char* extension);
// Begins with two separators ("\\" or "//").
bool IsUncPath(const char* path);
// Replaces a path by its file name without folder and extension.
void GetFileName(char* path);
// 0 or an errno value when the path does not exist. The long form is the path
// rebuilt from the names the file system reports, component by component; the
// short form is the same path (Linux has no short names), cut to 79 characters.
int GetShortAndLongPath(const char* path, char* shortPath, char* longPath);
// Files here carry no version resource: false, with 0 and 0.
bool GetFileVersion(const char* file, uint32_t* high, uint32_t* low);
