#pragma once
// The clipboard: text (CF_TEXT, Windows-1252) and the program's registered formats
// (RegisterClipboardFormat: the same name gives the same number, from 0xC000 up;
// their data is kept under a MIME type of the name, so other programs of ours see
// it too).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr unsigned CF_TEXT = 1;

unsigned RegisterClipboardFormat(std::string_view name);
// The MIME type a format's data is kept under (for QMimeData of drags and
// copies); empty for a format never registered.
std::string ClipboardFormatMimeType(unsigned format);
bool IsClipboardFormatAvailable(unsigned format);
bool EmptyClipboard();
bool SetClipboardText(std::string_view text);
std::optional<std::string> GetClipboardText();
// Bytes of a registered format (or CF_TEXT); setting keeps what other formats hold.
bool SetClipboardData(unsigned format, const std::vector<std::uint8_t>& data);
std::optional<std::vector<std::uint8_t>> GetClipboardData(unsigned format);
