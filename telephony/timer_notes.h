#pragma once
// The texts of the activity notes that the activity timer and the phone dialer
// write: the note made when the activity starts, and what is added when it ends
// (the subject and the duration) while the note stays below its greatest length.

#include <cstddef>
#include <string>

// A note's text reaches at most this many characters; one that has reached it
// gets nothing more.
inline constexpr std::size_t kActivityNoteLimit = 9191;

// Text 637, the entry's name (at most 88 characters) and, with a subject (at most
// 79), a line break, text 631 and the subject.
std::string TimerStartNoteText(const std::string& entryName, const std::string& subject);

// Adds the subject (unless text 631 is already there, and only while the text
// stays below the limit) and then the duration (text 645) while the text is still
// below it. False when the note has reached the limit and is to stay as stored.
bool FinishActivityNoteText(std::string& text, const std::string& subject, const std::string& duration);
