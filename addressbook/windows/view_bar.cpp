/*
 * Assembles the row of controls above a list window from Qt widgets and turns button clicks into
 * WM_COMMAND messages for the view. BuildChoiceViewBar runs the full sequence: it takes a bar from
 * MakeViewBar, places a label and a combo box in its row layout, then has AddViewBarButtons append
 * the buttons. A button's object name is its command number in decimal, and CaptionViewBarButton
 * relies on that to find it again.
 */
#include "addressbook/windows/view_bar.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <string>

#include "framework/base_documents.h"
#include "framework/base_view.h"
#include "platform/codepage/cp1252.h"
#include "platform/ui/messages.h"

QWidget* MakeViewBar(QWidget* view, QWidget* host, const char* name)
{
    // A host keeps whatever layout it already has; only a new bar gets the row layout that the
    // button code looks for.
    QWidget* bar = host ? host : new QWidget(view);
    bar->setObjectName(QString::fromLatin1(name));
    if (!host) {
        auto* layout = new QHBoxLayout(bar);
        layout->setContentsMargins(4, 2, 4, 2);
        layout->setSpacing(4);
    }
    return bar;
}

namespace {

// A prompt's caption (after its line break) and its status-line text.
void ApplyPrompt(QToolButton* button, const std::string& prompt)
{
    // "Show the list\nList" is cut at 13, giving the caption "List" and the status tip "Show the
    // list". Without a break the whole prompt is the caption and an earlier status tip stays.
    const size_t cut = prompt.find('\n');
    button->setText(AnsiToQString(cut == std::string::npos ? prompt : prompt.substr(cut + 1)));
    if (cut != std::string::npos) button->setStatusTip(AnsiToQString(prompt.substr(0, cut)));
}

}  // namespace

void AddViewBarButtons(QWidget* bar, CBaseView* view, const std::vector<std::int32_t>& commands)
{
    auto* layout = qobject_cast<QHBoxLayout*>(bar->layout());
    if (!layout) return;
    // Never goes back to false, so only leading zeros are dropped: 0, 5, 0, 7 gives button, line,
    // button.
    bool afterButton = false;
    for (std::int32_t command : commands) {
        if (command == 0) {
            // A separator between two runs of buttons; the one before the first
            // button is the room of the bar's caption and choices.
            if (afterButton) {
                auto* separator = new QFrame(bar);
                separator->setObjectName(QStringLiteral("ViewBarSeparator"));
                separator->setFrameShape(QFrame::VLine);
                separator->setFrameShadow(QFrame::Sunken);
                layout->addWidget(separator);
            }
            continue;
        }
        afterButton = true;
        auto* button = new QToolButton(bar);
        button->setObjectName(QString::number(command));
        ApplyPrompt(button, ProgramString(command));
        // With the view as context object, Qt drops the connection when the view is destroyed, so
        // the captured pointer is not used after that.
        QObject::connect(button, &QToolButton::clicked, view,
                         [view, command] { view->SendMessage(WM_COMMAND, static_cast<WPARAM>(command), 0); });
        layout->addWidget(button);
    }
}

void CaptionViewBarButton(QWidget* bar, std::int32_t command, int prompt)
{
    if (auto* button = bar ? bar->findChild<QToolButton*>(QString::number(command)) : nullptr)
        ApplyPrompt(button, ProgramString(prompt));
}

ChoiceViewBar BuildChoiceViewBar(CBaseView* view, QWidget* host, const char* name,
                                 const ChoiceViewBarControls& controls, const std::vector<std::int32_t>& commands,
                                 const std::function<void(int index, int data)>& onChoice)
{
    ChoiceViewBar made;
    made.bar = MakeViewBar(view, host, name);
    made.label = new QLabel(made.bar);
    if (controls.labelId) made.label->setObjectName(QString::number(controls.labelId));
    made.label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (controls.labelWidth) made.label->setFixedWidth(controls.labelWidth);
    made.combo = new QComboBox(made.bar);
    if (controls.comboId) made.combo->setObjectName(QString::number(controls.comboId));
    if (controls.comboWidth) made.combo->setFixedWidth(controls.comboWidth);
    QComboBox* combo = made.combo;
    // Qt emits activated for the user's choices only, so selecting an item from code does not call
    // onChoice. The callback is captured by value because it must outlive this call.
    QObject::connect(combo, qOverload<int>(&QComboBox::activated), view,
                     [combo, onChoice](int index) { onChoice(index, combo->itemData(index).toInt()); });
    // The order of adding is the order on screen, and the final stretch takes the spare width so
    // the controls stay together.
    if (auto* layout = qobject_cast<QHBoxLayout*>(made.bar->layout())) {
        layout->addWidget(made.label);
        layout->addWidget(made.combo);
        AddViewBarButtons(made.bar, view, commands);
        layout->addStretch(1);
    }
    // A child created after its parent is already visible stays hidden until shown.
    made.bar->show();
    return made;
}
