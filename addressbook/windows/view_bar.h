#pragma once
// The view bar of the data windows: the row above a window's list with its
// caption, choice and buttons.

#include <cstdint>
#include <functional>
#include <vector>

class CBaseView;
class QComboBox;
class QLabel;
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

// A caption (right-aligned), a choice and command buttons in the view bar of a
// list window: in host (the tool-bar library's bar) when given, else in a bar of
// the view's own. The controls take their ids as object names and their widths
// as fixed widths (0: none). Every choice, the current one too, calls
// onChoice(index, the item's data).
struct ChoiceViewBar {
    QWidget* bar = nullptr;
    QLabel* label = nullptr;
    QComboBox* combo = nullptr;
};
struct ChoiceViewBarControls {
    int labelId = 0;
    int labelWidth = 0;
    int comboId = 0;
    int comboWidth = 0;
};
ChoiceViewBar BuildChoiceViewBar(CBaseView* view, QWidget* host, const char* name,
                                 const ChoiceViewBarControls& controls, const std::vector<std::int32_t>& commands,
                                 const std::function<void(int index, int data)>& onChoice);
