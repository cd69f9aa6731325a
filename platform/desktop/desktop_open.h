#pragma once
// Opening a file or an address with the program the desktop names for it, as a
// double click in the file manager would: the default application of the file's
// type (or of the address's scheme) from the desktop's application lists.
//
// Texts here are UTF-8: a local path in the system's form, or an absolute URI.

#include <string>

// ShellOpenPath's answers, numbered as the program's callers compare them: 32 and
// above mean the program was started.
inline constexpr int kShellOpened = 33;
inline constexpr int kShellFileNotFound = 2;
inline constexpr int kShellNoAssociation = 31;

// Opens a local path (a file or a folder) or an absolute URI with the desktop's
// program for it. 0 for an empty text, else one of the answers above.
int ShellOpenPath(const std::string& pathOrUri);

// The two halves of ShellOpenPath. False with the reason in *error (when given)
// when nothing was started.
bool DesktopOpenFile(const std::string& path, std::string* error = nullptr);
bool DesktopOpenUri(const std::string& uri, std::string* error = nullptr);

// The desktop file id (for example "org.gnome.gedit.desktop") of the program the
// desktop would open the file with; empty when it names none.
std::string DesktopHandlerForFile(const std::string& path);
// The same for a MIME type ("text/plain"); empty when the desktop names none.
std::string DesktopHandlerForType(const std::string& mimeType);
