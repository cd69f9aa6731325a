#pragma once
// The criteria dialogs of the searches by date: notes (and the web-shop orders
// and inquiries, which are note searches for their marker text), last change and
// documents. Each follows the criteria dialogs of the other searches (kinds to
// include, combine mode, field help) and adds a from..to date range; a range
// whose start is later than its end is refused with message 32876 and the
// dialog stays open. 1 after OK, else 0.

#include "addressbook/search/document_search.h"
#include "addressbook/search/last_change_search.h"
#include "addressbook/search/note_search.h"
#include "platform/ui/window_handle.h"

inline constexpr int kNotesCriteriaDialog = 145;
inline constexpr int kLastChangeCriteriaDialog = 146;
inline constexpr int kWebShopCriteriaDialog = 150;
inline constexpr int kDocumentCriteriaDialog = 318;

// Fields of the notes dialog.
inline constexpr int kNotesTextField = 102;
inline constexpr int kNotesFromField = 105;
inline constexpr int kNotesToField = 107;
inline constexpr int kNotesAllDatesBox = 108;
inline constexpr int kNotesAnyTypeRadio = 110;
inline constexpr int kNotesCombineBase = 121;
// Fields of the web-shop dialog.
inline constexpr int kWebShopFromField = 103;
inline constexpr int kWebShopToField = 105;
inline constexpr int kWebShopAllDatesBox = 106;
// Fields of the last-change dialog.
inline constexpr int kLastChangeFromField = 103;
inline constexpr int kLastChangeFromTimeField = 105;
inline constexpr int kLastChangeToField = 107;
inline constexpr int kLastChangeToTimeField = 109;
// Fields of the documents dialog.
inline constexpr int kDocumentContentField = 103;
inline constexpr int kDocumentNameField = 105;
inline constexpr int kDocumentFromField = 108;
inline constexpr int kDocumentToField = 110;
inline constexpr int kDocumentAllDatesBox = 111;

inline constexpr int kRangeStartAfterEnd = 32876;
// Captions: the last-change dialog by caption kind, the web-shop dialog by selector.
inline constexpr int kTextLastChangeCaption = 4010;
inline constexpr int kTextLastChangeSearchCaption = 4011;
inline constexpr int kTextWebOrdersCaption = 6167;
inline constexpr int kTextWebInquiriesCaption = 6168;
inline constexpr int kLastChangeSearchCaptionKind = 99;

int AskNotesCriteria(HWND owner, NoteSearchCriteria& criteria);
// selector 1 orders, 2 inquiries (any other: 0 without a dialog). After OK or
// Cancel the criteria's text is the marker of the selector and the type any.
int AskEcommerceCriteria(HWND owner, NoteSearchCriteria& criteria, int selector);
// The end time starts empty, which is the end of the day: only a time the user
// types narrows the range. useTimes is 1 when either time was given.
int AskLastChangeCriteria(HWND owner, LastChangeSearchCriteria& criteria, int captionKind);
int AskDocumentCriteria(HWND owner, DocumentSearchCriteria& criteria);
