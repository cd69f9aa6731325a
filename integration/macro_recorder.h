#pragma once
// The keystroke recorder inside the program. While it records, an event filter on
// the application notes every key press and release (key, modifiers, text) with
// the path of the widget that received it, and, as option B asks, mouse button
// presses and releases with their target's path and position, and the pauses
// between them. Playing sends the same events to the same widgets (the widget
// with the focus when a path no longer leads anywhere), at the recorded pace or
// at once (option A).
//
// No keystroke is recorded while a password field has the focus, so a stored
// macro never holds a typed password. The recorded bytes are this program's own
// versioned format.

#include <QByteArray>
#include <QObject>

#include <cstddef>
#include <functional>
#include <cstdint>
#include <vector>

class QEvent;
class QWidget;

// Option A: 0 plays at the recorded pace, 1 at once.
inline constexpr int kMacroPlayAtPace = 0;
inline constexpr int kMacroPlayAtOnce = 1;
// Option B: 0 keys only, 1 keys and mouse clicks, 2 keys, clicks and pauses.
inline constexpr int kMacroKeysOnly = 0;
inline constexpr int kMacroKeysAndClicks = 1;
inline constexpr int kMacroKeysClicksPauses = 2;

class MacroRecorder : public QObject {
 public:
  MacroRecorder();
  ~MacroRecorder() override;

  void StartRecording(int optionB);
  // A recording reaching `bytes` stops by itself; `reached` then runs once the
  // event that reached it is through.
  void SetLimit(std::size_t bytes, std::function<void()> reached) {
    limit_ = bytes;
    reached_ = std::move(reached);
  }
  // The recording made; recording ends.
  QByteArray StopRecording();
  bool Recording() const { return recording_; }
  void SetRecordingPaused(bool paused) { recordingPaused_ = paused; }
  // The user's own pause, apart from the program's around its boxes (which
  // ends with the box and must not end this one): a recording notes nothing and
  // a playing macro waits until the user goes on.
  void SetUserPaused(bool paused);
  bool UserPaused() const { return userPaused_; }

  // Plays a recording `repetitions` times; false for bytes that are no recording.
  // The events follow each other from the event loop, at once or after their
  // recorded pauses, so a window one of them opens gets the rest; Playing()
  // stays true until the last is sent, and `finished` runs when playing ends
  // (played through or stopped).
  bool Play(const QByteArray& recording, int repetitions, int optionA);
  void SetFinished(std::function<void()> finished) { finished_ = std::move(finished); }
  // What the user's Ctrl+Break does while a macro records or plays (the key
  // itself reaches no widget); without one it stops both.
  void SetBreak(std::function<void()> broken) { broken_ = std::move(broken); }
  static bool IsBreak(const QEvent* event);
  // What the user's Pause key (without Ctrl) does while a macro records or
  // plays; the key itself reaches no widget and is never recorded.
  void SetPauseKey(std::function<void()> pressed) { pauseKey_ = std::move(pressed); }
  static bool IsPauseKey(const QEvent* event);
  bool Playing() const { return playing_; }
  void SetPlaybackPaused(bool paused);
  void StopPlaying();

  // The number of events a recording holds; -1 for bytes that are no recording.
  static int EventCount(const QByteArray& recording);
  // A widget's path from its window: object names, else class name and place.
  static QString PathOf(const QObject* widget);
  static QWidget* WidgetAt(const QString& path);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Step;
  void PlayNext();
  void Finish();
  void UpdateFilter();
  void SendStep(const Step& step);

  bool recording_ = false;
  bool recordingPaused_ = false;
  int optionB_ = kMacroKeysOnly;
  std::size_t limit_ = 0;
  std::function<void()> reached_;
  QByteArray recorded_;
  uint32_t count_ = 0;
  std::size_t keptSize_ = 0;  // the recording without its trailing menu clicks
  uint32_t keptCount_ = 0;
  qint64 last_ = 0;
  class QElapsedTimer* clock_;

  bool playing_ = false;
  bool playbackPaused_ = false;
  bool userPaused_ = false;
  std::vector<Step>* steps_;
  std::size_t next_ = 0;
  int repetitionsLeft_ = 0;
  class QTimer* timer_;
  std::function<void()> finished_;
  std::function<void()> broken_;
  std::function<void()> pauseKey_;
  bool filtering_ = false;
  const QEvent* played_ = nullptr;
  bool breakDue_ = false;
  bool pauseDue_ = false;
};

// The program's recorder.
MacroRecorder& TheMacroRecorder();

// The modal bracket of the window layer (platform/ui/modal_bracket.h): pauses
// recording and playing while a modal box waits.
void MacroModalBracket(bool entering);
