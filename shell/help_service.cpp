/*
 * Looks up help topics as texts in the resource module and shows them in one modeless dialog. A
 * request is first mapped to a topic number, the number to a text, and the text is split into
 * heading and body for display. The dialog is tracked through a QPointer, which goes null when the
 * dialog is destroyed, so nothing has to report its closing.
 */
#include "shell/help_service.h"

#include "core/text_store.h"
#include "platform/codepage/cp1252.h"
#include "platform/resources/resource_module.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPointer>
#include <QApplication>
#include <QTimer>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

// Gives an empty string both when there is no resource module and when the module lacks the text,
// so callers test for empty to pick their fallback.
std::string ResourceText(std::uint32_t number) {
  const ResourceModule* module = GetResourceModule();
  if (!module) return {};
  const auto text = module->FindString(number);
  return text ? std::string(*text) : std::string();
}

class HelpWindow : public QDialog {
 public:
  explicit HelpWindow(QWidget* owner) : QDialog(owner) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName("HelpWindow");
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    text_ = new QTextBrowser(this);
    text_->setObjectName("HelpText");
    layout->addWidget(text_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    layout->addWidget(buttons);
    const std::string title = ResourceText(kHelpWindowTitle);
    setWindowTitle(title.empty() ? QStringLiteral("Corvantix Help") : AnsiToQString(title));
    resize(520, 380);
  }

  void Show(std::uint32_t topic) {
    topic_ = topic;
    const QString text = AnsiToQString(HelpTopicText(topic));
    const qsizetype lineEnd = text.indexOf('\n');
    const QString heading = lineEnd < 0 ? text : text.left(lineEnd);
    const QString body = lineEnd < 0 ? QString() : text.mid(lineEnd + 1);
    // Both texts are escaped before the newlines become break tags; in the other order the tags
    // would show as text. The two-argument arg() fills both places in one pass, so a "%2" inside
    // the heading stays as written.
    text_->setHtml(QStringLiteral("<h3>%1</h3><p>%2</p>")
                       .arg(heading.toHtmlEscaped(), body.toHtmlEscaped().replace('\n', QStringLiteral("<br>"))));
    show();
    raise();
    activateWindow();
  }

  std::uint32_t Topic() const { return topic_; }

 protected:
  void hideEvent(QHideEvent* event) override {
    QDialog::hideEvent(event);
    // Reading help is a detour: closing it gives the keyboard back to the window
    // it was asked from when no other window has taken it, even where no window
    // manager hands it on.
    if (!parentWidget()) return;
    // The owner may be destroyed before the timer fires, so the lambda tests a QPointer. Waiting
    // for the event loop lets another window become active first.
    QPointer<QWidget> owner = parentWidget()->window();
    QTimer::singleShot(0, owner, [owner] {
      if (owner && owner->isVisible() && !QApplication::activeWindow()) owner->activateWindow();
    });
  }

 private:
  QTextBrowser* text_ = nullptr;
  std::uint32_t topic_ = 0;
};

QPointer<HelpWindow>& TheHelpWindow() {
  static QPointer<HelpWindow> window;
  return window;
}

}  // namespace

std::uint32_t HelpTopicOf(HelpRequest request, std::uint32_t context) {
  switch (request) {
    case HelpRequest::kContents: return kHelpContentsTopic;
    case HelpRequest::kKeywordSearch: return kHelpKeywordTopic;
    case HelpRequest::kHelpOnHelp: return kHelpOnHelpTopic;
    case HelpRequest::kFinder: return kHelpFinderTopic;
    case HelpRequest::kContext: return context;
  }
  // Reached only by a value outside the enumerators, as each of those returns above.
  return kHelpFinderTopic;
}

std::string HelpTopicText(std::uint32_t topic) {
  std::string text = ResourceText(topic);
  if (!text.empty()) return text;
  std::string missing = ResourceText(kHelpMissingTopic);
  if (missing.empty()) missing = "Help topic %u\nNo help is written for this topic.";
  // Only the first "%u" is replaced, as plain text. With the built-in text, topic 53020 gives the
  // heading "Help topic 53020".
  const size_t at = missing.find("%u");
  if (at != std::string::npos) missing.replace(at, 2, std::to_string(topic));
  return missing;
}

int ShowHelp(HWND owner, HelpRequest request, std::uint32_t context) {
  QPointer<HelpWindow>& window = TheHelpWindow();
  QWidget* parent = owner.widget();
  if (window && window->parentWidget() != parent) window->close();
  if (!window) window = new HelpWindow(parent);
  window->Show(HelpTopicOf(request, context));
  return 1;
}

std::uint32_t ShownHelpTopic() {
  const QPointer<HelpWindow>& window = TheHelpWindow();
  return window && window->isVisible() ? window->Topic() : 0;
}

void CloseHelp() {
  if (QPointer<HelpWindow>& window = TheHelpWindow()) {
    // Hiding first lets the hideEvent override run; from the base class destructor it would no
    // longer be reached.
    window->hide();
    delete window.data();
  }
}
