/*
 * Builds an activity note in two steps: a start text with name and subject, and later the subject,
 * if still absent, and the duration, appended to the caller's string. The finish step recognises
 * an earlier subject by its label, text 631, so both steps must write the same one.
 */
#include "telephony/timer_notes.h"

#include "core/text_store.h"

namespace {

constexpr int kLineBreakText = 31;
constexpr int kSubjectText = 631;
constexpr int kTimeSpentText = 637;
constexpr int kDurationLabelText = 645;
constexpr std::size_t kEntryNameWidth = 88;
constexpr std::size_t kSubjectWidth = 79;

}  // namespace

std::string TimerStartNoteText(const std::string& entryName, const std::string& subject) {
  std::string text = GetText(kTimeSpentText);
  text += entryName.substr(0, kEntryNameWidth);
  if (!subject.empty()) {
    text += GetText(kLineBreakText);
    text += GetText(kSubjectText);
    text += subject.substr(0, kSubjectWidth);
  }
  return text;
}

bool FinishActivityNoteText(std::string& text, const std::string& subject, const std::string& duration) {
  const std::string subjectLabel = GetText(kSubjectText);
  // An empty label has to be ruled out first: find() would match it at position 0 in every text,
  // and the subject would then be left out.
  const bool hasSubject = !subjectLabel.empty() && text.find(subjectLabel) != std::string::npos;
  if (!hasSubject && !subject.empty() && text.size() + subject.size() < kActivityNoteLimit) {
    text += GetText(kLineBreakText);
    text += subjectLabel;
    text += subject;
  }
  if (text.size() >= kActivityNoteLimit) return false;
  text += GetText(kLineBreakText);
  text += GetText(kDurationLabelText);
  text += duration;
  return true;
}
