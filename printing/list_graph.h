#pragma once
// The graph of the current list: the user picks one field and the values of it
// that interest them; the listed entries (the marked ones when any are marked)
// are counted per value, compared exactly, and a chart shows one bar, point or
// slice per value. Chart type, legend position and series orientation are kept
// per user under "Graph". The chart is drawn here with QPainter.

#include "platform/ui/window_handle.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class QPainter;

struct GraphSettings {
  int type = 1;            // 0 to 26
  int legendPosition = 1;  // 0 to 8
  bool seriesInRow = false;
};
// Values out of range read as the defaults.
GraphSettings LoadGraphSettings();
void SaveGraphSettings(const GraphSettings& settings);

enum GraphMethod {
  kGraphOwner = 1,       // the entry's owner
  kGraphEntryField = 2,  // a field of the entry record
  kGraphFieldValues = 3, // the entry's table values of a user-defined field
  // The Opportunities window's fields:
  kGraphOpportunityStatus = 4,
  kGraphOpportunityRange = 5,
  kGraphOpportunityStrategy = 6,
  kGraphOpportunityTeam = 7,
  kGraphOpportunityLeader = 8,
  kGraphOpportunityReason = 9,
  kGraphOpportunityObjective = 10,    // the objective, by the table values of field 60200
  kGraphOpportunityFieldValues = 11,  // the opportunity's own table values of a user-defined field
};

struct GraphRequest {
  std::string fieldName;
  uint16_t fieldNumber = 0;
  std::map<std::string, uint32_t> valueCounts;  // keys compare exactly: case matters
  bool includeZero = false;
  int method = kGraphFieldValues;
  bool seeOthers = false;
};

// Chooses the method by the field name (and, for a user-defined field, finds its
// number). The definitions file must be open.
void PrepareGraphMethod(GraphRequest* request);
// Adds 1 to the value's count when it is one of the chosen values.
void CountGraphValue(GraphRequest* request, const std::string& value);
// Adds the table values of the request's field stored under (id, contact) by
// their names: an entry's, or an opportunity's own. Files 2 and 10 must be open.
void CountGraphFieldValues(GraphRequest* request, const std::string& id, uint16_t contact);
// Counts one listed entry. The entry and field value files must be open.
void CountGraphEntry(GraphRequest* request, const std::string& id, uint16_t contact);
// Counts the rows under the busy window, which shows how many were counted; its
// Cancel stops the count where it is. The rows counted.
struct ReportEntry;
int CountGraphEntries(GraphRequest* request, const std::vector<ReportEntry>& rows);
// Counts the rows of a list window: the marked ones, or all when none is marked.
void AnalyseGraphList(GraphRequest* request, HWND list);

struct GraphRow {
  std::string label;
  uint32_t count;
};
// By value name; values counted 0 left out unless the request includes them.
std::vector<GraphRow> GraphRows(const GraphRequest& request);
// The legend's point size for n rows (0: the chart's own).
int LegendFontPoints(int rows);

// What a chart type draws.
enum ChartKind { kChartBars, kChartLines, kChartArea, kChartPie };
ChartKind ChartKindOfType(int type);

class GraphChart : public QWidget {
 public:
  explicit GraphChart(QWidget* parent = nullptr);
  void SetData(std::vector<GraphRow> rows, std::string title, std::string columnLabel);
  void SetSettings(const GraphSettings& settings) { settings_ = settings; update(); }
  const GraphSettings& Settings() const { return settings_; }
  // Draws the chart into `area` of any painter (screen, printer, image).
  void Draw(QPainter& painter, const QRect& area) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  std::vector<GraphRow> rows_;
  std::string title_;
  std::string columnLabel_;
  GraphSettings settings_;
};

// The graph window of a counted request, modal over owner: maximised, its chart
// growing and shrinking with it.
void RunGraphWindow(HWND owner, const GraphRequest& request);
// The whole command: the field and values dialog, then the graph window.
void OpenGraphDialog(HWND owner, HWND list);

// ---- The Opportunities window's graph ------------------------------------------------
// What the graph asks of the opportunities (filled by opportunities/records through
// the shell): the values offered for a method (4 to 9; those of 10 and 11 are the
// field's table values), and the count of the
// listed opportunities (the marked ones when any are marked) into the request.
struct OpportunityGraphSeam {
  std::function<std::vector<std::string>(int method)> values;
  std::function<void(HWND list, GraphRequest* request)> count;
};
void SetOpportunityGraphSeam(OpportunityGraphSeam seam);
bool HasOpportunityGraphSeam();
const OpportunityGraphSeam& GetOpportunityGraphSeam();
// The command over the Opportunities list: its fields and values, then the graph.
void OpenOpportunityGraphDialog(HWND owner, HWND list);
