/*
 * Picks the next tip text of a group and hands it to the framework's showTip function. One set of
 * cursors serves the whole program: it begins at each group's first text until StartFrameSmartTips
 * replaces it with randomly placed cursors. The open-folder hint bypasses the cursors, so showing
 * it uses up no tip.
 */
#include "shell/smart_tips.h"

#include "framework/framework_seams.h"
#include "toolbars/tip_bar.h"

#include <QDateTime>
#include <random>

SmartTipCursors::SmartTipCursors(const std::function<int()>& random) {
  for (size_t group = 0; group < kSmartTipGroups.size(); ++group) {
    const SmartTipGroup& g = kSmartTipGroups[group];
    const int span = g.last - g.first;
    const int number = random ? random() : 0;
    // The second modulo keeps the offset in 0 to span - 1 even for a negative number: for 40550 to
    // 40557 the span is 7, and -3 gives -3 + 7 = 4, so 40554. A span of 0 must not reach the
    // modulo.
    cursors_[group] = g.first + (span > 0 ? ((number % span) + span) % span : 0);
  }
}

int SmartTipCursors::GroupOfKind(int kind) {
  switch (kind) {
    case kListSelectionTipKind: return 1;
    case kDragAndDropTipKind: return 2;
    case kToolbarTipKind: return 3;
    default: return 0;
  }
}

int SmartTipCursors::Next(int kind) {
  const int group = GroupOfKind(kind);
  const int text = cursors_[group];
  cursors_[group] = text >= kSmartTipGroups[group].last ? kSmartTipGroups[group].first : text + 1;
  return text;
}

namespace {

SmartTipCursors& Cursors() {
  static SmartTipCursors cursors{nullptr};
  return cursors;
}

// The kind the tip bar keeps is the group's: kinds without a group are general.
int TipBarKind(int kind) {
  switch (SmartTipCursors::GroupOfKind(kind)) {
    case 1: return kListSelectionTipKind;
    case 2: return kDragAndDropTipKind;
    case 3: return kToolbarTipKind;
    default: return kGeneralTipKind;
  }
}

void ShowTip(int text, bool forced, int kind) {
  // Without an installed showTip nothing appears, yet a cursor the caller advanced stays advanced.
  if (const auto& show = GetFrameworkSeams().showTip) show(text, forced ? 1 : 0, TipBarKind(kind));
}

}  // namespace

SmartTipCursors& FrameSmartTips() { return Cursors(); }

void StartFrameSmartTips() {
  // Each run begins elsewhere in every group.
  std::minstd_rand numbers(static_cast<unsigned>(QDateTime::currentMSecsSinceEpoch()));
  // Capturing the local generator by reference works because the constructor draws its numbers at
  // once and keeps no copy of the function.
  Cursors() = SmartTipCursors([&numbers] { return static_cast<int>(numbers() & 0x7FFF); });
}

void ShowNextSmartTip(int kind, bool forced) { ShowTip(Cursors().Next(kind), forced, kind); }

void ShowOpenFolderHint() { ShowTip(kFirstHintText, true, kNoTipKind); }

void ShowToolbarSmartTip(CMainFrame&) { ShowTip(Cursors().Next(kToolbarTipKind), false, kToolbarTipKind); }
