#include "integration/macro_recorder.h"

#include <QApplication>
#include <QDataStream>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace {

constexpr char kMagic[4] = {'C', 'R', 'V', 'M'};
constexpr quint16 kFormatVersion = 1;
constexpr int kHeaderSize = 4 + 2 + 4;
// Bounds a damaged recording cannot pass.
constexpr int kLongestText = 64;
constexpr int kLongestPath = 4096;
constexpr quint32 kLongestPause = 10 * 60 * 1000;

enum StepKind : quint8 { kKeyPress = 1, kKeyRelease = 2, kMousePress = 3, kMouseRelease = 4, kMouseDoubleClick = 5 };

// The X11 key symbol of the Break key.
constexpr quint32 kBreakKeySym = 0xFF6B;

bool IsMouseStep(quint8 kind) { return kind == kMousePress || kind == kMouseRelease || kind == kMouseDoubleClick; }

// The menu bar and its menus: the clicks that stop a recording end in them.
bool IsMenu(const QObject* widget) { return qobject_cast<const QMenuBar*>(widget) || qobject_cast<const QMenu*>(widget); }

bool IsPasswordField(const QObject* object) {
  const auto* edit = qobject_cast<const QLineEdit*>(object);
  return edit && edit->echoMode() != QLineEdit::Normal;
}

QString Segment(const QObject* object) {
  if (!object->objectName().isEmpty()) return object->objectName();
  const char* className = object->metaObject()->className();
  int index = 0;
  const QObjectList siblings = object->parent() ? object->parent()->children() : QObjectList();
  if (object->parent()) {
    for (const QObject* sibling : siblings) {
      if (sibling == object) break;
      if (sibling->isWidgetType() && sibling->objectName().isEmpty() && qstrcmp(sibling->metaObject()->className(), className) == 0)
        ++index;
    }
  } else {
    for (const QWidget* top : QApplication::topLevelWidgets()) {
      if (top == object) break;
      if (top->objectName().isEmpty() && qstrcmp(top->metaObject()->className(), className) == 0) ++index;
    }
  }
  return QString("%1#%2").arg(QLatin1String(className)).arg(index);
}

}  // namespace

struct MacroRecorder::Step {
  quint8 kind = 0;
  quint32 pause = 0;
  qint32 key = 0;
  quint32 modifiers = 0;
  QString text;
  qint32 x = 0;
  qint32 y = 0;
  quint32 button = 0;
  QString path;
};

MacroRecorder::MacroRecorder() : clock_(new QElapsedTimer), steps_(new std::vector<Step>), timer_(new QTimer(this)) {
  timer_->setSingleShot(true);
  connect(timer_, &QTimer::timeout, this, [this] { PlayNext(); });
}

MacroRecorder::~MacroRecorder() {
  if (filtering_ && qApp) qApp->removeEventFilter(this);
  delete clock_;
  delete steps_;
}

QString MacroRecorder::PathOf(const QObject* widget) {
  QStringList parts;
  for (const QObject* at = widget; at; at = at->parent()) {
    parts.prepend(Segment(at));
    if (at->isWidgetType() && static_cast<const QWidget*>(at)->isWindow()) break;
  }
  return parts.join('/');
}

QWidget* MacroRecorder::WidgetAt(const QString& path) {
  const QStringList parts = path.split('/', Qt::SkipEmptyParts);
  if (parts.isEmpty()) return nullptr;
  QWidget* at = nullptr;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (Segment(top) == parts[0]) at = top;
  for (int k = 1; at && k < parts.size(); ++k) {
    QWidget* found = nullptr;
    for (QObject* child : at->children())
      if (child->isWidgetType() && Segment(child) == parts[k]) found = static_cast<QWidget*>(child);
    at = found;
  }
  return at;
}

void MacroRecorder::UpdateFilter() {
  // The filter records, and watches for the user's Ctrl+Break while a macro plays.
  const bool wanted = (recording_ || playing_) && qApp;
  if (wanted == filtering_) return;
  if (wanted) qApp->installEventFilter(this);
  else if (qApp) qApp->removeEventFilter(this);
  filtering_ = wanted;
}

bool MacroRecorder::IsBreak(const QEvent* event) {
  if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
  const auto* key = static_cast<const QKeyEvent*>(event);
  // Ctrl+Break reaches Qt as Ctrl with the Pause key, or as Cancel; on X11 the
  // keyboard map turns Ctrl+Pause into the Break key, which Qt leaves without a
  // key code of its own.
  return key->key() == Qt::Key_Cancel || (key->key() == Qt::Key_Pause && (key->modifiers() & Qt::ControlModifier)) ||
         key->nativeVirtualKey() == kBreakKeySym;
}

bool MacroRecorder::IsPauseKey(const QEvent* event) {
  if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
  const auto* key = static_cast<const QKeyEvent*>(event);
  return key->key() == Qt::Key_Pause && !IsBreak(event);
}

void MacroRecorder::StartRecording(int optionB) {
  recorded_.clear();
  count_ = 0;
  keptCount_ = 0;
  optionB_ = optionB;
  recordingPaused_ = false;
  userPaused_ = false;
  QDataStream out(&recorded_, QIODevice::WriteOnly);
  out.writeRawData(kMagic, 4);
  out << kFormatVersion << quint32(0);
  keptSize_ = recorded_.size();
  clock_->start();
  last_ = 0;
  recording_ = true;
  UpdateFilter();
}

QByteArray MacroRecorder::StopRecording() {
  if (!recording_) return {};
  recording_ = false;
  userPaused_ = false;
  UpdateFilter();
  // The menu clicks that gave the stop command are no part of the macro: played,
  // they would leave a menu open.
  recorded_.truncate(static_cast<qsizetype>(keptSize_));
  count_ = keptCount_;
  QDataStream patch(&recorded_, QIODevice::ReadWrite);
  patch.device()->seek(6);
  patch << count_;
  return std::exchange(recorded_, {});
}

bool MacroRecorder::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (event != played_ && (recording_ || playing_) && IsBreak(event)) {
    // The user's way out: the key goes nowhere else, and the press ends the
    // recording or the playing once the event is through.
    if (type == QEvent::KeyPress && !static_cast<QKeyEvent*>(event)->isAutoRepeat() && !breakDue_) {
      breakDue_ = true;
      QTimer::singleShot(0, this, [this] {
        breakDue_ = false;
        if (broken_) broken_();
        else {
          StopRecording();
          StopPlaying();
        }
      });
    }
    return true;
  }
  if (event != played_ && (recording_ || playing_) && IsPauseKey(event)) {
    // Like the break: the press acts once the event is through, so a box it
    // opens does not run inside the filter.
    if (type == QEvent::KeyPress && !static_cast<QKeyEvent*>(event)->isAutoRepeat() && !pauseDue_ && pauseKey_) {
      pauseDue_ = true;
      QTimer::singleShot(0, this, [this] {
        pauseDue_ = false;
        if ((recording_ || playing_) && pauseKey_) pauseKey_();
      });
    }
    return true;
  }
  const bool key = type == QEvent::KeyPress || type == QEvent::KeyRelease;
  // A double click reaches Qt widgets as its own event in place of the second press;
  // without it a played double click would open nothing.
  const bool mouse = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
                     type == QEvent::MouseButtonDblClick;
  if (!recording_ || recordingPaused_ || userPaused_ || playing_ || (!key && !mouse) || !watched->isWidgetType()) return false;
  if (mouse && optionB_ == kMacroKeysOnly) return false;
  // An event passed on to the parents is the same press: it was noted at its target.
  // A key event is passed on as itself, a mouse event as a copy with the same time
  // and screen position; either goes only to a parent of the widget it was noted
  // at. The next event may well sit where the last one did (the platform makes
  // each input event in the same place), and reaches its own widget as new.
  static const QEvent* lastEvent = nullptr;
  static QEvent::Type lastType = QEvent::None;
  static quint64 lastTime = 0;
  static QPointF lastScreenAt;
  static QPointer<QObject> lastTarget;
  const auto* input = static_cast<const QInputEvent*>(event);
  const auto* pointer = mouse ? static_cast<const QMouseEvent*>(event) : nullptr;
  const bool sameEvent = type == lastType && input->timestamp() == lastTime &&
                         (event == lastEvent || (pointer && pointer->globalPosition() == lastScreenAt));
  if (sameEvent && lastTarget && watched != lastTarget && lastTarget->isWidgetType() &&
      static_cast<QWidget*>(watched)->isAncestorOf(static_cast<QWidget*>(lastTarget.data())))
    return false;
  lastEvent = event;
  lastType = type;
  lastTime = input->timestamp();
  lastScreenAt = pointer ? pointer->globalPosition() : QPointF();
  lastTarget = watched;
  if (key && (IsPasswordField(watched) || IsPasswordField(QApplication::focusWidget()))) return false;

  Step step;
  const qint64 now = clock_->elapsed();
  step.pause = optionB_ == kMacroKeysClicksPauses ? static_cast<quint32>(std::min<qint64>(now - last_, kLongestPause)) : 0;
  last_ = now;
  step.path = PathOf(watched);
  QDataStream out(&recorded_, QIODevice::Append);
  if (key) {
    const auto* k = static_cast<QKeyEvent*>(event);
    step.kind = type == QEvent::KeyPress ? kKeyPress : kKeyRelease;
    out << step.kind << step.pause << qint32(k->key()) << quint32(k->modifiers()) << k->text().left(kLongestText);
  } else {
    const auto* m = static_cast<QMouseEvent*>(event);
    step.kind = type == QEvent::MouseButtonPress     ? kMousePress
                : type == QEvent::MouseButtonDblClick ? kMouseDoubleClick
                                                      : kMouseRelease;
    const QPoint at = m->position().toPoint();
    out << step.kind << step.pause << qint32(at.x()) << qint32(at.y()) << quint32(m->button())
        << quint32(m->modifiers());
  }
  out << step.path.left(kLongestPath);
  ++count_;
  if (!IsMenu(watched)) {
    keptSize_ = static_cast<std::size_t>(recorded_.size());
    keptCount_ = count_;
  }
  if (limit_ && static_cast<std::size_t>(recorded_.size()) >= limit_ && reached_) {
    recordingPaused_ = true;  // nothing more is noted
    QTimer::singleShot(0, this, [this] {
      if (recording_ && reached_) reached_();
    });
  }
  return false;
}

namespace {

// Reads a recording into its steps; false for anything damaged.
template <typename StepT>
bool ReadSteps(const QByteArray& recording, std::vector<StepT>* steps) {
  if (recording.size() < kHeaderSize || std::memcmp(recording.constData(), kMagic, 4) != 0) return false;
  QDataStream in(recording);
  in.skipRawData(4);
  quint16 version = 0;
  quint32 count = 0;
  in >> version >> count;
  if (version != kFormatVersion) return false;
  steps->clear();
  for (quint32 n = 0; n < count; ++n) {
    StepT step;
    in >> step.kind >> step.pause;
    if (step.kind == kKeyPress || step.kind == kKeyRelease)
      in >> step.key >> step.modifiers >> step.text;
    else if (IsMouseStep(step.kind))
      in >> step.x >> step.y >> step.button >> step.modifiers;
    else
      return false;
    in >> step.path;
    if (in.status() != QDataStream::Ok || step.text.size() > kLongestText || step.path.size() > kLongestPath ||
        step.pause > kLongestPause)
      return false;
    steps->push_back(std::move(step));
  }
  return in.atEnd();
}

}  // namespace

int MacroRecorder::EventCount(const QByteArray& recording) {
  std::vector<Step> steps;
  return ReadSteps(recording, &steps) ? static_cast<int>(steps.size()) : -1;
}

void MacroRecorder::SendStep(const Step& step) {
  QWidget* target = WidgetAt(step.path);
  if (!target) target = QApplication::focusWidget();
  if (!target) return;
  const auto modifiers = Qt::KeyboardModifiers::fromInt(static_cast<int>(step.modifiers));
  if (step.kind == kKeyPress || step.kind == kKeyRelease) {
    QKeyEvent event(step.kind == kKeyPress ? QEvent::KeyPress : QEvent::KeyRelease, step.key, modifiers, step.text);
    // Only the user's own keys may break, never a played one; the user's, in a
    // window the played one opened, still do.
    const QEvent* outer = std::exchange(played_, &event);
    QCoreApplication::sendEvent(target, &event);
    played_ = outer;
    return;
  }
  const QPointF local(step.x, step.y);
  const auto button = static_cast<Qt::MouseButton>(step.button);
  const bool press = step.kind == kMousePress || step.kind == kMouseDoubleClick;
  const QEvent::Type type = step.kind == kMousePress         ? QEvent::MouseButtonPress
                            : step.kind == kMouseDoubleClick ? QEvent::MouseButtonDblClick
                                                             : QEvent::MouseButtonRelease;
  QMouseEvent event(type, local,
                    target->mapToGlobal(local), button, press ? Qt::MouseButtons(button) : Qt::NoButton, modifiers);
  QCoreApplication::sendEvent(target, &event);
}

bool MacroRecorder::Play(const QByteArray& recording, int repetitions, int optionA) {
  std::vector<Step> steps;
  if (playing_ || !ReadSteps(recording, &steps)) return false;
  if (repetitions < 1) return true;
  if (optionA == kMacroPlayAtOnce)
    for (Step& step : steps) step.pause = 0;
  *steps_ = std::move(steps);
  playing_ = true;
  playbackPaused_ = false;
  userPaused_ = false;
  repetitionsLeft_ = repetitions;
  next_ = 0;
  UpdateFilter();
  timer_->start(0);
  return true;
}

void MacroRecorder::PlayNext() {
  if (!playing_ || playbackPaused_ || userPaused_) return;
  if (next_ >= steps_->size()) {
    if (--repetitionsLeft_ <= 0 || steps_->empty()) {
      Finish();
      return;
    }
    next_ = 0;
  }
  // A copy: the step may open a window whose own event loop plays the rest of
  // the macro, or even a new one, before it returns.
  const Step step = (*steps_)[next_++];
  // The next step is due before this one is sent. A step that opens a modal
  // window (a double click opening the entry editor) returns only when that
  // window closes, and the keys recorded for the window must reach it meanwhile;
  // waiting for the step to return would leave the macro stuck in front of it.
  const quint32 pause = next_ < steps_->size() ? (*steps_)[next_].pause : 0;
  timer_->start(static_cast<int>(pause));
  SendStep(step);
}

void MacroRecorder::Finish() {
  timer_->stop();
  const bool was = std::exchange(playing_, false);
  playbackPaused_ = false;
  if (!recording_) userPaused_ = false;
  UpdateFilter();
  if (was && finished_) finished_();
}

void MacroRecorder::SetPlaybackPaused(bool paused) {
  if (!playing_ || playbackPaused_ == paused) return;
  const bool was = playbackPaused_ || userPaused_;
  playbackPaused_ = paused;
  // One timer carries the playing: a pause stops it, and resuming cannot start
  // a second chain of steps beside one still waiting. A box closing while the
  // user has paused leaves the macro waiting for the user.
  const bool now = playbackPaused_ || userPaused_;
  if (now == was) return;
  if (now) timer_->stop();
  else timer_->start(0);
}

void MacroRecorder::SetUserPaused(bool paused) {
  if ((!playing_ && !recording_) || userPaused_ == paused) return;
  const bool was = playbackPaused_ || userPaused_;
  userPaused_ = paused;
  if (!playing_) return;
  const bool now = playbackPaused_ || userPaused_;
  if (now == was) return;
  if (now) timer_->stop();
  else timer_->start(0);
}

void MacroRecorder::StopPlaying() { Finish(); }

MacroRecorder& TheMacroRecorder() {
  static MacroRecorder* recorder = new MacroRecorder;
  return *recorder;
}

void MacroModalBracket(bool entering) {
  // Boxes may nest: the macro goes on once the outermost one is gone.
  static int depth = 0;
  depth += entering ? 1 : -1;
  if (depth < 0) depth = 0;
  const bool paused = depth > 0;
  MacroRecorder& recorder = TheMacroRecorder();
  recorder.SetPlaybackPaused(paused);
  recorder.SetRecordingPaused(paused);
}
