#pragma once
// The document layer in the program: its start and end with the application,
// the session end's check, Insert Object (10309), Links (10317), the verbs of the
// current document (10850 to 10875) and the command layer's second pass of
// "InsertOLEDocument" (message 1096).

void InstallOleDocumentSeams();
