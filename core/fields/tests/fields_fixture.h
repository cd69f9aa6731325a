#pragma once
// The program folder the build writes (texts, dialogs and field lists), a pinned
// locale and clock, and every message box answered by a recorder.

#include "core/date_time.h"
#include "core/error_report.h"
#include "core/fields/field_seams.h"
#include "core/fields/number_text.h"
#include "core/file_paths.h"
#include "core/locale_settings.h"
#include "core/text_store.h"
#include "platform/ui/dialog_builder.h"
#include "platform/ui/message_box.h"

#include <QApplication>
#include <QLocale>
#include <QWidget>
#include <gtest/gtest.h>

#include <string>
#include <vector>

class FieldsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_locale_ = QLocale();
    UseLocale("en_US");
    // Friday 14 December 2026, noon UTC.
    SetClockSource([] { return int64_t{1797249600000}; });
    CloseTextStore();
    SetProgramFolder(CRV_PROGRAM_DIR);
    previous_sink_ = SetMessageBoxAnswerSink([this](const MessageBoxRequest& request) {
      boxes.push_back(request);
      return IDOK;
    });
    ASSERT_EQ(OpenTextStore(), 0);
    previous_module_ = SetDialogResourceModule(GetResourceModule());
    // As the program's start-up does: the time fields read times through the core.
    InstallFieldSeams();
  }

  void TearDown() override {
    SetDialogResourceModule(previous_module_);
    CloseTextStore();
    SetProgramFolder(nullptr);
    SetMessageBoxAnswerSink(previous_sink_);
    SetClockSource({});
    QLocale::setDefault(saved_locale_);
    ForgetRegionalSettings();
    ForgetNumberLocale();
  }

  static void UseLocale(const char* name) {
    QLocale::setDefault(QLocale(QString::fromLatin1(name)));
    ForgetRegionalSettings();
    ForgetNumberLocale();
  }

  std::vector<MessageBoxRequest> boxes;

 private:
  QLocale saved_locale_;
  MessageBoxAnswerSink previous_sink_;
  const ResourceModule* previous_module_ = nullptr;
};
