/*
 * Turns the columns of a list row into text and prints rows as blocks with one column after
 * another. All of it reads CurrentListState: PrintListRecords pushes the state of its list first,
 * while the formatters and GetColumnSetupName work on whatever state is current. Formatting an
 * amount for a row also adds it to the active totals. The rows therefore have to be printed before
 * the totals block, which runs through the same columns with a null node to get the sums back.
 */
#include "printing/list_report.h"

#include "addressbook/list/column_setup.h"
#include "addressbook/list/entry_rows.h"
#include "addressbook/list/list_state.h"
#include "addressbook/windows/contacts_pane.h"
#include "core/amounts.h"
#include "core/date_time.h"
#include "core/fields/number_text.h"
#include "core/text_store.h"
#include "framework/list_window.h"
#include "printing/print_helpers.h"
#include "printing/rtf_writer.h"

#include <QFontMetrics>

#include <algorithm>
#include <cstring>

namespace {

constexpr int kTextTotals = 5972;
// Amounts print with thousands separators.
constexpr int kNumberGrouped = 2;

bool IsCombined(const ColumnDefinition& column) { return (column.source & kSourceMask) == kSourceCombined; }
// The decimals are the low byte of the field type, so 0x0302 gives 2.
int DecimalsOf(const ColumnDefinition& column) { return column.fieldType & 0xFF; }

// CurrentListTotal is not told a column, so the active totals must already point at this one, as
// the loop in PrintListRecords arranges.
std::string SumText(const ColumnDefinition& column) {
  if ((column.flags & kValueKindMask) != kValueAmount || IsCombined(column)) return {};
  return FormatNumberText(CurrentListTotal(), DecimalsOf(column), kNumberGrouped);
}

std::string CellText(ItemNode* node, int index) {
  const ColumnDefinition& column = CurrentListState->columns[index];
  if (column.flags & kColumnNoValue) {
    if (column.flags & kColumnSortsByName || !node->data) return node->name;
    return RowEntryId(node->data).c_str();
  }
  if (IsCombined(column)) return {};
  const uint8_t* end = nullptr;
  const uint8_t* value = node->data ? FindColumnValue(node->data, index, &end) : nullptr;
  if (!value) return {};
  switch (column.flags & kValueKindMask) {
    case kValueDate: {
      // The value must lie wholly before the end of the block; copying it out avoids relying on
      // its alignment.
      if (end - value < static_cast<long>(sizeof(CalendarDate))) return {};
      CalendarDate date;
      std::memcpy(&date, value, sizeof date);
      if (date.month == 0) return {};
      char text[64] = {};
      FormatDateText(text, date.year, date.month, date.day, 1);
      return text;
    }
    case kValueAmount: {
      if (end - value < static_cast<long>(sizeof(double))) return {};
      double amount = 0;
      std::memcpy(&amount, value, sizeof amount);
      // A blank amount leaves before the addition, so it neither prints nor counts in the sum.
      if (IsBlankAmount(amount)) return {};
      AddToListTotals(amount);
      return FormatNumberText(amount, DecimalsOf(column), kNumberGrouped);
    }
    default: {
      // A counted text, read within the block.
      const long room = end - value - 1;
      // One byte goes to the count: with 6 bytes left room is 5, and a count of 9 yields 5
      // characters. A negative room means that even the count byte is outside.
      if (room < 0) return {};
      return std::string(reinterpret_cast<const char*>(value + 1), std::min<long>(value[0], room));
    }
  }
}

// The list state the rows of a list window are built with, pushed for the call.
template <typename Work>
void WithStateOf(HWND list, Work work) {
  if (ListState* state = PaneListStateOf(list))
    WithListState(state, work);
  else
    work();
}

}  // namespace

int FormatListCellValue(ItemNode* node, int* lines, std::string* text, int column, int* offset) {
  if (lines) *lines = 1;
  if (offset) *offset = 0;
  text->clear();
  // An index outside the list's columns gives empty text and still returns 0.
  if (column < 0 || column >= CurrentListState->columnCount) return 0;
  *text = node ? CellText(node, column) : SumText(CurrentListState->columns[column]);
  return 0;
}

int FormatListCellWithSubfields(ItemNode* node, int* lines, std::string* text, int column, int* offset) {
  FormatListCellValue(node, lines, text, column, offset);
  if (!node || column < 0 || column >= CurrentListState->columnCount) return 0;
  if (!IsCombined(CurrentListState->columns[column]) || !node->data) return 0;
  for (const std::string& line : LayOutCombinedParts(CombinedColumnParts(node->data, column, node->name))) {
    if (!text->empty()) text->push_back('\n');
    text->append(line);
  }
  return 0;
}

int PrintListRecords(PrintDc* dc, int kind, int, const QFont& font, std::any& parameters) {
  // Parameters of another type, or a window without list data, print nothing and count as success.
  const auto* p = std::any_cast<ListRecordParameters>(&parameters);
  if (!p || !GetListWindowData(p->list)) return 0;
  int result = 0;
  WithStateOf(p->list, [&] {
    ListTotalsScope sums(p->totals);
    // The smaller count keeps the index valid for both the window's headings and the state's
    // columns.
    const int count = std::min(GetListColumnCount(p->list), static_cast<int>(CurrentListState->columnCount));
    std::vector<std::string> headings(count);
    int widest = 0;
    for (int i = 0; i < count; ++i) {
      GetListColumnHeading(p->list, i, &headings[i]);
      widest = std::max(widest, MeasureTextColumns(dc, &font, headings[i]));
    }
    // A widest heading of 12 columns gives a label width of 13; in RTF the dash then stands at 13
    // and the value at 15.
    const int labelWidth = widest + 1;
    const bool rtf = RtfModeActive();
    if (rtf && p->fieldNames) {
      RtfTabStops stops{};
      stops.positions[0] = ColumnsToTwips(dc, &font, labelWidth);
      stops.positions[1] = ColumnsToTwips(dc, &font, labelWidth + 2);
      if (!WriteRtfParagraphTabs(0, 2, stops)) {
        result = 1;
        return;
      }
    }
    const QPen pen = CreatePrintPen(kind, 1);
    auto block = [&](ItemNode* node) -> int {
      if (AdvancePrintLines(&font, dc, kind, 1)) return 1;
      for (int i = 0; i < count; ++i) {
        // The column is selected before formatting, because both adding an amount and reading a
        // sum refer to it.
        if (ListTotals* t = ActiveListTotals()) t->column = i, t->subField = 0;
        if (p->fieldNames) {
          // The RTF writers return true on success, the print calls non-zero on failure, hence the
          // opposite tests.
          if (rtf) {
            if (!WriteRtfText(headings[i]) || !WriteRtfTabs(1) || !WriteRtfText("-") || !WriteRtfTabs(1)) return 1;
          } else if (PrintTextInColumn(&font, dc, kind, headings[i], 0, labelWidth) ||
                     PrintText(&font, dc, kind, " - ")) {
            return 1;
          }
        }
        std::string value;
        FormatListCellValue(node, nullptr, &value, i, nullptr);
        if (PrintTextLine(&font, dc, kind, value.c_str())) return 1;
      }
      if (AdvancePrintLines(&font, dc, kind, 1)) return 1;
      DrawHorizontalRule(dc, &pen);
      return 0;
    };
    for (ItemNode* node : ListRowsToPrint(p->list, true))
      if ((result = block(node)) != 0) return;
    if (p->totals) {
      const char* title = GetText(kTextTotals);
      QFont bold = font;
      bold.setBold(true);
      if (AdvancePrintLines(&font, dc, kind, 1)) {
        result = 1;
        return;
      }
      if (rtf) SetRtfFontForPrintKind(kind, true, false, false);
      result = PrintTextLine(&bold, dc, kind, title);
      // Bold is switched off before the result is looked at, so a failed title line does not leave
      // it on.
      if (rtf) SetRtfFontForPrintKind(kind, false, false, false);
      if (result == 0) result = block(nullptr);
    }
  });
  return result;
}

std::string GetColumnSetupName() {
  if (CurrentListState->setupNumber <= 0) return {};
  ColumnSetupHead head;
  ColumnSetupBody body;
  if (ReadColumnSetup(CurrentListState->setupNumber, &head, &body) != 0) return {};
  return head.name;
}
