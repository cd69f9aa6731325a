/*
 * Fills a PasteObjectAutomation with four functions that work through automation drivers. Each
 * call makes its own pair of objects and drops them on return, so nothing is shared between calls.
 * The two adding functions post their command, yield several times and then return the
 * application's last error.
 */
#include "integration/paste_object_automation.h"

#include "integration/automation_drivers.h"
#include "integration/dde_commands.h"
#include "platform/codepage/cp1252.h"

namespace {

constexpr int kNoteYields = 5;
constexpr int kDocumentYields = 7;

// The two objects and their drivers for one call; the objects go with it.
struct Drivers {
  // The members are built in this order: the drivers below take plain pointers to the objects,
  // which must therefore come first and be destroyed last.
  std::unique_ptr<AutomationObject> application = MakeProgramAutomationObject(AutomationClass::kApplication);
  std::unique_ptr<AutomationObject> record = MakeProgramAutomationObject(AutomationClass::kCurrentRecord);
  ApplicationDriver app{application.get()};
  CurrentRecordDriver current{record.get()};
};

QVariant Short(int value) { return QVariant::fromValue(static_cast<short>(value)); }

}  // namespace

PasteObjectAutomation MakePasteObjectAutomation() {
  PasteObjectAutomation automation;
  automation.securityOn = [] {
    Drivers d;
    return d.app.GetSecurityStatus();
  };
  automation.fieldValue = [](const char* field) {
    Drivers d;
    return QStringToAnsi(d.current.GetFieldValue(QString::fromLatin1(field)));
  };
  automation.addNote = [](HWND dialog, const std::string& text, int privateFlag, const std::string& owner) {
    // The dialog is up while it hands the command over: the command layer takes
    // it as it takes another program's.
    CommandsFromDialog handing(dialog);
    Drivers d;
    d.current.AddNote(AnsiToQString(text), Short(privateFlag), AnsiToQString(owner));
    for (int n = 0; n < kNoteYields; ++n) d.current.CrvYield();
    // Read after the yields, because the posted work runs during them and its error would be
    // missed earlier.
    return static_cast<int>(d.app.GetLastError());
  };
  automation.addDocument = [](HWND dialog, const std::vector<std::string>& arguments) {
    CommandsFromDialog handing(dialog);
    Drivers d;
    auto argument = [&arguments](std::size_t n) {
      return n < arguments.size() ? AnsiToQString(arguments[n]) : QString();
    };
    // Only the text "1" sets a flag; a missing argument or another text gives 0.
    auto flag = [&arguments](std::size_t n) { return Short(n < arguments.size() && arguments[n] == "1" ? 1 : 0); };
    d.current.AddOLEDocument(argument(0), argument(1), argument(2), flag(3), flag(4), flag(5), flag(6),
                             argument(8));
    for (int n = 0; n < kDocumentYields; ++n) d.current.CrvYield();
    return static_cast<int>(d.app.GetLastError());
  };
  return automation;
}
