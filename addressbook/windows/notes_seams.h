#pragma once
// What the notes library fills at start-up: the note editor the pane runs and
// the editor's spelling checker.
void InstallNotesSeams();
