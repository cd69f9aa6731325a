#pragma once
// Texts of the program's own string table (the resource module's, not the string
// module's).

#include <string>

// Copies text id into out and answers 1; 0 when the table is not loaded or holds no
// such text (or an empty one), leaving out as it was.
int LoadOwnString(std::string& out, unsigned id);
