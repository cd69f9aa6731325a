#pragma once
// An e-mail message saved as a document of an Address Book entry: a compound file
// whose root storage holds the message whole.
//
//   Subject, Body          streams: the text and its zero byte
//   Date, Time             streams: 12 bytes, day month year / hour minute second
//   Originator             storage: Name, Address
//   Recipients             storage: "0", "1", ... each Name, and beside an address
//                          Address and Type (4 bytes: the type in digits, zeros)
//   Attachments            storage: "0", "1", ... each FileName and Data
//
// Texts are Windows-1252 with their zero byte; a missing text is a single zero
// byte; numbers are 32-bit little-endian.

#include <string>
#include <vector>

#include "platform/ui/window_handle.h"

class EmailMessage;
class Storage;

// Writes the message into the (empty) root storage. False when an element could
// not be made or an attachment's file could not be read; what was written stays.
bool SaveToStorage(HWND window, const EmailMessage& message, Storage& root);
// Reads a saved message into an empty message. Attachments go into files of the
// message's own folder under their base names. A missing element ends the reading
// there, and then the message is not flagged whole.
void LoadFromStorage(const Storage& root, EmailMessage& message);

// The element helpers: a stream made from bytes (false when refused), and a
// stream's whole contents (0 bytes when it is missing).
bool WriteTextStream(Storage& storage, const std::string& name, const void* bytes, size_t length);
size_t ReadStream(const Storage& storage, const std::string& name, std::vector<uint8_t>* out);
