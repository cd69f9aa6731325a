#pragma once
// The view bar of the data windows: the row above a window's list with its
// caption, choice and buttons.

#include <cstdint>
#include <vector>

class CBaseView;
class QWidget;

// The tool-bar library's bar when it made one (host), otherwise a bar of the
// view's own with a row layout; named for the tests.
QWidget* MakeViewBar(QWidget* view, QWidget* host, const char* name);
// A button for each command (0 is none), captioned with the short form of the
// command's prompt (after its line break), that sends the command to the view.
void AddViewBarButtons(QWidget* bar, CBaseView* view, const std::vector<std::int32_t>& commands);
// Captions the bar's button of a command with another prompt's short form (and
// its status-line text as the tip): where one command means something of its
// own in a window.
void CaptionViewBarButton(QWidget* bar, std::int32_t command, int prompt);
