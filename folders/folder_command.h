#pragma once
// The arguments of a command from another program (DDE or automation) that names
// a folder, a user and a password: argument 2 a folder name, 3 a path, 4 a user
// id, 5 a password. What the command cannot do is kept as an error text for the
// reply; no box is shown for a command.

#include <cstddef>
#include <string>
#include <vector>

class FolderCommand {
 public:
  FolderCommand() = default;
  explicit FolderCommand(std::vector<std::string> arguments) : arguments_(std::move(arguments)) {}

  // Argument `number` (counted from 1); empty when missing. False, with the error
  // set, when it is longer than maxLength: such an argument is refused, never cut.
  bool Argument(int number, size_t maxLength, std::string* out) const;

  void SetError(std::string text) const { error_ = std::move(text); }
  const std::string& Error() const { return error_; }
  // What the command that ran it answered (the main frame's command handlers
  // answer through the window message, which keeps no result).
  void SetResult(int result) const { result_ = result; }
  int Result() const { return result_; }

 private:
  std::vector<std::string> arguments_;
  mutable std::string error_;
  mutable int result_ = 0;
};
