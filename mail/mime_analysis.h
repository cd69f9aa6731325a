#pragma once
// MIME analysis of a fetched message's text body: the header lines of MIME parts
// are dropped, every named base64, uuencoded or BinHex part is decoded into an
// attachment file of the message, and the remaining text becomes the body. The
// analysis looks for keywords in lines; it does not follow part boundaries and
// leaves quoted-printable text alone. Running it again finds nothing left to do.
//
// A part that cannot be decoded whole (a character outside its alphabet, a cut
// part, a wrong BinHex checksum) stops the analysis and the body stays exactly as
// it was fetched; attachments of parts decoded before it stay.

#include <string>

class EmailMessage;

// The next line of the body from the message's read position: CR LF, a lone CR or
// a lone LF ends it and is consumed (*terminated set). -1 at the end of the body
// (line untouched), else the line's length.
int ReadBodyLine(EmailMessage& message, std::string* line, bool* terminated);

void ParseMime(EmailMessage& message);

// Each decodes the part at the body's read position into a new attachment of the
// message named `fileName`: 0 on success, 1 on failure (nothing added, no file
// left behind).
int DecodeBase64Part(EmailMessage& message, const std::string& fileName);
int DecodeUuencodePart(EmailMessage& message, const std::string& fileName);
int DecodeBinHexPart(EmailMessage& message, const std::string& fileName);
