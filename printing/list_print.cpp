#include "printing/list_print.h"

#include "addressbook/windows/address_book_list.h"
#include "addressbook/list/entry_refresh.h"
#include "addressbook/list/entry_rows.h"
#include "addressbook/list/list_state.h"
#include "addressbook/windows/contacts_pane.h"
#include "core/text_store.h"
#include "framework/list_window.h"
#include "printing/print_helpers.h"
#include "printing/rtf_writer.h"

#include <QFontMetrics>
#include <QPainter>

#include "platform/codepage/cp1252.h"

#include <algorithm>
#include <climits>
#include <memory>

bool ListPrintOmitLastColumn = false;
int PrintCurrentEntryOnly = 0;

namespace {

constexpr int kTextTotals = 5972;
// Alignment bits of a list column as printing reads them.
constexpr std::uint32_t kPrintRightBit = 0x40;
constexpr std::uint32_t kPrintLeftBit = 0x80;

ListTotals* activeTotals = nullptr;

int AlignmentOf(std::uint32_t flags) {
  const bool right = flags & kPrintRightBit;
  const bool left = flags & kPrintLeftBit;
  if (right && left) return kPrintAlignCentre;
  return right ? kPrintAlignRight : kPrintAlignLeft;
}

}  // namespace

// The printed geometry of a list's columns in the job font, measured once per print.
struct ListPrintLayout {
  int count = 0;
  std::vector<int> right;       // colRight per column, in print columns
  std::vector<bool> empty;      // no wider than the column before it on the screen
  std::vector<std::uint32_t> flags;
  std::vector<std::string> headings;
  int stop = 0;                 // the row callback said stop while values were measured

  int Start(int i) const { return i == 0 ? 0 : right[i - 1] + 2; }
  int Width(int i) const { return i == 0 ? right[0] - 1 : right[i] - right[i - 1] - 1; }
};

namespace {

using ListColumns = ListPrintLayout;

// Columns of the body font that a text takes in font f, rounded up.
int ColumnsFor(PrintDc* dc, const QFont& body, const QFont& f, std::string_view text) {
  const int unit = std::max(1, QFontMetrics(body, dc->device).averageCharWidth());
  const int width = QFontMetrics(f, dc->device).horizontalAdvance(AnsiToQString(text));
  return (width + unit - 1) / unit;
}

// Narrows the widest columns first until all fit in `room` columns, never below
// what a column's heading needs; what still does not fit is cut at the margin.
void FitColumnWidths(std::vector<int>& widths, const std::vector<int>& least, int room) {
  auto total = [&](int cap) {
    long sum = 0;
    for (size_t i = 0; i < widths.size(); ++i) sum += std::min(widths[i], std::max(cap, least[i]));
    return sum;
  };
  if (widths.empty() || total(INT_MAX) <= room) return;
  int low = 0, high = *std::max_element(widths.begin(), widths.end());
  while (low < high) {
    const int cap = (low + high + 1) / 2;
    if (total(cap) <= room) low = cap;
    else high = cap - 1;
  }
  for (size_t i = 0; i < widths.size(); ++i) widths[i] = std::min(widths[i], std::max(low, least[i]));
}

bool IsAddressBookListWindow(HWND list);
ListState* PrivateListStateOf(HWND list);
int Ask(const ListPrintParameters& p, ItemNode* node, int column, std::string* text, int* weight, int* indent);

// A printed column is as wide as its heading and its widest value need (the
// screen's widths cut both), the columns together within the page.
ListColumns MeasureListColumns(const ListPrintParameters& p, PrintDc* dc, const QFont& font) {
  ListColumns c;
  const ListColumn* edges = GetListColumnEdges(p.list);
  c.count = GetListColumnCount(p.list);
  if (ListPrintOmitLastColumn && c.count > 0) --c.count;
  if (!edges || c.count < 0) c.count = 0;
  QFont heading = font;
  heading.setBold(true);
  heading.setUnderline(true);
  std::vector<int> widths(static_cast<size_t>(c.count), 0), least(static_cast<size_t>(c.count), 0);
  int previousEdge = 0;
  for (int i = 0; i < c.count; ++i) {
    c.empty.push_back(i == 0 ? edges[i].rightEdge <= 0 : edges[i].rightEdge <= previousEdge);
    c.flags.push_back(edges[i].flags);
    c.headings.emplace_back(edges[i].heading, strnlen(edges[i].heading, sizeof edges[i].heading));
    previousEdge = std::max(previousEdge, edges[i].rightEdge);
    if (!c.empty[i]) least[i] = widths[i] = ColumnsFor(dc, font, heading, c.headings[i]);
  }
  if (p.rowText) {
    // Measuring adds nothing to the totals: the rows are asked again when printed.
    ListTotals* sums = activeTotals;
    activeTotals = nullptr;
    const bool addressBook = IsAddressBookListWindow(p.list);
    for (ItemNode* node : ListRowsToPrint(p.list, addressBook || PrivateListStateOf(p.list))) {
      if (addressBook && node->data && RowStale(node->data)) RereadEntryNode(node);
      for (int i = 0; i < c.count && !c.stop; ++i) {
        if (c.empty[i]) continue;
        std::string text;
        int weight = 1, indent = 0;
        c.stop = Ask(p, node, i, &text, &weight, &indent);
        widths[i] = std::max(widths[i], ColumnsFor(dc, font, font, text) + std::max(0, indent));
      }
      if (c.stop) break;
    }
    activeTotals = sums;
  }
  int left = 0, right = 0;
  GetPrintMargins(&left, &right, nullptr, nullptr);
  // Every column but the first takes a separator column and a blank before it.
  const int gaps = 2 * std::max(0, c.count - 1) + 1;
  FitColumnWidths(widths, least, DeviceWidthToColumns(&font, dc, right - left) - gaps);
  for (int i = 0; i < c.count; ++i) {
    const int before = i == 0 ? 0 : c.right[i - 1];
    if (c.empty[i]) c.right.push_back(before);
    else c.right.push_back(i == 0 ? widths[i] + 1 : before + widths[i] + 2);
  }
  return c;
}

// The layout of this print: measured by whichever of the heading and the rows
// comes first, under the list state that describes the rows.
const ListColumns& LayoutOf(const ListPrintParameters& p, PrintDc* dc, const QFont& font) {
  if (!p.layout) {
    auto layout = std::make_shared<ListColumns>();
    auto measure = [&] { *layout = MeasureListColumns(p, dc, font); };
    if (ListState* state = PrivateListStateOf(p.list)) WithListState(state, measure);
    else measure();
    p.layout = layout;
  }
  return *p.layout;
}

// The list state that describes a list's rows, when it is not the Address Book's.
ListState* PrivateListStateOf(HWND list) { return PaneListStateOf(list); }

bool IsAddressBookListWindow(HWND list) {
  AddressBookListWindow* book = GetAddressBookList();
  return book && book->Handle() == list;
}

int Ask(const ListPrintParameters& p, ItemNode* node, int column, std::string* text, int* weight, int* indent) {
  text->clear();
  *weight = 1;
  *indent = 0;
  if (activeTotals) {
    activeTotals->column = column;
    activeTotals->subField = 0;
  }
  return p.rowText(node, weight, text, column, indent);
}

// One row (or the totals row, node null) through the callback; separators only
// between the columns of a real row.
int PrintOneRow(const ListPrintParameters& p, const ListColumns& c, PrintDc* dc, int kind, const QFont& font,
                const QPen& thin, ItemNode* node, int lines, bool separators) {
  const bool rtf = RtfModeActive();
  if (rtf && !WriteRtfTableRowStart(dc, &font, lines, c.right.data(), c.count, false)) return 1;
  const int dpiX = dc->device ? dc->device->logicalDpiX() : 0;
  int previousWeight = 1;
  for (int i = 0; i < c.count; ++i) {
    if (c.empty[i]) {
      // The RTF row was opened with a cell per column.
      if (rtf && !WriteRtfCell("")) return 1;
      continue;
    }
    if (i > 0 && separators && !rtf && dc->painter && PrintDrawsNow()) {
      int x = 0, y = 0;
      GetPrintPosition(&x, &y);
      const int sx = GetColumnX(&font, dc, c.right[i - 1] + 1);
      int right = 0;
      GetPrintMargins(nullptr, &right, nullptr, nullptr);
      if (sx < right) {
        const QPen pen = previousWeight > 1 ? CreatePrintPen(kind, previousWeight * dpiX / 64) : thin;
        dc->painter->save();
        dc->painter->setPen(pen);
        dc->painter->drawLine(sx, y, sx, y + GetPrintLineHeight() * lines);
        dc->painter->restore();
      }
    }
    std::string text;
    int weight = 1, indent = 0;
    if (Ask(p, node, i, &text, &weight, &indent)) return 1;
    previousWeight = weight;
    int alignment = AlignmentOf(c.flags[i]);
    bool ownAlignment = false;
    if (node && p.cellAlignment)
      if (const int cell = p.cellAlignment(node, i); cell >= 0) {
        alignment = cell;
        ownAlignment = true;
      }
    if (rtf) {
      // A cell aligned on its own says so and leaves the next cells left-aligned.
      const char* word = !ownAlignment                      ? nullptr
                         : alignment == kPrintAlignRight  ? "qr"
                         : alignment == kPrintAlignCentre ? "qc"
                                                          : nullptr;
      if (word && !WriteRtfControlWord(word)) return 1;
      if (!WriteRtfCell(text)) return 1;
      if (word && !WriteRtfControlWord("ql")) return 1;
    } else if (PrintTextBlock(&font, dc, kind, text, c.Start(i) + indent, c.Width(i), lines, alignment)) {
      return 1;
    }
  }
  if (rtf) {
    if (!EndRtfTableRow()) return 1;
    return AdvancePrintLines(&font, dc, kind, -lines);
  }
  return AdvancePrintLines(&font, dc, kind, lines);
}

int PrintTotalsRow(const ListPrintParameters& p, const ListColumns& c, PrintDc* dc, int kind, const QFont& font,
                   const QPen& thin) {
  const std::string title = GetText(kTextTotals);
  if (RtfModeActive()) {
    const int edge = c.count > 0 ? c.right[c.count - 1] : 0;
    if (!WriteRtfTableRowStart(dc, &font, 1, &edge, 1, false) || !SetRtfFontForPrintKind(kind, true, false, false) ||
        !WriteRtfCell(title) || !SetRtfFontForPrintKind(kind, false, false, false) || !EndRtfTableRow() ||
        AdvancePrintLines(&font, dc, kind, -1))
      return 1;
  } else {
    if (AdvancePrintLines(&font, dc, kind, 1)) return 1;
    int left = 0;
    GetPrintMargins(&left, nullptr, nullptr, nullptr);
    const int end = c.count > 0 ? GetColumnX(&font, dc, c.right[c.count - 1]) : left;
    DrawHorizontalLineSegment(dc, &thin, left, end);
    if (AdvancePrintLines(&font, dc, kind, 1) || EnsurePrintLinesFit(&font, dc, kind, 2)) return 1;
    QFont bold = font;
    bold.setBold(true);
    if (PrintTextLine(&bold, dc, kind, title.c_str())) return 1;
  }
  if (PrintOneRow(p, c, dc, kind, font, thin, nullptr, 1, false)) return 1;
  return RtfModeActive() ? 0 : AdvancePrintLines(&font, dc, kind, 1);
}

}  // namespace

ListTotals* ActiveListTotals() { return activeTotals; }

void AddToListTotals(double amount) {
  if (!activeTotals) return;
  const int c = activeTotals->column, s = activeTotals->subField;
  if (c >= 0 && c < kListTotalsColumns && s >= 0 && s < kListTotalsSubfields) activeTotals->sums[c][s] += amount;
}

double CurrentListTotal() {
  if (!activeTotals) return 0;
  const int c = activeTotals->column, s = activeTotals->subField;
  if (c < 0 || c >= kListTotalsColumns || s < 0 || s >= kListTotalsSubfields) return 0;
  return activeTotals->sums[c][s];
}

ListTotalsScope::ListTotalsScope(bool active) : previous_(activeTotals), active_(active) {
  if (active_) activeTotals = &table_;
}

ListTotalsScope::~ListTotalsScope() {
  if (active_) activeTotals = previous_;
}

std::vector<ItemNode*> ListRowsToPrint(HWND list, bool entryRowsOnly) {
  std::vector<ItemNode*> rows;
  if (!GetListWindowData(list) || !PushItemList()) return rows;
  ItemNode** current = BindListWindowList(list);
  const bool marked = HasMarkedItems();
  for (ItemNode* node = GetFirstItem(); node; node = node->next) {
    if (marked ? !(node->flags & kItemMarked) : (PrintCurrentEntryOnly && (!current || node != *current))) continue;
    if (entryRowsOnly && (!node->data || !RowHasEntryId(node->data))) continue;
    rows.push_back(node);
  }
  PopItemList();
  return rows;
}

bool ListPrintsTotals(HWND list) {
  if (IsAddressBookListWindow(list)) return true;
  ContactsListWindow* contacts = GetContactsList();
  return contacts && contacts->Handle() == list;
}

int PrintListColumnHeadings(PrintDc* dc, int kind, int, const QFont& font, const QFont&, const QFont& boldUnderline,
                            std::any& parameters) {
  const auto* p = std::any_cast<ListPrintParameters>(&parameters);
  if (!p || !GetListWindowData(p->list)) return 0;
  const ListColumns& c = LayoutOf(*p, dc, font);
  if (c.stop) return 1;
  if (RtfModeActive()) {
    if (!WriteRtfTableRowStart(dc, &font, 1, c.right.data(), c.count, true) ||
        !SetRtfFontForPrintKind(kind, true, true, false))
      return 0;
    for (int i = 0; i < c.count; ++i)
      if (!WriteRtfCell(c.empty[i] ? std::string() : c.headings[i])) return 0;
    if (!SetRtfFontForPrintKind(kind, false, false, false) || !EndRtfTableRow()) return 0;
    return AdvancePrintLines(&boldUnderline, dc, kind, -1);
  }
  for (int i = 0; i < c.count; ++i) {
    if (c.empty[i]) continue;
    if (PrintTextInColumnTwoFonts(&font, &boldUnderline, dc, kind, c.headings[i], c.Start(i), c.Width(i),
                                  kPrintAlignLeft))
      return 1;
  }
  return AdvancePrintLines(&boldUnderline, dc, kind, 1);
}

int PrintListRows(PrintDc* dc, int kind, int, const QFont& font, std::any& parameters) {
  const auto* p = std::any_cast<ListPrintParameters>(&parameters);
  if (!p || !p->rowText || !GetListWindowData(p->list)) return 0;
  const bool addressBook = IsAddressBookListWindow(p->list);
  ListState* state = PrivateListStateOf(p->list);
  const bool totals = p->totals && ListPrintsTotals(p->list);
  const bool entryRows = addressBook || state;
  int result = 0;
  auto body = [&] {
    const ListColumns& c = LayoutOf(*p, dc, font);
    if ((result = c.stop) != 0) return;
    ListTotalsScope sums(totals);
    const QPen thin = CreatePrintPen(kind, 1);
    const int lines = std::max(1, GetListRowLines(p->list));
    for (ItemNode* node : ListRowsToPrint(p->list, entryRows)) {
      // A row another window changed shows its entry as it is now.
      if (addressBook && node->data && RowStale(node->data)) RereadEntryNode(node);
      if ((result = PrintOneRow(*p, c, dc, kind, font, thin, node, lines, true)) != 0) return;
    }
    if (totals) result = PrintTotalsRow(*p, c, dc, kind, font, thin);
  };
  if (state)
    WithListState(state, body);
  else
    body();
  return result;
}
