#pragma once
// What runs around every modal box of the program: a keystroke macro being
// recorded or played is paused while the box waits (entering true) and resumed
// after it (false), so a macro never types into the program's own prompts. Filled
// by the macro recorder (integration); none by default.

using ModalBracket = void (*)(bool entering);
// Returns the previous bracket.
ModalBracket SetModalBracket(ModalBracket bracket);
ModalBracket GetModalBracket();

// Calls the bracket on entering and on leaving its scope.
class ModalBracketScope {
 public:
  ModalBracketScope() {
    if (ModalBracket bracket = GetModalBracket()) bracket(true);
  }
  ~ModalBracketScope() {
    if (ModalBracket bracket = GetModalBracket()) bracket(false);
  }
  ModalBracketScope(const ModalBracketScope&) = delete;
  ModalBracketScope& operator=(const ModalBracketScope&) = delete;
};
