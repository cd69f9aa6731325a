/*
 * Moves numbers, flags and texts between a raw byte record and the controls of a screen, driven by
 * a table of offsets, widths and control ids. LoadSettings fills PageFields from the record,
 * BindSettings ties its checks and texts to the screen, and PutChoices sets the list selections.
 * On the way back GetChoices must run before SaveSettings, because lists are not bound and their
 * selections would otherwise be stale. SaveSettings reads each stored value first, so that what
 * the screen cannot express survives.
 */
#include "preferences/page_settings.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/ui/messages.h"
#include "platform/ui/window_messages.h"

// Any width other than 4 is read as a signed 16-bit value, so the bytes FF FF give -1. The copy
// through memcpy allows offsets that are not aligned.
std::int32_t ReadSetting(const std::uint8_t* record, std::uint16_t offset, std::uint16_t width) {
  if (width == 4) {
    std::int32_t value = 0;
    std::memcpy(&value, record + offset, 4);
    return value;
  }
  std::int16_t value = 0;
  std::memcpy(&value, record + offset, 2);
  return value;
}

// With a width other than 4 only the low 16 bits are kept: 70000 would be stored as 4464.
void WriteSetting(std::uint8_t* record, std::uint16_t offset, std::uint16_t width, std::int32_t value) {
  if (width == 4) {
    std::memcpy(record + offset, &value, 4);
    return;
  }
  const auto word = static_cast<std::int16_t>(value);
  std::memcpy(record + offset, &word, 2);
}

namespace {

int IndexOf(const std::vector<std::int32_t>& values, std::int32_t value) {
  const auto found = std::find(values.begin(), values.end(), value);
  return found == values.end() ? -1 : static_cast<int>(found - values.begin());
}

// The extra byte keeps the buffer zero-ended even when the field is filled to its full width.
std::vector<char> TextBuffer(const char* text, size_t width) {
  std::vector<char> buffer(width + 1, '\0');
  // A fixed-width field need not end in a zero: it is read within its width.
  std::memcpy(buffer.data(), text, strnlen(text, width));
  return buffer;
}

}  // namespace

void LoadSettings(const std::uint8_t* record, std::span<const SettingControl> table, PageFields& fields) {
  for (const SettingControl& s : table) {
    switch (s.kind) {
      case SettingKind::kRadio: {
        const int index = IndexOf(s.values, ReadSetting(record, s.offset, s.width));
        // An unknown value gives index -1, which no button matches, so the whole group is cleared.
        for (size_t i = 0; i < s.controls.size(); ++i) fields.checks[s.controls[i]] = static_cast<int>(i) == index;
        break;
      }
      case SettingKind::kCheck:
        fields.checks[s.controls[0]] = ReadSetting(record, s.offset, s.width) != 0;
        break;
      case SettingKind::kCheckZero:
        fields.checks[s.controls[0]] = ReadSetting(record, s.offset, s.width) == 0;
        break;
      case SettingKind::kBit:
        fields.checks[s.controls[0]] = (ReadSetting(record, s.offset, s.width) & s.values[0]) != 0;
        break;
      case SettingKind::kBitClear:
        fields.checks[s.controls[0]] = (ReadSetting(record, s.offset, s.width) & s.values[0]) == 0;
        break;
      case SettingKind::kChoice:
        fields.choices[s.controls[0]] = IndexOf(s.values, ReadSetting(record, s.offset, s.width));
        break;
      case SettingKind::kText:
        fields.texts[s.controls[0]] = TextBuffer(reinterpret_cast<const char*>(record + s.offset), s.width);
        break;
      case SettingKind::kNumber: {
        const std::string text = std::to_string(ReadSetting(record, s.offset, s.width));
        // Seven characters and the closing zero hold every 16-bit number, "-32768" being the
        // longest.
        fields.texts[s.controls[0]] = TextBuffer(text.c_str(), 7);
        break;
      }
    }
  }
}

void SaveSettings(const PageFields& fields, std::span<const SettingControl> table, std::uint8_t* record) {
  auto checked = [&fields](int id) {
    const auto found = fields.checks.find(id);
    return found != fields.checks.end() && found->second != 0;
  };
  for (const SettingControl& s : table) {
    const std::int32_t stored = ReadSetting(record, s.offset, s.width);
    switch (s.kind) {
      case SettingKind::kRadio:
        // The first checked button wins; with none checked nothing is written.
        for (size_t i = 0; i < s.controls.size(); ++i)
          if (checked(s.controls[i])) {
            WriteSetting(record, s.offset, s.width, s.values[i]);
            break;
          }
        break;
      case SettingKind::kCheck:
        // A checked box keeps the non-zero value already stored: 5 stays 5, and only 0 becomes 1.
        WriteSetting(record, s.offset, s.width, checked(s.controls[0]) ? (stored != 0 ? stored : 1) : 0);
        break;
      case SettingKind::kCheckZero:
        WriteSetting(record, s.offset, s.width, checked(s.controls[0]) ? 0 : (stored != 0 ? stored : 1));
        break;
      case SettingKind::kBit:
      case SettingKind::kBitClear: {
        // For kBitClear the sense is turned round: an unchecked box sets the bit. With 6 stored
        // and a mask of 2, clearing gives 4.
        const bool set = checked(s.controls[0]) == (s.kind == SettingKind::kBit);
        WriteSetting(record, s.offset, s.width, set ? (stored | s.values[0]) : (stored & ~s.values[0]));
        break;
      }
      case SettingKind::kChoice: {
        const auto found = fields.choices.find(s.controls[0]);
        const int index = found == fields.choices.end() ? -1 : found->second;
        if (index >= 0 && index < static_cast<int>(s.values.size()))
          WriteSetting(record, s.offset, s.width, s.values[index]);
        break;
      }
      case SettingKind::kText: {
        const auto found = fields.texts.find(s.controls[0]);
        if (found == fields.texts.end()) break;
        char* target = reinterpret_cast<char*>(record + s.offset);
        std::memset(target, 0, s.width);
        // A text of the full width is stored without a closing zero; the smaller of the two sizes
        // keeps the read inside the buffer.
        std::memcpy(target, found->second.data(), strnlen(found->second.data(), std::min<size_t>(s.width, found->second.size())));
        break;
      }
      case SettingKind::kNumber: {
        const auto found = fields.texts.find(s.controls[0]);
        if (found == fields.texts.end()) break;
        char* end = nullptr;
        // The parse stops at the first character that is no digit, and an end still at the start
        // means that no number was found.
        const long value = std::strtol(found->second.data(), &end, 10);
        // A text that is no number in range leaves the setting as it was.
        if (end != found->second.data() && value >= -32768 && value <= 32767)
          WriteSetting(record, s.offset, s.width, static_cast<std::int32_t>(value));
        break;
      }
    }
  }
}

// The screen gets addresses inside fields, so fields must outlive the binding. LoadSettings
// replaces the text buffers, hence bind again after loading.
void BindSettings(PVSCREEN screen, std::span<const SettingControl> table, PageFields& fields) {
  for (const SettingControl& s : table) {
    switch (s.kind) {
      case SettingKind::kChoice:
        break;
      case SettingKind::kText:
      case SettingKind::kNumber: {
        std::vector<char>& text = fields.texts[s.controls[0]];
        if (text.empty()) text.assign(s.kind == SettingKind::kText ? s.width + 1u : 8u, '\0');
        PvBindField(screen, s.controls[0], text.data(), text.size());
        break;
      }
      default:
        for (int id : s.controls) PvBindField(screen, id, &fields.checks[id], sizeof(std::int32_t));
        break;
    }
  }
}

void PutChoices(PVSCREEN screen, const PageFields& fields) {
  for (const auto& [id, index] : fields.choices)
    if (HWND list = PvGetFieldWindow(screen, id)) SendMessage(list, CB_SETCURSEL, index);
}

// Only lists that already have an entry in choices are read. Without a selection CB_GETCURSEL
// gives -1, which SaveSettings takes as no change.
void GetChoices(PVSCREEN screen, PageFields& fields) {
  for (auto& [id, index] : fields.choices)
    if (HWND list = PvGetFieldWindow(screen, id)) index = static_cast<int>(SendMessage(list, CB_GETCURSEL));
}

// Resetting the list also drops its selection, so PutChoices has to follow.
void FillChoiceList(PVSCREEN screen, int control, const std::vector<std::string>& items) {
  HWND list = PvGetFieldWindow(screen, control);
  if (!list) return;
  SendMessage(list, CB_RESETCONTENT);
  for (const std::string& item : items) SendMessage(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
}

void FillChoiceList(PVSCREEN screen, int control, std::initializer_list<const char*> items) {
  FillChoiceList(screen, control, std::vector<std::string>(items.begin(), items.end()));
}
