#pragma once
// The note editor: the modal screen (template 130) in which the note in
// SharedNote is written or changed, stepping to the next or previous note of the
// Notes window without closing. It only changes SharedNote; the notes pane
// writes it.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/item_list.h"
#include "platform/ui/window_handle.h"

inline constexpr int kNoteEditorTemplate = 130;
inline constexpr int kNoteTextField = 101;
inline constexpr int kNoteDateField = 103;
inline constexpr int kNoteOwnerField = 105;
inline constexpr int kNoteTimeField = 107;
inline constexpr int kNoteNextButton = 108;
inline constexpr int kNotePreviousButton = 109;
inline constexpr int kNoteUserField = 111;
inline constexpr int kNoteSpellingButton = 112;

// 1 when SharedNote is to be written: OK after a change, or Yes to the question
// on closing; 0 otherwise (OK without any change writes nothing).
int RunNoteEditor(HWND parent, bool newNote, const ItemNode* entry);

// The spelling checker the editor's button uses: whether it has a dictionary,
// and the suggestions for each misspelt word of a text.
struct SpellingChecker {
    std::function<bool()> available;
    std::function<std::vector<std::pair<std::string, std::vector<std::string>>>(const std::string& text)> check;
};
void SetSpellingChecker(SpellingChecker checker);
// Whether the checker has a dictionary (a spelling button is offered only then).
bool SpellingAvailable();
// Spell-checks an edit field of a dialog and keeps its selection.
void SpellCheckEdit(HWND dialog, int fieldId);
