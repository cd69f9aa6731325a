#pragma once
// The client of an outside report designer, reached as a plug-in: a designer
// registers a factory under its program id and offers any of the methods
// "FileNew", "FileEdit" and "FileReport". The driver connects by program id, and
// every call hands the designer two objects of this program (an application object
// and a current-record object) so that it can read the folder's data.
//
// The program id comes from the user's settings, never from a stored document: a
// document passed to another user names no program that would run there.

#include "platform/ui/window_handle.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

// An object of this program handed to the designer.
class DesignerObject {
 public:
  virtual ~DesignerObject() = default;
};

// What a designer plug-in implements. Each method answers the designer's
// boolean; the method names it offers decide which of them the driver calls.
class ReportDesigner {
 public:
  virtual ~ReportDesigner() = default;
  virtual bool Offers(const std::string& method) const = 0;
  virtual bool FileNew(DesignerObject* application, DesignerObject* currentRecord, HWND owner, bool flag,
                       int value) = 0;
  virtual bool FileEdit(DesignerObject* application, DesignerObject* currentRecord, HWND owner,
                        DesignerObject* object, int value) = 0;
  virtual bool FileReport(DesignerObject* application, DesignerObject* currentRecord, HWND owner,
                          DesignerObject* object, bool flag, int value) = 0;
};

using ReportDesignerFactory = std::function<std::unique_ptr<ReportDesigner>()>;
// Registers (or, with an empty factory, removes) the designer of a program id.
void RegisterReportDesigner(const std::string& programId, ReportDesignerFactory factory);

// The application and current-record objects the driver makes on its first call.
// The program's automation objects fill these; by default plain objects.
using DesignerObjectFactory = std::function<std::unique_ptr<DesignerObject>()>;
void SetDesignerCompanionFactories(DesignerObjectFactory application, DesignerObjectFactory currentRecord);

class ReportDesignerDriver {
 public:
  ReportDesignerDriver() = default;
  ~ReportDesignerDriver();
  ReportDesignerDriver(const ReportDesignerDriver&) = delete;
  ReportDesignerDriver& operator=(const ReportDesignerDriver&) = delete;

  // True when the designer was made and offers at least one of the three methods.
  bool Connect(const std::string& programId);
  // Each false (0) without contacting the designer when it lacks the method.
  bool FileNew(HWND owner, bool flag, int value);
  bool FileEdit(HWND owner, DesignerObject* object, int value);
  bool FileReport(HWND owner, DesignerObject* object, bool flag, int value);

  bool HasCompanions() const { return application_ != nullptr; }

 private:
  void EnsureCompanionObjects();

  std::unique_ptr<ReportDesigner> designer_;
  bool fileNew_ = false, fileEdit_ = false, fileReport_ = false;
  std::unique_ptr<DesignerObject> application_;
  std::unique_ptr<DesignerObject> currentRecord_;
};

// The designer's program id of the user's settings ("Report Designer", value
// "ProgramId"); empty when none is set.
std::string ConfiguredDesignerProgramId();
bool SetConfiguredDesignerProgramId(const std::string& programId);
