#pragma once
// Writes the message file CRVMSG.001 and the error file CRVERR.001 (layouts in
// text_store.h and error_report.h), from the text sources of resources/messages
// at build time and from small tables in tests. Plain C++ without Qt, so that the
// build's generator can compile it on its own.
//
// Text sources are UTF-8; every text is converted to Windows-1252 (a character
// outside Windows-1252 is an error). Lines ending in CR LF are accepted.
//
// Message source: one text per line, blank lines and lines starting with '#'
// ignored:
//     <number> <text>
// The number has bit 15 set (32768 to 65535); the text is the rest of the line
// after the blanks that follow the number, at most 255 bytes. Escapes: \n \r \t
// \\ and \xHH (two hex digits; \x00 is refused, a text ends at its NUL).
//
// Error source: a message line starts in column 1, its pairs follow on indented
// lines:
//     <message number> <title>
//         <code> <text number>
// The title is at most 40 bytes (same escapes). Code and text number are 16-bit
// values, written from -32768 to 65535. Text number -1 matches any code and
// means text 32770; -2 matches any code and makes the code the text number; a
// list ends with one of those. Text after a '#' on a pair line is a comment.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

struct TextFileVersion {
  uint8_t major;
  uint8_t minor;
  uint8_t patch;
};
inline constexpr TextFileVersion kMessageFileVersion{2, 1, 0};
inline constexpr TextFileVersion kErrorFileVersion{3, 1, 0};

// Banner, 0x1A, 0x01 0x23 0xFA, the three version bytes. The banner must not hold
// 0x1A and must leave the 0x1A within the first 410 bytes.
bool BuildTextFileHeader(std::string_view banner, TextFileVersion version, std::string* out,
                         std::string* error);

class MessageFileWriter {
 public:
  // Windows-1252 text of at most 255 bytes without NUL; a number may be given once.
  bool Add(int number, std::string text, std::string* error);
  bool Build(std::string_view banner, std::string* out, std::string* error,
             TextFileVersion version = kMessageFileVersion) const;
  size_t size() const { return texts_.size(); }

 private:
  std::map<int, std::string> texts_;  // by entry (number & 0x7FFF)
};

struct ErrorPair {
  int16_t code;
  int16_t text;
};

class ErrorFileWriter {
 public:
  // A Windows-1252 title of at most 40 bytes and at least one pair.
  bool Add(int message, std::string title, std::vector<ErrorPair> pairs, std::string* error);
  bool Build(std::string_view banner, std::string* out, std::string* error,
             TextFileVersion version = kErrorFileVersion) const;
  size_t size() const { return messages_.size(); }

 private:
  struct Message {
    std::string title;
    std::vector<ErrorPair> pairs;
  };
  std::map<int, Message> messages_;  // by entry (number & 0x7FFF)
};

// Errors name the line: "line 12: ...".
bool ParseMessageSource(std::string_view source, MessageFileWriter* writer, std::string* error);
bool ParseErrorSource(std::string_view source, ErrorFileWriter* writer, std::string* error);

// UTF-8 to Windows-1252; false when a character has no Windows-1252 byte or the
// UTF-8 is malformed.
bool Utf8ToWindows1252(std::string_view utf8, std::string* out);

// Writes through a temporary file beside the target and renames it, so a failed
// write never leaves a half file under the real name.
bool WriteBinaryFile(const std::string& path, std::string_view bytes, std::string* error);
