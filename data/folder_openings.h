#pragma once
// Counts the folders made current (SetDataDirectory): whoever remembers something
// about the open folder, such as a file that would not open, knows when another
// folder, or the same one again, was opened since.

extern int FolderOpenings;
