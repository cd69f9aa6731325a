#pragma once
// The row painter of Address Book, Contacts and Related Entries lists: the texts of
// a row's cells from the values a list node extracted from its entry record, and
// where they go. Drawing and measuring belong to the list window, which passes a
// canvas; the node values and columns are the list engine's.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Column flags: bit 3 the node's name, with bit 12 its second name; bits 8 to 11
// the value kind.
inline constexpr uint16_t kColumnShowsName = 1u << 3;
inline constexpr uint16_t kColumnSecondName = 1u << 12;
inline constexpr uint16_t kColumnValueKindMask = 0x0F00;
inline constexpr uint16_t kColumnCombined = 0;
inline constexpr uint16_t kColumnDate = 512;
inline constexpr uint16_t kColumnAmount = 2048;
// Alignment byte: bit 6 right-aligned.
inline constexpr uint8_t kColumnRightAligned = 1u << 6;

struct EntryRowSubField {
  std::string label;
  uint16_t flags = 0;  // value kind in bits 8 to 11
};

struct EntryRowColumn {
  uint16_t flags = 0;
  uint8_t alignment = 0;
  int dateFlags = 0;  // FormatDateText flags
  int decimals = 0;
  bool thousands = false;
  std::vector<EntryRowSubField> subFields;  // a combined column's
};

// The node's extracted values in column order: a 12-byte CalendarDate for a date,
// an 8-byte amount, a length byte and the characters for a text, and for a
// combined column a pointer to a block of its sub-fields' values in the same
// forms. Name columns take no value.
struct EntryRowNode {
  const uint8_t* values = nullptr;
  size_t size = 0;
  std::string name;
  std::string secondName;
  // Set by the list engine when another window changed the entry; the re-read
  // clears it.
  bool markedForReread = false;
  void* listNode = nullptr;  // the list engine's own node, for the re-read
};

// What the painter needs of the Address Book list windows and the printing and
// busy state around them before it paints a row. Filled in by the Address Book
// list windows (not built yet); until then nothing is re-read.
struct EntryRowRefreshSeam {
  // Reads the node's entry from file 1 again, replaces its extracted values and
  // clears its mark.
  void (*rereadNode)(EntryRowNode& node) = nullptr;
  bool (*printJobRunning)() = nullptr;
  bool (*mainFrameBusy)() = nullptr;
};
void SetEntryRowRefreshSeam(const EntryRowRefreshSeam& seam);

// The painter's first step: a node marked for re-reading has its entry read again
// while the main window is enabled, no print job is running and the main frame is
// not busy. True when it was re-read.
bool RefreshMarkedEntryRow(EntryRowNode& node);

class EntryRowCanvas {
 public:
  virtual ~EntryRowCanvas() = default;
  virtual int TextWidth(const std::string& text) = 0;
  // A plain cell: clipped to its rectangle; right-aligned to its right edge, or
  // drawn from its left edge (word breaking when the row holds several lines).
  virtual void DrawCell(const std::string& text, int left, int top, int right, int bottom,
                        bool rightAligned, bool wordBreak) = 0;
  // Text of a combined cell at a point; rightAligned puts its end at x.
  virtual void DrawAt(int x, int y, const std::string& text, bool rightAligned) = 0;
};

// Amounts in cells go through the core's amount formatting (the user's separators,
// grouping by the column's thousands flag); another formatter may take its place,
// null puts the core's back.
using AmountFormatter = std::string (*)(double amount, int decimals, bool thousands);
void SetAmountFormatter(AmountFormatter formatter);

// Refreshes a marked node (RefreshMarkedEntryRow), then paints its cells.
// columnEdges: the right edge of each column, or null for 40 pixels per column;
// valuesPrefixed: the values begin after the 2-byte list-row word.
void PaintEntryRow(EntryRowNode& node, const std::vector<EntryRowColumn>& columns,
                   bool valuesPrefixed, const int* columnEdges, int left, int top, int rowHeight,
                   int lineHeight, EntryRowCanvas& canvas);
