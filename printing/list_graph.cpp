/*
 * Counts how often the chosen values of one field occur among the entries of a list, and draws the
 * counts as a bar, line, area or pie chart. The field dialog fills a GraphRequest with the field
 * and a zero count for each chosen value; the analysis then raises those counts, and the graph
 * window draws the rows made from them. Opportunities take the same dialog and window, but a
 * registered seam does their counting. Both dialogs keep their state in file-level objects,
 * because their procedures receive only the window, so one of each can be open at a time.
 */
#include "printing/list_graph.h"

#include "addressbook/windows/note_rows.h"
#include "core/checked_format.h"
#include "core/busy_windows.h"
#include "core/collation.h"
#include "core/error_report.h"
#include "core/fields/field_manager.h"
#include "core/text_store.h"
#include "core/type_codes.h"
#include "data/entry_record.h"
#include "data/field_definitions.h"
#include "data/field_values.h"
#include "data/file_table.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/user_file_record.h"
#include "folders/access.h"
#include "framework/item_list.h"
#include "framework/list_window.h"
#include "framework/window_operations.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_messages.h"
#include "printing/custom_reports.h"
#include "printing/report_entries.h"
#include "printing/report_settings.h"

#include <QContextMenuEvent>
#include <QEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

constexpr const char* kSettingsKey = "Graph";
constexpr int kOwnerFieldText = 332;
constexpr int kSalutationFieldText = 304;
constexpr int kPublicText = 6054;
constexpr int kCaptionText = 36550, kColumnText = 36551, kDeletedText = 36552, kChartTypeText = 36553,
              kFirstKindText = 36554, kLegendText = 36558, kFirstLegendText = 36559, kNoLegendText = 36563;
constexpr int kNoValueMessage = 36502;
constexpr int kFieldScreen = 401, kGraphScreen = 390;
constexpr int kFieldList = 1213, kValueList = 1211, kChosenText = 1000, kLeaveOutZeroBox = 1015, kSelectAll = 1007;
// Control numbers belong to their screen: 1007 selects all values on the field screen and prints
// on the graph screen.
constexpr int kChartControl = 1208, kPrintButton = 1007, kHintText = 1215, kRotateHintText = 1214;
constexpr int kAnalysingText = 36590, kPartialGraphText = 36591, kAnalysedCountText = 36592;
constexpr uint16_t kOpportunityFieldBit = 0x8000;
// The definition whose table values are the objectives offered.
constexpr uint16_t kObjectiveFieldNumber = 60200;

QString Ansi(const std::string& text) { return QString::fromLatin1(text.data(), static_cast<int>(text.size())); }

// The owner field has a fixed width and need not end in a zero byte, so it is copied into a longer
// zeroed buffer first.
bool MaySeeEntry(const EntryRecord& entry, bool seeOthers) {
  char owner[kOwnerFieldSize + 1] = {};
  std::memcpy(owner, entry.owner, kOwnerFieldSize);
  return CanAccessOwner(kCurrentGroupTable, CurrentUserId, entry.privateFlag, owner,
                        seeOthers ? kRightSeesOthersPrivate : 0, SecurityOn) == 1;
}

}  // namespace

void CountGraphFieldValues(GraphRequest* request, const std::string& id, uint16_t contact) {
  // Field number 0 means that PrepareGraphMethod found no field of the chosen name, so there is
  // nothing to count.
  if (!request->fieldNumber) return;
  FieldValueRecord value;
  // The key is the entry key followed by the field number, with the rest zero, so the first read
  // lands on the lowest sub-number of this field. An entry that holds two of the chosen values
  // adds one to each.
  char key[kFieldValueKeySize] = {};
  const EntryKey entry = MakeEntryKey(id.c_str(), contact);
  std::memcpy(key, &entry, sizeof entry);
  std::memcpy(key + sizeof entry, &request->fieldNumber, sizeof request->fieldNumber);
  uint32_t length = kFieldValueRecordSize;
  int status = GetRecord(rm::kGetGreaterOrEqual, kFieldValueFile, &value, &length, key, 0, kNoLock, MainFileTable());
  while (status == 0) {
    const EntryKey at = value.entry;
    // The records are in key order, so the first one of another entry, contact or field ends the
    // search.
    if (CollateCompareN(at.IDentification, id.c_str(), kEntryIdLength) != 0 || at.Contact_Number != contact ||
        value.fieldNumber != request->fieldNumber)
      break;
    DefinitionRecord definition;
    // The value record holds a sub-number, not a text. Its definition supplies the name under
    // which it is counted, and a value without a definition is passed over.
    uint16_t definitionKey[3] = {kTableValueDefinition, request->fieldNumber, value.subNumber};
    uint32_t definitionLength = kDefinitionRecordSize;
    if (GetRecord(rm::kGetEqual, kDefinitionFile, &definition, &definitionLength, definitionKey, 0, kNoLock,
                  MainFileTable()) == 0)
      CountGraphValue(request, FieldText(definition.name, sizeof definition.name));
    // The length is passed by address, so it is set back to the full record size before each read.
    length = kFieldValueRecordSize;
    status = GetRecord(rm::kGetNext, kFieldValueFile, &value, &length, key, 0, kNoLock, MainFileTable());
  }
}

GraphSettings LoadGraphSettings() {
  GraphSettings s;
  const int type = ReadUserSettingNumber(kSettingsKey, "Type", 1);
  const int legend = ReadUserSettingNumber(kSettingsKey, "LegendPos", 1);
  // A stored number outside the range falls back to 1: types run from 0 to 26 and legend positions
  // from 0 to 8.
  s.type = type >= 0 && type <= 26 ? type : 1;
  s.legendPosition = legend >= 0 && legend <= 8 ? legend : 1;
  s.seriesInRow = ReadUserSettingNumber(kSettingsKey, "SeriesInRow", 0) == 1;
  return s;
}

void SaveGraphSettings(const GraphSettings& s) {
  WriteUserSettingNumber(kSettingsKey, "Type", s.type);
  WriteUserSettingNumber(kSettingsKey, "LegendPos", s.legendPosition);
  WriteUserSettingNumber(kSettingsKey, "SeriesInRow", s.seriesInRow ? 1 : 0);
}

// Decides how the chosen name is counted: first as the owner, then as a built-in field with a type
// code, and last as a user-defined field. The definition file must be open for the last case.
void PrepareGraphMethod(GraphRequest* request) {
  const char* name = request->fieldName.c_str();
  int32_t code = 0;
  if (CollateCompare(name, GetText(kOwnerFieldText)) == 0) {
    request->method = kGraphOwner;
    request->fieldNumber = 0;
  } else if (FindTypeCodeByName(name, &code) && code != 0) {
    request->method = kGraphEntryField;
    request->fieldNumber = static_cast<uint16_t>(code);
  } else {
    request->method = kGraphFieldValues;
    // The number stays 0 when no definition matches, and CountGraphFieldValues then counts
    // nothing.
    request->fieldNumber = 0;
    DefinitionRecord d;
    uint16_t key[3] = {kFieldDefinition, 0, 0};
    uint32_t length = kDefinitionRecordSize;
    int status = GetRecord(rm::kGetGreaterOrEqual, kDefinitionFile, &d, &length, key, 0, kNoLock, MainFileTable());
    while (status == 0 && d.kind == kFieldDefinition) {
      // Accepts a definition below 60000 with value format 0 that is not for opportunities alone.
      // The first one with a matching name is taken.
      if (d.appliesTo != kOpportunityFieldBit && d.valueFormat == 0 && d.fieldNumber < 60000 &&
          CollateCompare(FieldText(d.name, sizeof d.name).c_str(), name) == 0) {
        request->fieldNumber = d.fieldNumber;
        break;
      }
      length = kDefinitionRecordSize;
      status = GetRecord(rm::kGetNext, kDefinitionFile, &d, &length, key, 0, kNoLock, MainFileTable());
    }
  }
}

void CountGraphValue(GraphRequest* request, const std::string& value) {
  if (value.empty()) return;
  // Only values already in the map are counted. The dialog put the chosen ones there with a count
  // of 0, so others are ignored instead of being added.
  auto it = request->valueCounts.find(value);
  if (it != request->valueCounts.end()) ++it->second;
}

void CountGraphEntry(GraphRequest* request, const std::string& id, uint16_t contact) {
  EntryRecord entry;
  // Entries that cannot be read or that the user may not see are left out of the counts without a
  // message.
  if (ReadReportEntry(id, contact, &entry) != 0 || !MaySeeEntry(entry, request->seeOthers)) return;
  if (request->method == kGraphFieldValues) {
    CountGraphFieldValues(request, id, contact);
    return;
  }
  if (request->method == kGraphEntryField) {
    std::string value;
    // The salutation is taken straight from the record; other built-in fields are looked up by
    // name, and an unknown one counts nothing.
    if (CollateCompare(request->fieldName.c_str(), GetText(kSalutationFieldText)) == 0)
      value = FieldText(entry.salutation, sizeof entry.salutation);
    else if (!EntryFieldByName(entry, request->fieldName, &value))
      return;
    CountGraphValue(request, value);
    return;
  }
  // From here on the owner is counted. A record that is not private counts under the public text,
  // whoever its owner is.
  if (entry.privateFlag == 0) {
    CountGraphValue(request, GetText(kPublicText));
    return;
  }
  char owner[kOwnerFieldSize + 1] = {};
  std::memcpy(owner, entry.owner, kOwnerFieldSize);
  // A leading kGroupKeyLead marks the owner as a group, which is counted by its description
  // because that is the text FillValues offers.
  if (owner[0] == kGroupKeyLead) {
    char description[64] = {};
    if (GetGroupDescription(owner, description) != 0) {
      // A deleted group's records are counted only for those who may see others'.
      if (request->seeOthers) CountGraphValue(request, GetText(kDeletedText));
      return;
    }
    CountGraphValue(request, description);
    return;
  }
  // Any other owner is a user, counted by name.
  CountGraphValue(request, FieldText(owner, kOwnerFieldSize));
}

int CountGraphEntries(GraphRequest* request, const std::vector<ReportEntry>& rows) {
  // A long list takes a while: the count shows, and Cancel graphs what was
  // counted so far.
  BeginBusy(HWND(), [](int code, HWND, int32_t step) {
    if (code == kBusyStep) SetBusyText(4, FormatText(GetText(kAnalysedCountText), static_cast<unsigned long>(step)).c_str());
  }, 1, 1);
  SetBusyText(1, GetText(kAnalysingText));
  SetBusyText(3, GetText(kPartialGraphText));
  int counted = 0;
  for (const ReportEntry& row : rows) {
    // Leaving the loop, rather than the function, makes sure that EndBusy still closes the busy
    // window after Cancel. Entries skipped for lack of access still count as analysed.
    if (StepBusy(HWND())) break;
    CountGraphEntry(request, row.id, row.contact);
    ++counted;
  }
  EndBusy(HWND());
  return counted;
}

void AnalyseGraphList(GraphRequest* request, HWND list) {
  // Files are opened one inside the other and closed in reverse order. If one does not open, the
  // ones already open are closed and the counts stay at 0.
  const std::vector<ReportEntry> rows = ListedReportEntries(list);
  const bool files = OpenReportFile(kEntryFile, 0) == 0;
  if (!files) return;
  if (OpenReportFile(kFieldValueFile, 0) == 0) {
    if (OpenReportFile(kDefinitionFile, 0) == 0) {
      PrepareGraphMethod(request);
      CountGraphEntries(request, rows);
      CloseDataFile(kDefinitionFile, MainFileTable());
    }
    CloseDataFile(kFieldValueFile, MainFileTable());
  }
  CloseDataFile(kEntryFile, MainFileTable());
}

std::vector<GraphRow> GraphRows(const GraphRequest& request) {
  std::vector<GraphRow> rows;
  // Values without entries appear only if the user cleared the box that leaves them out.
  for (const auto& [label, count] : request.valueCounts)
    if (count || request.includeZero) rows.push_back({label, count});
  // Sorts by the collating sequence; labels that compare equal keep the order they had in the map.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const GraphRow& a, const GraphRow& b) { return CollateCompare(a.label.c_str(), b.label.c_str()) < 0; });
  return rows;
}

// The more rows, the smaller the legend type. The answer is in tenths of the chart's font size, as
// Draw uses it, and 0 keeps that font unchanged.
int LegendFontPoints(int rows) {
  if (rows <= 2) return 0;
  if (rows <= 5) return 11;
  if (rows == 6) return 10;
  if (rows <= 8) return 9;
  if (rows <= 49) return 8;
  return 7;
}

ChartKind ChartKindOfType(int type) {
  // Stored types have a wider range than the four kinds drawn here. Any type not listed, such as 1
  // or 26, is drawn as bars.
  switch (type) {
    case 2: case 3: case 8: case 9: return kChartLines;
    case 4: case 5: return kChartArea;
    case 14: case 15: return kChartPie;
    default: return kChartBars;
  }
}

// Draw fills its whole area with white, so Qt need not erase the background before painting.
GraphChart::GraphChart(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

void GraphChart::SetData(std::vector<GraphRow> rows, std::string title, std::string columnLabel) {
  rows_ = std::move(rows);
  title_ = std::move(title);
  columnLabel_ = std::move(columnLabel);
  update();
}

void GraphChart::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  Draw(painter, rect());
}

// Paints the title, the chart and its legend into any area. The window and the printer share it,
// which is why text and margins are derived from the height of the area and not from fixed pixels.
void GraphChart::Draw(QPainter& painter, const QRect& area) const {
  painter.save();
  painter.fillRect(area, Qt::white);
  painter.setRenderHint(QPainter::Antialiasing);
  QFont font = painter.font();
  // One unit is a fortieth of the height but at least 8 pixels. A height of 1000 gives 25, with a
  // title font of 37.
  const int unit = std::max(8, area.height() / 40);
  font.setPixelSize(unit);
  QFont titleFont = font;
  titleFont.setPixelSize(unit * 3 / 2);
  titleFont.setBold(true);
  painter.setFont(titleFont);
  const QRect titleBox(area.left(), area.top() + unit / 2, area.width(), unit * 2);
  painter.setPen(Qt::black);
  painter.drawText(titleBox, Qt::AlignCenter, Ansi(title_));
  // The margins leave 3 units at the left for the axis numbers, 4 at the top for the title and 4
  // at the bottom for the labels.
  QRect plot = area.adjusted(unit * 3, unit * 4, -unit * 2, -unit * 4);

  // The legend takes a strip at its side; position 8 (and 0 when at the top of a
  // crowded chart) shows it as the component would: here 8 is none.
  QFont legendFont = font;
  // With a unit of 20, a legend of 8 rows gets 9 tenths of it, 18 pixels; it does not go below 6.
  if (const int points = LegendFontPoints(static_cast<int>(rows_.size())))
    legendFont.setPixelSize(std::max(6, unit * points / 10));
  const int legendWidth = area.width() / 5;
  const int legendHeight = unit * 2;
  QRect legend;
  // Each case cuts the legend's strip out of the plot, so the chart drawn later cannot run under
  // it. Positions not listed, 1 among them, place it at the right.
  switch (settings_.legendPosition) {
    case 8: break;
    case 0: case 4: case 5:
      legend = QRect(plot.left(), plot.top(), plot.width(), legendHeight);
      plot.setTop(plot.top() + legendHeight + unit);
      break;
    case 2: case 6: case 7:
      legend = QRect(plot.left(), plot.bottom() - legendHeight, plot.width(), legendHeight);
      plot.setBottom(plot.bottom() - legendHeight - unit * 2);
      break;
    case 3:
      legend = QRect(plot.left(), plot.top(), legendWidth, plot.height());
      plot.setLeft(plot.left() + legendWidth + unit);
      break;
    default:
      legend = QRect(plot.right() - legendWidth, plot.top(), legendWidth, plot.height());
      plot.setRight(plot.right() - legendWidth - unit);
      break;
  }
  const int n = static_cast<int>(rows_.size());
  // Hues are spread evenly round the colour circle: four rows get 0, 90, 180 and 270. The legend
  // uses the same function, so its boxes match the chart.
  auto colour = [n](int i) { return QColor::fromHsv((i * 360) / std::max(1, n), 160, 220); };
  // Starting at 1 keeps yOf from dividing by zero when all counts are 0.
  uint32_t top = 1;
  for (const GraphRow& r : rows_) top = std::max(top, r.count);
  painter.setFont(font);
  const ChartKind kind = ChartKindOfType(settings_.type);
  if (n && kind == kChartPie) {
    uint32_t total = 0;
    for (const GraphRow& r : rows_) total += r.count;
    const int side = std::min(plot.width(), plot.height());
    const QRect pie(plot.center().x() - side / 2, plot.center().y() - side / 2, side, side);
    // Qt measures pie angles in sixteenths of a degree, counter-clockwise from three o'clock. 90 *
    // 16 is therefore the top, and the negative spans run clockwise.
    int start = 90 * 16;
    for (int i = 0; i < n; ++i) {
      // A full circle is 5760 sixteenths, so 1 entry of 4 gets 1440, a quarter. A total of 0 gives
      // empty slices instead of a division by zero.
      const int span = total ? static_cast<int>(std::lround(5760.0 * rows_[i].count / total)) : 0;
      painter.setBrush(colour(i));
      painter.drawPie(pie, start, -span);
      start -= span;
    }
  } else if (n) {
    painter.setPen(Qt::black);
    painter.drawLine(plot.bottomLeft(), plot.bottomRight());
    painter.drawLine(plot.bottomLeft(), plot.topLeft());
    painter.drawText(QRect(area.left(), plot.top() - unit * 2, unit * 10, unit * 2), Qt::AlignLeft, Ansi(columnLabel_));
    painter.drawText(QRect(area.left(), plot.top() - unit / 2, unit * 3 - 2, unit), Qt::AlignRight | Qt::AlignVCenter,
                     QString::number(top));
    painter.drawText(QRect(area.left(), plot.bottom() - unit / 2, unit * 3 - 2, unit),
                     Qt::AlignRight | Qt::AlignVCenter, "0");
    // The step is kept as a fraction and multiplied for each row, so rounding does not add up
    // across the chart.
    const double step = static_cast<double>(plot.width()) / n;
    // The largest count reaches the top of the plot. With a height of 300 and a top of 4, a count
    // of 1 lies 75 pixels above the bottom.
    auto yOf = [&](uint32_t count) { return plot.bottom() - static_cast<int>(plot.height() * double(count) / top); };
    QPainterPath path;
    for (int i = 0; i < n; ++i) {
      const int x = plot.left() + static_cast<int>(step * i);
      const int centre = x + static_cast<int>(step / 2);
      const int y = yOf(rows_[i].count);
      if (kind == kChartBars) {
        painter.setBrush(colour(i));
        // A bar takes the middle two thirds of its step: with a step of 60 it runs from 10 to 50.
        painter.drawRect(QRect(QPoint(x + static_cast<int>(step / 6), y), QPoint(x + static_cast<int>(step * 5 / 6), plot.bottom())));
      } else {
        // Lines and areas only collect their points here, at the centre of each step, and are
        // drawn after the loop.
        if (i == 0) path.moveTo(centre, y);
        else path.lineTo(centre, y);
      }
      painter.drawText(QRect(x, plot.bottom() + 2, static_cast<int>(step), unit * 2), Qt::AlignHCenter | Qt::AlignTop,
                       Ansi(rows_[i].label));
    }
    if (kind != kChartBars) {
      if (kind == kChartArea) {
        // The area is closed on a copy, down to the baseline at the last and first centres, so the
        // outline drawn afterwards follows the values alone.
        QPainterPath filled = path;
        filled.lineTo(plot.left() + static_cast<int>(step * (n - 0.5)), plot.bottom());
        filled.lineTo(plot.left() + static_cast<int>(step / 2), plot.bottom());
        filled.closeSubpath();
        painter.fillPath(filled, colour(0));
      }
      painter.setBrush(Qt::NoBrush);
      painter.setPen(QPen(colour(0).darker(), 2));
      painter.drawPath(path);
    }
  }
  if (!legend.isNull() && n) {
    painter.setFont(legendFont);
    painter.setPen(Qt::black);
    // A strip wider than it is high lists its rows from left to right; otherwise they go one below
    // the other.
    const bool across = legend.width() > legend.height();
    const int box = QFontMetrics(legendFont).height();
    int x = legend.left(), y = legend.top();
    for (int i = 0; i < n; ++i) {
      painter.setBrush(colour(i));
      painter.drawRect(x, y, box - 2, box - 2);
      const QString text = Ansi(rows_[i].label) + " (" + QString::number(rows_[i].count) + ")";
      painter.drawText(x + box + 2, y + box - 3, text);
      if (across) x += box + 6 + QFontMetrics(legendFont).horizontalAdvance(text);
      else y += box + 2;
    }
  }
  painter.restore();
}

void GraphChart::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  QMenu* types = menu.addMenu(Ansi(GetText(kChartTypeText)));
  // One type stands for each kind, in the order of the texts from kFirstKindText on, so both
  // sequences must stay in step.
  const int kindTypes[] = {1, 2, 4, 14};
  for (int i = 0; i < 4; ++i) {
    QAction* a = types->addAction(Ansi(GetText(kFirstKindText + i)));
    a->setCheckable(true);
    // The tick compares kinds, not types: a stored type 3 ticks the line entry although choosing
    // that entry stores 2.
    a->setChecked(ChartKindOfType(settings_.type) == ChartKindOfType(kindTypes[i]));
    // The type is captured by value, because the action runs from menu.exec, after this loop has
    // ended.
    connect(a, &QAction::triggered, this, [this, type = kindTypes[i]] {
      settings_.type = type;
      SaveGraphSettings(settings_);
      update();
    });
  }
  QMenu* legends = menu.addMenu(Ansi(GetText(kLegendText)));
  const std::pair<int, int> positions[] = {{kFirstLegendText, 0}, {kFirstLegendText + 1, 1}, {kFirstLegendText + 2, 2},
                                           {kFirstLegendText + 3, 3}, {kNoLegendText, 8}};
  for (const auto& [text, position] : positions) {
    QAction* a = legends->addAction(Ansi(GetText(text)));
    a->setCheckable(true);
    // Here the stored number itself is compared, so positions 4 to 7, which the menu does not
    // offer, leave every entry unticked.
    a->setChecked(settings_.legendPosition == position);
    connect(a, &QAction::triggered, this, [this, position = position] {
      settings_.legendPosition = position;
      SaveGraphSettings(settings_);
      update();
    });
  }
  menu.exec(event->globalPos());
}

// ---- The dialogs ------------------------------------------------------------------------

namespace {

struct FieldChoice {
  std::string name;
  uint16_t number;
  int method = 0;  // the Opportunities window's fields: their method
};

// The seam is a static inside a function, created at first use, so it can be registered whatever
// the order in which files are initialised.
OpportunityGraphSeam& OpportunitySeam() {
  static OpportunityGraphSeam seam;
  return seam;
}

// State of the field dialog. request points to a local variable of the function that opened the
// dialog, so it may be used only while that modal dialog runs. A row's index in each list box is
// also its index in fields or values.
struct FieldScreen {
  PVSCREEN screen = 0;
  GraphRequest* request = nullptr;
  std::vector<FieldChoice> fields;
  std::vector<std::string> values;
} fieldScreen;

// Rebuilds the value list for the selected field. The texts must be the ones the counting produces
// later, since the counts are looked up by them.
void FillValues(HWND window) {
  SendDlgItemMessage(window, kValueList, LB_RESETCONTENT);
  fieldScreen.values.clear();
  const LRESULT selected = SendDlgItemMessage(window, kFieldList, LB_GETCURSEL);
  // Nothing can be selected in bulk until a field is chosen.
  EnableWindow(GetDlgItem(window, kSelectAll), selected >= 0);
  if (selected < 0) return;
  const FieldChoice& field = fieldScreen.fields[static_cast<size_t>(selected)];
  // Only the methods from status to reason get their values from the seam. An opportunity
  // objective or user-defined field has a definition number and takes the last branch.
  if (field.method >= kGraphOpportunityStatus && field.method <= kGraphOpportunityReason) {
    if (OpportunitySeam().values) fieldScreen.values = OpportunitySeam().values(field.method);
  } else if (CollateCompare(field.name.c_str(), GetText(kOwnerFieldText)) == 0) {
    fieldScreen.values.push_back(GetText(kPublicText));
    if (OpenReportFile(kUsersFile, 1) == 0) {
      UserFileRecord record;
      UserFileHead key{};
      uint32_t length = kUserFileRecordSize;
      for (int status = GetRecord(rm::kGetFirst, kUsersFile, &record, &length, &key, 0, kNoLock, MainFileTable());
           status == 0; length = kUserFileRecordSize,
               status = GetRecord(rm::kGetNext, kUsersFile, &record, &length, &key, 0, kNoLock, MainFileTable())) {
        // Users are offered by name and groups by description, just as CountGraphEntry counts
        // owners.
        if (record.head.kind == kUserRecordKind) fieldScreen.values.push_back(FieldText(record.head.name, kUserNameSize));
        else if (record.head.kind == kGroupRecordKind)
          fieldScreen.values.push_back(FieldText(record.group.description, sizeof record.group.description));
      }
      CloseDataFile(kUsersFile, MainFileTable());
    }
  } else {
    DefinitionRecord d;
    // Sub-number 0 starts the read at the field's first table value; the loop ends at the first
    // record of another kind or field.
    uint16_t key[3] = {kTableValueDefinition, field.number, 0};
    uint32_t length = kDefinitionRecordSize;
    int status = GetRecord(rm::kGetGreaterOrEqual, kDefinitionFile, &d, &length, key, 0, kNoLock, MainFileTable());
    while (status == 0 && d.kind == kTableValueDefinition && d.fieldNumber == field.number) {
      fieldScreen.values.push_back(FieldText(d.name, sizeof d.name));
      length = kDefinitionRecordSize;
      status = GetRecord(rm::kGetNext, kDefinitionFile, &d, &length, key, 0, kNoLock, MainFileTable());
    }
  }
  for (const std::string& v : fieldScreen.values)
    SendDlgItemMessage(window, kValueList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(v.c_str()));
}

std::vector<std::string> ChosenValues(HWND window) {
  std::vector<std::string> chosen;
  for (size_t i = 0; i < fieldScreen.values.size(); ++i)
    if (SendDlgItemMessage(window, kValueList, LB_GETSEL, i) > 0 && !fieldScreen.values[i].empty())
      chosen.push_back(fieldScreen.values[i]);
  return chosen;
}

void ShowChosen(HWND window) {
  std::string text;
  for (const std::string& v : ChosenValues(window)) text += (text.empty() ? "" : "\r\n") + v;
  SetDlgItemText(window, kChosenText, text);
}

LRESULT FieldScreenProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    CenterWindowOnScreen(window);
    for (const FieldChoice& f : fieldScreen.fields)
      SendDlgItemMessage(window, kFieldList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.name.c_str()));
    if (!fieldScreen.fields.empty()) SendDlgItemMessage(window, kFieldList, LB_SETCURSEL, 0);
    CheckDlgButton(window, kLeaveOutZeroBox, 1);
    // Setting the selection by message sends no LBN_SELCHANGE, so the values are filled by hand
    // here. For the same reason the select-all branch calls ShowChosen itself.
    FillValues(window);
  } else if (message == WM_COMMAND) {
    const int id = LOWORD(wParam);
    if (id == kFieldList && HIWORD(wParam) == LBN_SELCHANGE) {
      FillValues(window);
      ShowChosen(window);
    } else if (id == kValueList && HIWORD(wParam) == LBN_SELCHANGE) {
      ShowChosen(window);
    } else if (id == kSelectAll && HIWORD(wParam) == BN_CLICKED) {
      for (size_t i = 0; i < fieldScreen.values.size(); ++i) SendDlgItemMessage(window, kValueList, LB_SETSEL, 1, i);
      ShowChosen(window);
    } else if (id == IDOK && HIWORD(wParam) == BN_CLICKED) {
      const LRESULT selected = SendDlgItemMessage(window, kFieldList, LB_GETCURSEL);
      const auto values = ChosenValues(window);
      // Without a field or a value the dialog stays open after the message and the request is left
      // as it was.
      if (selected < 0 || values.empty()) {
        ShowInfoMessage(kNoValueMessage);
        return 0;
      }
      GraphRequest& r = *fieldScreen.request;
      r.fieldName = fieldScreen.fields[static_cast<size_t>(selected)].name;
      r.fieldNumber = fieldScreen.fields[static_cast<size_t>(selected)].number;
      // Entry fields carry method 0; theirs is worked out later by PrepareGraphMethod. Opportunity
      // fields bring their own.
      if (const int method = fieldScreen.fields[static_cast<size_t>(selected)].method) r.method = method;
      r.valueCounts.clear();
      // The zero counts fix which values are counted, so they must be in place before the analysis
      // starts.
      for (const std::string& v : values) r.valueCounts[v] = 0;
      r.includeZero = !IsDlgButtonChecked(window, kLeaveOutZeroBox);
      PvEndScreen(fieldScreen.screen, IDOK);
      return 0;
    }
  }
  return PvDefDialogProc(window, message, wParam, lParam);
}

namespace {

// Each field definition the current user may see, in number order.
template <class Visit>
void ForEachVisibleFieldDefinition(Visit visit) {
  // The definition file must be open. visit gets the buffer that the next read overwrites, so it
  // has to copy what it wants to keep.
  const bool others = SeesOthersPrivateRecords();
  DefinitionRecord d;
  uint16_t key[3] = {kFieldDefinition, 0, 0};
  uint32_t length = kDefinitionRecordSize;
  int status = GetRecord(rm::kGetGreaterOrEqual, kDefinitionFile, &d, &length, key, 0, kNoLock, MainFileTable());
  while (status == 0 && d.kind == kFieldDefinition) {
    char owner[kOwnerFieldSize + 1] = {};
    std::memcpy(owner, d.owner, kOwnerFieldSize);
    if (CanAccessOwner(kCurrentGroupTable, CurrentUserId, d.privateFlag, owner,
                       others ? kRightSeesOthersPrivate : 0, SecurityOn) == 1)
      visit(d);
    length = kDefinitionRecordSize;
    status = GetRecord(rm::kGetNext, kDefinitionFile, &d, &length, key, 0, kNoLock, MainFileTable());
  }
}

}  // namespace

std::vector<FieldChoice> GraphFields() {
  std::vector<FieldChoice> fields;
  const bool userFields = HasWindowRight(kCategoriesRightsWord) && HasWindowRight(kDefinitionsRightsWord);
  const bool master = std::strncmp(CurrentUserId, MasterUserName, kUserNameSize) == 0;
  ForEachVisibleFieldDefinition([&](const DefinitionRecord& d) {
    const uint16_t number = d.fieldNumber;
    if (number < 60000) {
      // Numbers from 59900 to 59999 are offered to the master user alone. Lower ones need both
      // window rights, value format 0 and a definition that does not apply to opportunities.
      const bool offered = number >= 59900 ? master
                                           : userFields && d.valueFormat == 0 && !(d.appliesTo & kOpportunityFieldBit);
      if (offered) fields.push_back({FieldText(d.name, sizeof d.name), number});
    } else {
      char name[256] = {};
      // From 60000 on the name comes from the type code, not from the definition; a number without
      // a name is not offered.
      if (GetTypeCodeName(number, name)) fields.push_back({name, number});
    }
  });
  // The owner has no definition of its own, so it is added last, with number 0.
  fields.push_back({GetText(kOwnerFieldText), 0});
  return fields;
}

struct GraphScreen {
  PVSCREEN screen = 0;
  GraphChart* chart = nullptr;
} graphScreen;

// Keeps the chart filling the window as it grows, the hints at their distance
// from the centre and the bottom, and the buttons at theirs from the bottom right
// corner; the window is never made smaller than its first size.
class GraphWindowLayout : public QObject {
 public:
  // Measures the first layout, so the chart must already be in its place and the window at its
  // first size. As a child of the window, the object is deleted with it.
  GraphWindowLayout(QWidget* window, QWidget* chart) : QObject(window), window_(window), chart_(chart) {
    const QSize client = window->size();
    margin_ = chart->x();
    // QRect's bottom is the last row inside, hence the - 1. In a window 400 high, a chart from 10
    // with height 340 ends at 349 and leaves a margin of 50.
    bottomMargin_ = client.height() - chart->geometry().bottom() - 1;
    for (int id : {kHintText, kRotateHintText}) {
      if (QWidget* hint = GetDlgItem(HWND(window), id).widget())
        hints_.push_back({hint, hint->x() - client.width() / 2, client.height() - hint->y()});
    }
    for (int id : {kPrintButton, static_cast<int>(IDOK)}) {
      if (QWidget* button = GetDlgItem(HWND(window), id).widget())
        buttons_.push_back({button, client.width() - button->x(), client.height() - button->y()});
    }
    window->setMinimumSize(client);
    window->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && event->type() == QEvent::Resize) Place(window_->size());
    // Answering false lets the window handle the resize event as well.
    return false;
  }

 private:
  struct Kept {
    QWidget* widget;
    int dx;
    int dy;
  };
  void Place(QSize client) {
    // The left margin serves at the top too. Width and height are kept at 1 or more.
    chart_->setGeometry(margin_, margin_, std::max(1, client.width() - 2 * margin_),
                        std::max(1, client.height() - bottomMargin_ - margin_));
    for (const Kept& hint : hints_) hint.widget->move(client.width() / 2 + hint.dx, client.height() - hint.dy);
    for (const Kept& button : buttons_) button.widget->move(client.width() - button.dx, client.height() - button.dy);
    window_->update();
  }

  QWidget* window_;
  QWidget* chart_;
  int margin_ = 0;
  int bottomMargin_ = 0;
  std::vector<Kept> hints_;
  std::vector<Kept> buttons_;
};

LRESULT GraphScreenProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && LOWORD(wParam) == kPrintButton && HIWORD(wParam) == BN_CLICKED && graphScreen.chart) {
    QPrinter printer;
    QPrintDialog dialog(&printer, window.widget());
    if (dialog.exec() == QDialog::Accepted) {
      QPainter painter(&printer);
      // The whole page is the drawing area, and Draw scales its text and margins to it. The graph
      // window stays open after printing.
      graphScreen.chart->Draw(painter, painter.viewport());
    }
    return 0;
  }
  return PvDefDialogProc(window, message, wParam, lParam);
}

}  // namespace

void OpenGraphDialog(HWND owner, HWND list) {
  // The definition file stays open while the dialog runs, because FillValues reads table values
  // from it each time another field is selected.
  if (OpenReportFile(kDefinitionFile, 0) != 0) return;
  GraphRequest request;
  request.seeOthers = SeesOthersPrivateRecords();
  fieldScreen = FieldScreen{};
  fieldScreen.request = &request;
  fieldScreen.fields = GraphFields();
  fieldScreen.screen = PvLoadScreen(nullptr, kFieldScreen, owner, &FieldScreenProc);
  INT_PTR chosen = fieldScreen.screen ? PvRunModal(fieldScreen.screen) : -1;
  fieldScreen.screen = 0;
  // Closed before the analysis, which opens the files it needs by itself.
  CloseDataFile(kDefinitionFile, MainFileTable());
  if (chosen == -1) ReportDialogCreateFailure();
  if (chosen != IDOK) return;
  AnalyseGraphList(&request, list);
  RunGraphWindow(owner, request);
}

namespace {

// The objective (field 60200) under its own name, then the user-defined Table
// fields of opportunities when the user may see user-defined fields; each
// visible to the user.
std::vector<FieldChoice> OpportunityFieldChoices() {
  std::vector<FieldChoice> fields;
  const bool userFields = HasWindowRight(kCategoriesRightsWord) && HasWindowRight(kDefinitionsRightsWord);
  // Definitions arrive in number order, which would put field 60200 after the user-defined ones.
  // Those are held back here and appended, so the objective comes first.
  std::vector<FieldChoice> userRows;
  ForEachVisibleFieldDefinition([&](const DefinitionRecord& d) {
    const uint16_t number = d.fieldNumber;
    if (number == kObjectiveFieldNumber)
      fields.push_back({FieldText(d.name, sizeof d.name), number, kGraphOpportunityObjective});
    else if (userFields && number < 60000 && d.valueFormat == 0 && (d.appliesTo & kOpportunityFieldBit))
      userRows.push_back({FieldText(d.name, sizeof d.name), number, kGraphOpportunityFieldValues});
  });
  fields.insert(fields.end(), userRows.begin(), userRows.end());
  return fields;
}

}  // namespace

void SetOpportunityGraphSeam(OpportunityGraphSeam seam) { OpportunitySeam() = std::move(seam); }
const OpportunityGraphSeam& GetOpportunityGraphSeam() { return OpportunitySeam(); }
// Both halves are needed: values fills the dialog's list and count does the analysis.
bool HasOpportunityGraphSeam() { return OpportunitySeam().values && OpportunitySeam().count; }

void OpenOpportunityGraphDialog(HWND owner, HWND list) {
  if (!HasOpportunityGraphSeam()) return;
  GraphRequest request;
  request.seeOthers = SeesOthersPrivateRecords();
  fieldScreen = FieldScreen{};
  fieldScreen.request = &request;
  fieldScreen.fields = OpportunityFieldChoices();
  constexpr std::pair<int, const char*> kFields[] = {
      {3789, "Status"}, {3787, "Rating"}, {3797, "Strategy"}, {3796, "Sales Team"}, {3786, "Leader"}, {6106, "Reason"}};
  // Methods are handed out by counting up from kGraphOpportunityStatus, so the order of kFields
  // must match the order of the method constants.
  int method = kGraphOpportunityStatus;
  for (const auto& [text, fallback] : kFields) {
    const char* name = GetText(text);
    fieldScreen.fields.push_back({name && *name ? name : fallback, 0, method++});
  }
  fieldScreen.screen = PvLoadScreen(nullptr, kFieldScreen, owner, &FieldScreenProc);
  INT_PTR chosen = fieldScreen.screen ? PvRunModal(fieldScreen.screen) : -1;
  fieldScreen.screen = 0;
  if (chosen == -1) ReportDialogCreateFailure();
  if (chosen != IDOK) return;
  // The seam counts the list into the request, which already holds the chosen values;
  // AnalyseGraphList is not used for opportunities.
  OpportunitySeam().count(list, &request);
  RunGraphWindow(owner, request);
}

void RunGraphWindow(HWND owner, const GraphRequest& request) {
  graphScreen = GraphScreen{};
  graphScreen.screen = PvLoadScreen(nullptr, kGraphScreen, owner, &GraphScreenProc);
  if (!graphScreen.screen) {
    ReportDialogCreateFailure();
    return;
  }
  const HWND window = PvGetScreenWindow(graphScreen.screen);
  const HWND placeholder = GetDlgItem(window, kChartControl);
  auto* chart = new GraphChart(window.widget());
  // The placeholder control only marks where the chart belongs; the chart takes its geometry and
  // the control is hidden.
  if (placeholder.widget()) {
    chart->setGeometry(placeholder.widget()->geometry());
    placeholder.widget()->hide();
  }
  const std::string caption = FormatText(GetText(kCaptionText), request.fieldName.c_str());
  chart->SetSettings(LoadGraphSettings());
  chart->SetData(GraphRows(request), caption, GetText(kColumnText));
  graphScreen.chart = chart;
  PvSetScreenTitle(graphScreen.screen, caption);
  if (QWidget* shown = window.widget()) {
    // Created after the chart has its place and before the window grows, because it records the
    // first distances and takes the current size as the minimum.
    new GraphWindowLayout(shown, chart);
    // The chart is read best at the full size of the screen. Without a window
    // manager to honour the maximised state the window takes the screen itself.
    if (QScreen* screen = shown->screen()) shown->setGeometry(screen->availableGeometry());
    shown->setWindowState(shown->windowState() | Qt::WindowMaximized);
  }
  // The chart goes with the window; it saves its settings as they change.
  PvRunModal(graphScreen.screen);
  // Drops the pointer to the chart, so the window procedure cannot print from a chart that is
  // gone.
  graphScreen = GraphScreen{};
}
