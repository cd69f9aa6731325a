#pragma once
// Opening a received attachment. Nothing received is started as a program: the
// attachment's private file is opened only with the desktop's program for its
// type, and programs, scripts, launcher files and files marked executable are
// refused with a message that says to save them instead. Which types run is the
// document objects' own decision (platform/ole/object_opening.h), made once for
// both.

#include <string>

#include "platform/ui/window_handle.h"

class EmailMessage;

// Whether the file could run as a program: what the document objects refuse to
// open (by the types of its shown name, its file's name and its contents), or a
// file marked executable.
bool AttachmentCouldRun(const std::string& shownName, const std::string& path);
// Opens attachment `index` of the message, its file first given the extension of
// the attachment's name; false when it was refused or could not be opened (the
// user was told of a refusal).
bool LaunchAttachment(HWND owner, EmailMessage& message, int index);
