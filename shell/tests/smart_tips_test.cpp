// The smart tips' rotating groups: where each starts and how each wraps.

#include "shell/smart_tips.h"

#include "framework/framework_seams.h"

#include <gtest/gtest.h>

#include <array>

#include <set>
#include <vector>

namespace {

// A random source that answers the given numbers in turn.
std::function<int()> Numbers(std::vector<int> numbers) {
  // The position lives inside the returned function and wraps with the modulo, so a short list
  // serves any number of draws: {3} answers 3 each time.
  return [numbers, at = size_t(0)]() mutable { return numbers[at++ % numbers.size()]; };
}

// Each start is the group's first number plus the random number modulo one less than the group's
// size. The general group has 100 texts, so 98 gives 40548, while 99 wraps to 40450 and 40549 is
// never a start. The numbers are drawn in the order general, list selection, drag and drop,
// toolbar.
TEST(SmartTips, EachGroupStartsFromItsOwnRandomNumberAndNeverOnItsLastText) {
  const struct {
    std::vector<int> numbers;
    std::array<int, 4> starts;
  } cases[] = {
      {{0, 0, 0, 0}, {40450, 40550, 40600, 40650}},
      {{98, 6, 4, 10}, {40548, 40556, 40604, 40660}},
      {{99, 7, 5, 11}, {40450, 40550, 40600, 40650}},
      {{1000, 15, 12, 23}, {40450 + 1000 % 99, 40551, 40602, 40651}},
  };
  for (const auto& c : cases) {
    SmartTipCursors tips(Numbers(c.numbers));
    EXPECT_EQ(tips.Peek(kGeneralTipKind), c.starts[0]);
    EXPECT_EQ(tips.Peek(kListSelectionTipKind), c.starts[1]);
    EXPECT_EQ(tips.Peek(kDragAndDropTipKind), c.starts[2]);
    EXPECT_EQ(tips.Peek(kToolbarTipKind), c.starts[3]);
  }
}

TEST(SmartTips, EveryGroupPassesEachTextOnceThenWraps) {
  const struct {
    int kind, first, last;
  } groups[] = {{kGeneralTipKind, 40450, 40549},
                {kListSelectionTipKind, 40550, 40557},
                {kDragAndDropTipKind, 40600, 40605},
                {kToolbarTipKind, 40650, 40661}};
  for (const auto& g : groups) {
    SmartTipCursors tips(Numbers({3}));
    const int size = g.last - g.first + 1;
    std::set<int> seen;
    // Zero is no tip's number, so the wrap check stays quiet until a real text has come before.
    int previous = 0;
    for (int i = 0; i < size; ++i) {
      const int text = tips.Next(g.kind);
      EXPECT_GE(text, g.first);
      EXPECT_LE(text, g.last);
      if (previous == g.last) {
        EXPECT_EQ(text, g.first) << "wraps to the first";
      }
      seen.insert(text);
      previous = text;
    }
    // As many different texts as calls, all within the range, means that none was skipped or
    // repeated. The list selection group runs 40553 to 40557, then 40550 to 40552.
    EXPECT_EQ(static_cast<int>(seen.size()), size) << g.kind;
    EXPECT_EQ(tips.Next(g.kind), g.first + 3) << "then starts over";
  }
}

// Kinds 0 and 7 share one cursor with the general kind, so the three calls give consecutive texts
// from 40455. The list selection cursor still stands at its own start, 40550 + 5.
TEST(SmartTips, KindsWithoutAGroupOfTheirOwnTakeTheGeneralOnes) {
  SmartTipCursors tips(Numbers({5}));
  EXPECT_EQ(tips.Next(0), 40455);
  EXPECT_EQ(tips.Next(7), 40456);
  EXPECT_EQ(tips.Next(kGeneralTipKind), 40457);
  EXPECT_EQ(tips.Next(kListSelectionTipKind), 40555) << "the other groups keep their places";
}

TEST(SmartTips, TheTipBarGetsTheTextWhetherItIsForcedAndItsKind) {
  // Fault guarded: the tip bar never learnt a tip's kind, so a click on its
  // picture could not bring the next tip of the same kind, and every tip counted
  // against the spacing of general tips.
  std::vector<std::array<int, 3>> shown;
  // The recorder refers to a local vector, so the former function must be back in the shared seams
  // before the test ends.
  auto previous = GetFrameworkSeams().showTip;
  GetFrameworkSeams().showTip = [&](int text, int forced, int kind) { shown.push_back({text, forced, kind}); };
  FrameSmartTips() = SmartTipCursors(Numbers({0}));
  ShowNextSmartTip(kListSelectionTipKind, true);
  ShowNextSmartTip(kGeneralTipKind, false);
  // Kind 7 takes the second general text, 40451, and is reported to the tip bar as the general
  // kind, not as 7.
  ShowNextSmartTip(7, false);
  ShowNextSmartTip(kDragAndDropTipKind, false);
  GetFrameworkSeams().showTip = previous;
  EXPECT_EQ(shown, (std::vector<std::array<int, 3>>{{40550, 1, kListSelectionTipKind},
                                                    {40450, 0, kGeneralTipKind},
                                                    {40451, 0, kGeneralTipKind},
                                                    {40600, 0, kDragAndDropTipKind}}));
}

}  // namespace
