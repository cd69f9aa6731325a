#pragma once
// The program's own texts, screens and messages in a program folder of the test's
// own, an empty data folder, every box recorded, and a printer system of two
// printers the test describes, so nothing depends on the printers of the machine.

#include <filesystem>
#include <string>
#include <vector>

#include "data/tests/data_fixture.h"
#include "platform/ui/dialog_builder.h"
#include "printing/page_setup.h"

namespace printing_test {

// "Office" (the default, 600 dpi Letter with a sixth of an inch it cannot print
// on at each edge) and "Labels" (no bins, no duplex).
struct FakePrinters {
  std::vector<InstalledPrinter> installed = {
      {"Office", "Room 2", "Laser 5", true},
      {"Labels", "", "Label 1", false},
  };
  PrinterCapabilities office = [] {
    PrinterCapabilities caps;
    caps.duplex = true;
    caps.bins = {{1, "Tray 1"}, {4, ""}};
    caps.papers = {{1, "Letter"}, {9, ""}, {20, "Envelope #10"}};
    caps.customPaper = true;
    caps.maximumWidth = 1200;
    caps.maximumLength = 0;
    return caps;
  }();
  PrinterCapabilities labels = [] {
    PrinterCapabilities caps;
    caps.papers = {{1, "Letter"}};
    return caps;
  }();
  DeviceGeometry geometry = {600, 600, 100, 100, 5100, 6600, 4900, 6400};
  std::vector<PrinterSetting> measured;

  PrinterSystem System() {
    PrinterSystem system;
    system.printers = [this] { return installed; };
    system.capabilities = [this](const std::string& device, PrinterCapabilities* out) {
      if (device == "Office") *out = office;
      else if (device == "Labels") *out = labels;
      else return false;
      return true;
    };
    system.measure = [this](const PrinterSetting& setting, DeviceGeometry* out) {
      measured.push_back(setting);
      *out = geometry;
      return true;
    };
    return system;
  }
};

class PrintingTest : public data_test::DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    if (HasFatalFailure()) return;
    UseProgramModules();
    if (HasFatalFailure()) return;
    previousDialogs_ = SetDialogResourceModule(GetResourceModule());
    previousSystem_ = SetPrinterSystem(printers.System());
    previousWriter_ = SetSettingsRecordWriter([this](UserRecord& user) {
      written.push_back(user);
      return writeStatus;
    });
    user = std::make_unique<UserRecord>();
    std::memset(user.get(), 0, sizeof *user);
  }
  void TearDown() override {
    SetSettingsRecordWriter(previousWriter_);
    SetPrinterSystem(previousSystem_);
    SetDialogResourceModule(previousDialogs_);
    DataTest::TearDown();
  }

  // The texts of the boxes shown so far.
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const auto& box : boxes_) texts.push_back(box.text);
    return texts;
  }

  FakePrinters printers;
  std::unique_ptr<UserRecord> user;
  std::vector<UserRecord> written;
  int writeStatus = 0;

 private:
  const ResourceModule* previousDialogs_ = nullptr;
  PrinterSystem previousSystem_;
  SettingsRecordWriter previousWriter_;
};

}  // namespace printing_test
