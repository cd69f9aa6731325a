#pragma once
// New objects from templates: the files of the user's Templates folder (the
// desktop's special folder, as the file manager's "New Document" menu offers
// them). A new object is a copy of the chosen file.

#include <string>
#include <vector>

// The user's Templates folder; empty when the desktop names none or it is no
// folder (the choice of a new object is then not offered).
std::string UserTemplatesFolder();
// The names of the regular files of a folder, sorted, hidden ones left out.
std::vector<std::string> TemplateFiles(const std::string& folder);
