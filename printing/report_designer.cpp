/*
 * Keeps a process-wide table from program id to designer factory and drives one designer made from
 * it. Connect looks up the id, makes the designer and notes which methods it offers; the three
 * call methods then make the two companion objects if needed and forward to it. The companion
 * factories are read at that first call, so they have to be set before it.
 */
#include "printing/report_designer.h"

#include "printing/report_settings.h"

#include <utility>

namespace {

constexpr const char* kSettingsKey = "Report Designer";

// A function-local static is built on first use, so a designer may register during static
// initialisation of another file, whatever the order.
std::map<std::string, ReportDesignerFactory>& Designers() {
  static std::map<std::string, ReportDesignerFactory> designers;
  return designers;
}

DesignerObjectFactory applicationFactory;
DesignerObjectFactory currentRecordFactory;

std::unique_ptr<DesignerObject> Make(const DesignerObjectFactory& factory) {
  return factory ? factory() : std::make_unique<DesignerObject>();
}

}  // namespace

void RegisterReportDesigner(const std::string& programId, ReportDesignerFactory factory) {
  if (factory) Designers()[programId] = std::move(factory);
  else Designers().erase(programId);
}

void SetDesignerCompanionFactories(DesignerObjectFactory application, DesignerObjectFactory currentRecord) {
  applicationFactory = std::move(application);
  currentRecordFactory = std::move(currentRecord);
}

// Both companions go before the designer; plain member destruction would take the current record
// ahead of the application object.
ReportDesignerDriver::~ReportDesignerDriver() {
  application_.reset();
  currentRecord_.reset();
  designer_.reset();
}

bool ReportDesignerDriver::Connect(const std::string& programId) {
  const auto it = Designers().find(programId);
  if (it == Designers().end()) return false;
  std::unique_ptr<ReportDesigner> designer = it->second();
  if (!designer) return false;
  fileEdit_ = designer->Offers("FileEdit");
  fileNew_ = designer->Offers("FileNew");
  fileReport_ = designer->Offers("FileReport");
  if (!fileEdit_ && !fileNew_ && !fileReport_) return false;
  // Stored only once it offers a method, so a useless designer is dropped here.
  designer_ = std::move(designer);
  return true;
}

void ReportDesignerDriver::EnsureCompanionObjects() {
  // application_ stands for the pair, as both are made together.
  if (application_) return;
  application_ = Make(applicationFactory);
  currentRecord_ = Make(currentRecordFactory);
}

bool ReportDesignerDriver::FileNew(HWND owner, bool flag, int value) {
  // Runs before the test below, so even a call without a designer leaves the companions behind.
  EnsureCompanionObjects();
  return designer_ && fileNew_ && designer_->FileNew(application_.get(), currentRecord_.get(), owner, flag, value);
}

bool ReportDesignerDriver::FileEdit(HWND owner, DesignerObject* object, int value) {
  EnsureCompanionObjects();
  return designer_ && fileEdit_ &&
         designer_->FileEdit(application_.get(), currentRecord_.get(), owner, object, value);
}

bool ReportDesignerDriver::FileReport(HWND owner, DesignerObject* object, bool flag, int value) {
  EnsureCompanionObjects();
  return designer_ && fileReport_ &&
         designer_->FileReport(application_.get(), currentRecord_.get(), owner, object, flag, value);
}

std::string ConfiguredDesignerProgramId() { return ReadUserSettingText(kSettingsKey, "ProgramId"); }

bool SetConfiguredDesignerProgramId(const std::string& programId) {
  return WriteUserSettingText(kSettingsKey, "ProgramId", programId);
}
