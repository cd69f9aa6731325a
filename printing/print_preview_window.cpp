/*
 * Shows the kept print job a page at a time by having the print engine draw into an image that a
 * label displays. Page changes run through ShowPage, which keeps the last page number the engine
 * reached; the Next button follows from it. Start has to succeed before the window is shown, since
 * it obtains the reference printer that fixes paper and scale. Closing, printing, destruction and
 * a failed start all meet in Finish, which ends the engine's preview once.
 */
#include "printing/print_preview_window.h"

#include "core/checked_format.h"
#include "core/error_report.h"
#include "core/text_store.h"
#include "framework/data_window_operations.h"
#include "platform/codepage/cp1252.h"
#include "printing/print_job.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <climits>

namespace {
constexpr int kTextNoPrinter = 214;
constexpr int kTextPageNumber = 298;
constexpr int kTextPrint = 33603;
constexpr int kTextPreviousPage = 33604;
constexpr int kTextNextPage = 33605;
constexpr int kTextClose = 33606;
constexpr int kTextCaption = 33607;

QString ScreenText(int number) {
  const char* text = GetText(number);
  return AnsiToQString(text ? text : "");
}
// Pages are shown at this many dots to the inch.
constexpr int kPreviewDpi = 96;
}  // namespace

PrintPreviewWindow::PrintPreviewWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(ScreenText(kTextCaption));
  auto* print = new QPushButton(ScreenText(kTextPrint));
  previous_ = new QPushButton(ScreenText(kTextPreviousPage));
  next_ = new QPushButton(ScreenText(kTextNextPage));
  auto* close = new QPushButton(ScreenText(kTextClose));
  pageText_ = new QLabel;
  auto* bar = new QHBoxLayout;
  for (QWidget* w : {static_cast<QWidget*>(print), static_cast<QWidget*>(previous_), static_cast<QWidget*>(next_),
                     static_cast<QWidget*>(close)})
    bar->addWidget(w);
  bar->addStretch();
  bar->addWidget(pageText_);
  pageView_ = new QLabel;
  pageView_->setAlignment(Qt::AlignCenter);
  auto* scroll = new QScrollArea;
  scroll->setWidget(pageView_);
  scroll->setWidgetResizable(true);
  scroll->setBackgroundRole(QPalette::Dark);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(bar);
  layout->addWidget(scroll, 1);
  connect(print, &QPushButton::clicked, this, [this] { PrintKeptJob(); });
  connect(previous_, &QPushButton::clicked, this, [this] { PreviousPage(); });
  connect(next_, &QPushButton::clicked, this, [this] { NextPage(); });
  connect(close, &QPushButton::clicked, this, &QWidget::close);
  resize(720, 900);
}

PrintPreviewWindow::~PrintPreviewWindow() { Finish(); }

bool PrintPreviewWindow::Start() {
  bool failed = false;
  reference_ = BeginPrintPreview(&failed);
  if (!reference_) {
    Finish();
    if (failed) ShowInfoMessage(kTextNoPrinter);
    return false;
  }
  ShowPage(1);
  return true;
}

void PrintPreviewWindow::ShowPage(int page) {
  if (!reference_) return;
  page_ = page;
  const QRectF paper = reference_->paperRect(QPrinter::DevicePixel);
  const QRectF printable = reference_->pageRect(QPrinter::DevicePixel);
  // Printer units become screen pixels: at 600 dpi the scale is 96 / 600 = 0.16, so paper 4960
  // units wide gives an image of 793 pixels, the fraction cut off.
  const double scale = double(kPreviewDpi) / reference_->logicalDpiX();
  image_ = QImage(QSize(int(paper.width() * scale), int(paper.height() * scale)), QImage::Format_RGB32);
  image_.fill(Qt::white);
  QPainter painter(&image_);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  // Scaling comes before the translation, so the offset that follows is still given in printer
  // units.
  painter.scale(scale, scale);
  // Positions of the job start at the printable area's corner.
  painter.translate(printable.left() - paper.left(), printable.top() - paper.top());
  lastReached_ = RenderPreviewPage(&painter, page);
  painter.end();
  pageView_->setPixmap(QPixmap::fromImage(image_));
  const char* pageFormat = GetText(kTextPageNumber);
  pageText_->setText(AnsiToQString(FormatText(pageFormat ? pageFormat : "", page)));
  previous_->setEnabled(page_ > 1);
  next_->setEnabled(HasNextPage());
}

int PrintPreviewWindow::PrintKeptJob() {
  // The preview has to end before the job runs, as the engine holds one job at a time. close()
  // then reaches Finish again, which does nothing.
  Finish();
  PrintJobRequest request;
  request.mode = kPrintKeptPreview;
  const int result = RunPrintJob(std::move(request));
  close();
  return result;
}

void PrintPreviewWindow::closeEvent(QCloseEvent* event) {
  Finish();
  event->accept();
}

void PrintPreviewWindow::Finish() {
  // Several paths lead here for one window, and only the first may call EndPrintPreview. With the
  // reference cleared, a later ShowPage returns at once.
  if (ended_) return;
  ended_ = true;
  reference_ = nullptr;
  EndPrintPreview();
}

// No page number comes near INT_MAX, so the engine lays out the whole job, and the last page it
// reached is the count.
int CountPreviewPages() { return RenderPreviewPage(nullptr, INT_MAX); }

void InstallPrintPreviewWindow() {
  SetPrintPreviewOpener([](HWND) {
    // The preview belongs to the active data window's view, as its print preview.
    auto* window = new PrintPreviewWindow(GetActiveView().widget());
    // A window that fails to start was never shown or closed, so it is deleted here; a shown one
    // deletes itself on closing.
    if (!window->Start()) {
      delete window;
      return false;
    }
    window->show();
    return true;
  });
}
