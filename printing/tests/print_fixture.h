#pragma once
// A user whose reports print on letter paper in Arial 10 with half-inch margins, the
// program's texts loaded, and printing to a PDF file of a temporary folder.

#include "core/file_paths.h"
#include "core/text_store.h"
#include "data/user_file_record.h"
#include "platform/ui/message_box.h"
#include "printing/print_job.h"
#include "printing/printer_device.h"

#include <QCoreApplication>
#include <QEvent>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

class PrintFixture : public ::testing::Test {
protected:
    void SetUp() override {
        SetProgramFolder(CRV_PROGRAM_DIR);
        ASSERT_EQ(OpenTextStore(), 0);
        ASSERT_TRUE(folder.isValid());
        std::memset(&UserRecordBuffer, 0, sizeof UserRecordBuffer);
        for (auto& s : UserRecordBuffer.user.printers) {
            std::snprintf(s.fontFace, sizeof s.fontFace, "Arial");
            s.fontPoints = 10;
            s.paperSize = 1;  // letter
            s.topMargin = s.bottomMargin = s.leftMargin = s.rightMargin = 50;
        }
        pdf = (folder.path() + "/out.pdf").toStdString();
        SetPrinterOutputFile(pdf);
    }
    void TearDown() override {
        SetPrinterOutputFile("");
        SetPrintPreviewOpener(nullptr);
        FreePrintJob();
        // The progress, busy and preview windows go with the next event loop pass.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The request of a report job with one title.
    PrintJobRequest Report(int mode, PageBodyCallback body) {
        PrintJobRequest r;
        r.mode = mode;
        r.title1 = "Customer List";
        r.body = std::move(body);
        return r;
    }

    // The pages of the PDF as pdftotext reads them.
    std::vector<std::string> PdfPages() {
        QProcess p;
        p.start("pdftotext", {"-layout", QString::fromStdString(pdf), "-"});
        EXPECT_TRUE(p.waitForFinished(-1));
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        std::vector<std::string> pages;
        for (const QString& page : text.split(QChar('\f')))
            pages.push_back(page.toStdString());
        // The last form feed ends the last page.
        if (!pages.empty() && pages.back().find_first_not_of(" \n") == std::string::npos) pages.pop_back();
        return pages;
    }

    static std::string ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    QTemporaryDir folder;
    std::string pdf;
};

// Answers every box with `answer` and keeps their texts, while it lives.
class BoxRecorder {
public:
    explicit BoxRecorder(int answer = IDOK) {
        previous_ = SetMessageBoxAnswerSink([this, answer](const MessageBoxRequest& box) {
            texts.push_back(box.text);
            return answer;
        });
    }
    ~BoxRecorder() { SetMessageBoxAnswerSink(previous_); }
    std::vector<std::string> texts;

private:
    MessageBoxAnswerSink previous_;
};
