/*
 * Hands the pane its note editor and the editor its Hunspell-based spelling checker.
 */
#include "addressbook/windows/notes_seams.h"

#include "addressbook/windows/note_editor.h"
#include "addressbook/windows/notes_pane.h"
#include "addressbook/windows/spelling.h"

void InstallNotesSeams()
{
    SetNoteEditorRun(&RunNoteEditor);
    SetSpellingChecker(MakeHunspellChecker());
}
