/*
 * Hands the notes code its editor function and a spelling checker using Hunspell.
 */
#include "addressbook/notes/notes_seams.h"

#include "addressbook/notes/note_editor.h"
#include "addressbook/notes/notes_pane.h"
#include "addressbook/notes/spelling.h"

void InstallNotesSeams()
{
    SetNoteEditorRun(&RunNoteEditor);
    SetSpellingChecker(MakeHunspellChecker());
}
