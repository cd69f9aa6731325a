/*
 * Turns the packed values of a list node into cell texts and places them on a canvas.
 * PaintEntryRow first lets a marked node be read again, then walks the columns from left to right
 * while a ValueReader moves through the value block in the same order. Columns and values must
 * therefore agree in kind and sequence. A combined column holds a pointer to a block of its own,
 * which a second reader takes apart for PaintCombined.
 */
#include "data/entry_row_painter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/amounts.h"
#include "core/date_time.h"
#include "core/main_frame_seams.h"
#include "data/entry_record.h"

namespace {

constexpr int kDefaultColumnWidth = 40;

// Never null, because SetAmountFormatter puts the core's formatter in place of a null; it is
// called without a test.
AmountFormatter amountFormatter = FormatAmountText;
EntryRowRefreshSeam refreshSeam;

// Reads the values of a node one after the other; a value that would run past the
// block reads as empty.
class ValueReader {
 public:
  ValueReader(const uint8_t* values, size_t size) : values_(values), size_(size) {}

  // Takes one value and moves past it, even when it shows as blank, so the next value is read from
  // the right place. Without a column, dates use flags 0 and amounts two decimals without
  // grouping. Kinds other than date and amount are read as text.
  std::string Next(uint16_t kind, const EntryRowColumn* column) {
    switch (kind) {
      case kColumnDate: {
        CalendarDate date{};
        if (!Take(&date, sizeof date) || date.month == 0) return {};
        char text[kDateTextSize];
        FormatDateText(text, date.year, date.month, date.day, column ? column->dateFlags : 0);
        return text;
      }
      case kColumnAmount: {
        double amount = 0;
        if (!Take(&amount, sizeof amount) || IsBlankAmount(amount)) return {};
        return amountFormatter(amount, column ? column->decimals : 2,
                               column ? column->thousands : false);
      }
      default: {
        if (offset_ >= size_) return {};
        size_t length = values_[offset_];
        if (offset_ + 1 + length > size_) {
          // Moving to the end makes every later value empty too, rather than reading characters as
          // lengths.
          offset_ = size_;
          return {};
        }
        std::string text(reinterpret_cast<const char*>(values_ + offset_ + 1), length);
        offset_ += 1 + length;
        return text;
      }
    }
  }

  const uint8_t* NextBlock() {
    const uint8_t* block = nullptr;
    // Take leaves its target untouched when it fails, so a value block that is too short gives
    // null.
    Take(&block, sizeof block);
    return block;
  }

  void Skip(size_t n) { offset_ = std::min(size_, offset_ + n); }

 private:
  bool Take(void* to, size_t n) {
    if (offset_ + n > size_) {
      offset_ = size_;
      return false;
    }
    std::memcpy(to, values_ + offset_, n);
    offset_ += n;
    return true;
  }

  const uint8_t* values_;
  size_t size_;
  size_t offset_ = 0;
};

// The longest a combined column's value block can be read: the list engine sizes
// each block to its sub-fields; a text is at most 256 bytes.
size_t BlockSize(const EntryRowColumn& column) {
  size_t size = 0;
  for (const auto& sub : column.subFields) {
    uint16_t kind = sub.flags & kColumnValueKindMask;
    // A text counts at its longest, a length byte and 255 characters: a date, an amount and a text
    // make 12 + 8 + 256 = 276.
    size += kind == kColumnDate ? sizeof(CalendarDate) : kind == kColumnAmount ? 8 : 256;
  }
  return size;
}

void PaintCombined(const EntryRowColumn& column, const uint8_t* block, int cellLeft, int top,
                   int lineHeight, EntryRowCanvas& canvas) {
  // Labels with real text end at a common edge, where their values begin: with labels 60 and 40
  // wide and cellLeft 10, both end at 70.
  int widest = 0;
  for (const auto& sub : column.subFields)
    if (HasSignificantText(sub.label.c_str())) widest = std::max(widest, canvas.TextWidth(sub.label));
  ValueReader reader(block, block ? BlockSize(column) : 0);
  int x = cellLeft;
  int y = top;
  auto newLine = [&] {
    // A line on which nothing has been placed is used again, so the first sub-field stays at the
    // top.
    if (x != cellLeft) {
      y += lineHeight;
      x = cellLeft;
    }
  };
  for (const auto& sub : column.subFields) {
    // Read before any decision about drawing, since a skipped value would shift those after it.
    // Without a block the labels still appear, with no values.
    std::string value = block ? reader.Next(sub.flags & kColumnValueKindMask, nullptr) : "";
    if (HasSignificantText(sub.label.c_str())) {
      newLine();
      canvas.DrawAt(cellLeft + widest, y, sub.label, true);
      x = cellLeft + widest;
      if (!value.empty()) {
        canvas.DrawAt(x, y, value, false);
        x += canvas.TextWidth(value);
      }
    } else if (!sub.label.empty() && !value.empty()) {
      // A label of punctuation or blanks is a separator, drawn only between two values: "Bonn"
      // followed by an empty value labelled ", " stays "Bonn".
      if (x != cellLeft) {
        canvas.DrawAt(x, y, sub.label, false);
        x += canvas.TextWidth(sub.label);
      }
      canvas.DrawAt(x, y, value, false);
      x += canvas.TextWidth(value);
    } else if (sub.label.empty() && !value.empty()) {
      newLine();
      canvas.DrawAt(x, y, value, false);
      x += canvas.TextWidth(value);
    }
  }
}

}  // namespace

void SetAmountFormatter(AmountFormatter formatter) {
  amountFormatter = formatter ? formatter : FormatAmountText;
}

void SetEntryRowRefreshSeam(const EntryRowRefreshSeam& seam) { refreshSeam = seam; }

// Leaves the mark alone when it refuses, so a later paint tries again. A callback that is not set
// counts as not running or not busy.
bool RefreshMarkedEntryRow(EntryRowNode& node) {
  if (!node.markedForReread || !refreshSeam.rereadNode) return false;
  // Not while a dialog holds the main window, a print job walks the list or the
  // main frame is busy: the re-read would read files under their feet.
  const HWND main = GetMainFrameWindow();
  if (!main || !IsWindowEnabled(main)) return false;
  if (refreshSeam.printJobRunning && refreshSeam.printJobRunning()) return false;
  if (refreshSeam.mainFrameBusy && refreshSeam.mainFrameBusy()) return false;
  refreshSeam.rereadNode(node);
  return true;
}

void PaintEntryRow(EntryRowNode& node, const std::vector<EntryRowColumn>& columns,
                   bool valuesPrefixed, const int* columnEdges, int left, int top, int rowHeight,
                   int lineHeight, EntryRowCanvas& canvas) {
  // Must come before the reader is made, as the re-read replaces the values and size the reader
  // would point to.
  RefreshMarkedEntryRow(node);
  ValueReader reader(node.values, node.values ? node.size : 0);
  if (valuesPrefixed) reader.Skip(2);
  int cellLeft = left;
  for (size_t i = 0; i < columns.size(); ++i) {
    const EntryRowColumn& column = columns[i];
    // columnEdges needs an entry for each column. Without it, a row starting at 100 has edges at
    // 140, 180 and so on.
    int cellRight = columnEdges ? columnEdges[i] : cellLeft + kDefaultColumnWidth;
    uint16_t kind = column.flags & kColumnValueKindMask;
    // Tested before the kind: a name column may have kind bits of 0, which equal kColumnCombined,
    // and would then take a pointer that is not there.
    if (column.flags & kColumnShowsName) {
      const std::string& name =
          (column.flags & kColumnSecondName) ? node.secondName : node.name;
      canvas.DrawCell(name, cellLeft, top, cellRight, top + rowHeight,
                      column.alignment & kColumnRightAligned, rowHeight > lineHeight);
    } else if (kind == kColumnCombined) {
      PaintCombined(column, reader.NextBlock(), cellLeft, top, lineHeight, canvas);
    } else {
      std::string text = reader.Next(kind, &column);
      canvas.DrawCell(text, cellLeft, top, cellRight, top + rowHeight,
                      column.alignment & kColumnRightAligned, rowHeight > lineHeight);
    }
    cellLeft = cellRight;
  }
}
