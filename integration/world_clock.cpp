/*
 * Shows the local time and the times of the user's zones in a dialog control that repaints itself
 * every second. The control takes its zones from the setting once, when it is made, and works out
 * the times anew at each paint. The dialog's procedure puts an event filter on the widgets so that
 * only Close takes mouse clicks.
 */
#include "integration/world_clock.h"

#include <algorithm>

#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QTimeZone>
#include <QTimer>
#include <QWidget>

#include "core/error_report.h"
#include "core/registry_access.h"
#include "platform/ui/dialog_builder.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/window_messages.h"

namespace {

constexpr const char* kZonesKey = "World Clock";
constexpr const char* kZonesValue = "Zones";
constexpr const char* kDefaultZones = "America/New_York;Europe/London;Europe/Paris;Asia/Tokyo;Australia/Sydney";
constexpr int kWorldClockScreen = 470;
constexpr int kCloseButton = 2;
// Characters of a line that name the place.
constexpr int kPlaceWidth = 20;

// "America/Sao_Paulo" is shown as "Sao Paulo".
QString PlaceName(const QString& zone) {
  // The last part only: "America/Argentina/Buenos_Aires" gives "Buenos Aires", and a name without
  // "/" stays whole.
  QString place = zone.section('/', -1);
  place.replace('_', ' ');
  return place;
}

// Expects a zone the system knows, as WorldClockZones returns them.
QString ZoneTime(const QString& zone, const QDateTime& moment) {
  return moment.toTimeZone(QTimeZone(zone.toLatin1())).toString("HH:mm  ddd");
}

class WorldClockWidget : public QWidget {
 public:
  explicit WorldClockWidget(QWidget* parent) : QWidget(parent), zones_(WorldClockZones()) {
    // A child of the widget, so it stops and goes with it.
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    timer->start(1000);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), palette().base());
    // One moment serves all rows, so they cannot disagree when a minute turns during the paint.
    const QDateTime now = QDateTime::currentDateTime();
    const int line = fontMetrics().height() + 6;
    // The line pads the place to a width of characters, which a proportional
    // font does not keep: the times are drawn in a column of their own.
    const QString local = tr("Local time");
    int timeColumn = fontMetrics().horizontalAdvance(local);
    for (const QString& zone : zones_)
      timeColumn = std::max(timeColumn, fontMetrics().horizontalAdvance(PlaceName(zone)));
    // The left margin of 10 plus a gap of three characters: a widest name of 80 and an average
    // width of 6 put the times at 108.
    timeColumn += 10 + 3 * fontMetrics().averageCharWidth();
    // drawText takes the baseline, so the first row starts one line down. With a line of 20 the
    // baselines are 20, 44, 64.
    int y = line;
    painter.drawText(10, y, local);
    painter.drawText(timeColumn, y, now.toString("HH:mm:ss  ddd"));
    y += line + 4;
    for (const QString& zone : zones_) {
      painter.drawText(10, y, PlaceName(zone));
      painter.drawText(timeColumn, y, ZoneTime(zone, now));
      y += line;
    }
  }

 private:
  QStringList zones_;
};

// Drops the clicks of every child but Close.
class ClickFilter : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    const auto type = event->type();
    // True ends the event here; keys and all other events pass.
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
           type == QEvent::MouseButtonDblClick;
  }
};

LRESULT WorldClockProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    if (QWidget* dialog = window.widget()) {
      auto* filter = new ClickFilter(dialog);
      // The dialog itself is filtered too, for clicks beside its controls.
      dialog->installEventFilter(filter);
      QWidget* close = GetDlgItem(window, kCloseButton).widget();
      for (QWidget* child : dialog->findChildren<QWidget*>())
        if (child != close) child->installEventFilter(filter);
    }
  }
  return PvDefDialogProc(window, message, wParam, lParam);
}

}  // namespace

// The default zones stand in only for an empty setting. One with nothing but unknown names gives
// an empty list, and the clock then shows local time alone.
QStringList WorldClockZones() {
  char text[1024] = {};
  ReadRegistryString(kUserScope, kZonesKey, kZonesValue, "", text, sizeof text - 1);
  QStringList zones;
  for (const QString& name : QString::fromLatin1(text[0] ? text : kDefaultZones).split(';', Qt::SkipEmptyParts)) {
    const QString zone = name.trimmed();
    if (QTimeZone::isTimeZoneIdAvailable(zone.toLatin1())) zones << zone;
  }
  return zones;
}

// "Europe/Paris" gives "Paris" and 15 blanks before the time. A place longer than 20 characters is
// not cut.
QString WorldClockLine(const QString& zone, const QDateTime& moment) {
  return PlaceName(zone).leftJustified(kPlaceWidth, ' ') + ZoneTime(zone, moment);
}

void RegisterWorldClockControl() {
  RegisterControlClass("CrvWorldClock", [](QWidget* parent, const DialogControl&) { return new WorldClockWidget(parent); });
}

int RunWorldClockDialog(HWND parent) {
  // The class must be known before the screen that uses it is loaded.
  RegisterWorldClockControl();
  PVSCREEN screen = PvLoadScreen(nullptr, kWorldClockScreen, parent, &WorldClockProc);
  if (!screen) {
    ReportDialogCreateFailure();
    return 0;
  }
  PvRunModal(screen);
  return 0;
}
