#pragma once
// The automation objects other programs and the program's own code drive: one
// member table per object gives each member's dispatch id (its position), name,
// parameters with their defaults and result. The same table drives the dispatch
// inside the program (AutomationObject::Invoke) and the objects on the session
// bus, whose introspection data is made from it.
//
// Most members run a command of the command language through its handler, with
// the member's arguments handed over as a list: a value holding a comma stays one
// argument. The outcome is left for GetLastError.

#include "integration/dde_commands.h"

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <memory>
#include <string>
#include <vector>

enum class AutomationClass {
  kApplication,
  kCurrentRecord,
  kNewInstance,
  kAttach,
  // The document library's objects, handed out by the members above and never
  // created by name.
  kDocumentQuery,
  kDocumentRoot,
  kDocumentStorage,
  // The opportunity object "Corvantix.ZIR".
  kOpportunity,
};

// A parameter's kind. Fixed parameters arrive in their own type; optional ones
// may be missing (an invalid QVariant), when the default is taken.
enum class ParamKind {
  kText,           // fixed text
  kShort,          // fixed 16-bit number
  kLong,           // fixed 32-bit number
  kBool,           // fixed truth value
  kShortOut,       // a 16-bit number returned to the caller
  kOptText,        // optional text
  kOptShort,       // optional 16-bit number
  kOptLooseShort,  // optional number: any value that converts, else a mismatch
  kOptAnyShort,    // optional number: any other type gives 0
  kVariant,        // read by the member itself
  kDouble,         // fixed double
  kDate,           // fixed date: ISO 8601 text ("2026-12-16T09:30:00"), in the program an OLE date
  kArray,          // fixed array value (a list of one element type)
  kArrayInOut,     // an array given and handed back filled
  kLongOut,        // a 32-bit number returned to the caller
  kTextOut,        // a text returned to the caller
  kDoubleOut,      // a double returned to the caller
  kLongInOut,      // a 32-bit number given and handed back
};

struct AutomationParam {
  ParamKind kind;
  const char* fallback;  // the default of an optional parameter; null: none (the member decides)
};

enum class ResultKind { kNone, kText, kLong, kBool, kObject, kDouble, kDate, kShort };

// Arguments after conversion: texts as QString, numbers as int, truth as bool;
// an optional argument that is missing and has no default stays invalid.
using AutomationArguments = std::vector<QVariant>;

struct AutomationMember {
  int id;
  const char* name;
  std::vector<AutomationParam> params;
  ResultKind result;
  int row;  // the command row it runs, -1 none
  // The command's argument list (its name included) for the converted arguments;
  // null for members that run no command.
  DdeArguments (*build)(const AutomationArguments& arguments);
};

const std::vector<AutomationMember>& AutomationMembers(AutomationClass objectClass);
const AutomationMember* FindAutomationMember(AutomationClass objectClass, int id);
const AutomationMember* FindAutomationMember(AutomationClass objectClass, const QString& name);

// An OLE date as the bus carries it (ISO 8601 text, to the second) and back;
// false for a text that is no date.
QString AutomationDateText(double date);
bool AutomationDateOfText(const QString& text, double* date);

// The program-wide names of the creatable classes.
const char* AutomationProgId(AutomationClass objectClass);
bool AutomationClassOfProgId(const QString& progId, AutomationClass* out);

// A raised exception of a member: the code, and the text (34177 with the position
// for a mismatch, 34181 for CatalogList's missing file).
struct AutomationException {
  bool raised = false;
  int code = 0;
  int position = 0;  // of the mismatched parameter, 0 none
  QString text;
};
inline constexpr const char* kTypeMismatchError = "org.corvantix.Automation.Error.TypeMismatch";
inline constexpr const char* kAutomationError = "org.corvantix.Automation.Error.Exception";

// Checks and converts the arguments of a member; a mismatch raises.
AutomationException ConvertAutomationArguments(const AutomationMember& member, const QVariantList& in,
                                               AutomationArguments* out);
AutomationException AutomationMismatch(int position);
// CatalogList's copy or write without its third argument.
AutomationException AutomationMissingThird();
