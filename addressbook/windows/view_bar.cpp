#include "addressbook/windows/view_bar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QToolButton>
#include <string>

#include "framework/base_documents.h"
#include "framework/base_view.h"
#include "platform/codepage/cp1252.h"
#include "platform/ui/messages.h"

QWidget* MakeViewBar(QWidget* view, QWidget* host, const char* name)
{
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
    const size_t cut = prompt.find('\n');
    button->setText(AnsiToQString(cut == std::string::npos ? prompt : prompt.substr(cut + 1)));
    if (cut != std::string::npos) button->setStatusTip(AnsiToQString(prompt.substr(0, cut)));
}

}  // namespace

void AddViewBarButtons(QWidget* bar, CBaseView* view, const std::vector<std::int32_t>& commands)
{
    auto* layout = qobject_cast<QHBoxLayout*>(bar->layout());
    if (!layout) return;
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
