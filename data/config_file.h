#pragma once
// The folder's configuration file CONFIG.KVZ, the default folder kept in the
// registry, the main window's caption and the folder named on the command line.

#include <cstdio>

inline constexpr const char* kConfigFileName = "CONFIG.KVZ";

// One key of a configuration file and the directory text (kFilePathSize bytes) a
// line with that key replaces. A table ends with a null key.
struct ConfigKey {
  const char* key;
  char* target;
};

// Applies the key lines of directory + fileName. Lines end with CR LF or LF alone;
// Ctrl-Z ends the file. Keys are compared without regard to case; the directories
// keep their case. A line whose directory is missing (message 33239) or is no
// directory (33240) changes nothing. A file that cannot be opened changes nothing.
void ReadConfigFile(const char* directory, const char* fileName, const ConfigKey* keys);

// One line of at most size - 1 bytes: its line end is kept as one LF, so an empty
// line is "\n"; null at the end of the file. A longer line comes in pieces.
char* ReadConfigLine(char* buffer, int size, std::FILE* file);

// When the folder's CONFIG.KVZ has a "KVZU" line naming an existing directory,
// replaces directory (kFilePathSize bytes) by it, with a closing separator.
void ReadUsersDirectory(char* directory);

void SaveDefaultDirectory(const char* path, const char* name);
void ReadDefaultDirectory(char* path, char* name, int pathSize, int nameSize);

// The caption: text 404 with the folder's name, or text 405 without one.
void SetMainWindowTitle(const char* folderName);

// The folder and start-up action named on the command line: "X.CRV" names X's
// folder, "/P:folder" the folder itself; ".MDE", ".MEL" and ".MTI" files ask for
// actions 1, 2 and 3 and name no folder. A folder is created when missing; 0 when
// that fails, else 1. folder holds kFilePathSize bytes.
int ParseFolderArgument(char* folder, const char* commandLine, int* action);
