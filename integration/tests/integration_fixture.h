#pragma once
// The program's texts and error file loaded, and a main frame window of the
// test's own that a test may disable as a modal dialog would.

#include "core/error_report.h"
#include "core/file_paths.h"
#include "core/main_frame_seams.h"
#include "core/text_store.h"
#include "integration/dde_commands.h"

#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

class IntegrationTextsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetProgramFolder(CRV_PROGRAM_DIR);
    ASSERT_EQ(OpenTextStore(), 0);
    ASSERT_EQ(OpenErrorFile(), 0);
    mainWindow = std::make_unique<QWidget>();
    QWidget* window = mainWindow.get();
    SetMainFrameWindowSource([window] { return HWND(window); });
  }
  void TearDown() override {
    SetMainFrameWindowSource(nullptr);
    mainWindow.reset();
    CloseErrorFile();
  }

  std::unique_ptr<QWidget> mainWindow;
};
