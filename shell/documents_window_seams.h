#pragma once
// Fills the Documents window's seams with the document objects' operations and
// gives the split window its Documents view.

void InstallDocumentsWindowSeams();
