#pragma once
// The Paste Object dialog of the document library stores its note or document
// through the program's own automation objects, by the client drivers, as
// another program would: the application object tells whether the folder keeps
// owners, the current-record object reads the entry's fields, adds the note or
// the document and yields so that the work the command posted runs.

#include "oledocs/paste_object.h"

PasteObjectAutomation MakePasteObjectAutomation();
