#include "folders/folder_command.h"

#include "core/checked_format.h"
#include "core/text_store.h"

bool FolderCommand::Argument(int number, size_t maxLength, std::string* out) const {
  out->clear();
  if (number < 1 || static_cast<size_t>(number) > arguments_.size()) return true;
  const std::string& value = arguments_[number - 1];
  if (value.size() > maxLength) {
    SetError(FormatText(GetText(4470), number, static_cast<int>(maxLength)));
    return false;
  }
  *out = value;
  return true;
}
