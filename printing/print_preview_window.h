#pragma once
// The print preview of the kept print job: one page at a time, laid out again by the
// engine for every page shown, with Print (the kept job on the printer), the
// previous and next page, and Close.

#include <QImage>
#include <QWidget>

class QLabel;
class QPushButton;
class QPrinter;

class PrintPreviewWindow : public QWidget {
    Q_OBJECT
public:
    explicit PrintPreviewWindow(QWidget* parent = nullptr);
    ~PrintPreviewWindow() override;

    // Begins the preview of the kept job and shows page 1; false (message 214 shown)
    // when no reference printer can be made.
    bool Start();
    int Page() const { return page_; }
    // Whether the job goes on after the page shown.
    bool HasNextPage() const { return lastReached_ > page_; }
    void ShowPage(int page);
    void NextPage() { if (HasNextPage()) ShowPage(page_ + 1); }
    void PreviousPage() { if (page_ > 1) ShowPage(page_ - 1); }
    // Prints the kept job and closes the preview; the job's result.
    int PrintKeptJob();
    const QImage& PageImage() const { return image_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Finish();

    QPrinter* reference_ = nullptr;
    int page_ = 1;
    int lastReached_ = 0;
    bool ended_ = false;
    QImage image_;
    QLabel* pageView_;
    QLabel* pageText_;
    QPushButton* previous_;
    QPushButton* next_;
};

// The number of pages the kept job lays out to (drawing nothing).
int CountPreviewPages();

// Makes mode 4 of RunPrintJob open a PrintPreviewWindow over the active data
// window's view.
void InstallPrintPreviewWindow();
