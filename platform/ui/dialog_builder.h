#pragma once
// Dialogs built at run time from dialog templates: geometry from dialog units to
// pixels by the dialog's font, control ids, class names and styles kept, tab order
// as in the template. Standard classes: EDIT (QLineEdit, QPlainTextEdit when
// multi-line, which Tab and Ctrl+Tab leave), STATIC (QLabel, QFrame for
// rectangles and etched lines), BUTTON
// (QPushButton for push and default buttons, QCheckBox, QRadioButton grouped from
// one WS_GROUP to the next, QGroupBox), COMBOBOX (QComboBox, editable unless
// CBS_DROPDOWNLIST), LISTBOX (QListWidget), SCROLLBAR (QScrollBar), and the common
// controls of common_controls.h; owner-drawn kinds as owner_draw.h says. Any other class
// name must be registered (RegisterControlClass) before a dialog that names it is
// built, or the dialog fails, as a dialog with an unknown class fails on Windows.

#include "platform/resources/dialog_template.h"
#include "platform/resources/resource_module.h"
#include "platform/ui/messages.h"

#include <QFont>
#include <QRect>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class QWidget;

// Horizontal and vertical dialog base units of a font: a horizontal dialog unit is
// x/4 pixels, a vertical one y/8, as MapDialogRect computes them.
struct DialogBaseUnits {
    int x = 8;
    int y = 16;
};
DialogBaseUnits BaseUnitsOfFont(const QFont& font);
QRect DialogUnitsToPixels(const DialogBaseUnits& units, const QRect& rect);
int DialogUnitsToPixelsX(const DialogBaseUnits& units, int x);
int DialogUnitsToPixelsY(const DialogBaseUnits& units, int y);
// The base units of a built dialog or of the dialog a control lies in.
DialogBaseUnits GetDialogBaseUnits(HWND window);
// The font a template asks for (DS_SETFONT), else the application's.
QFont DialogFontOf(const DialogTemplate& dialog);

// Custom control classes: the factory makes the control as a child of `parent`;
// the builder then gives it its id, class name, style, geometry and tab place.
// Names compare without regard to case. Registering a name again replaces it.
using ControlFactory = std::function<QWidget*(QWidget* parent, const DialogControl& control)>;
void RegisterControlClass(std::string_view className, ControlFactory factory);
void UnregisterControlClass(std::string_view className);
bool IsControlClassRegistered(std::string_view className);

// One control of the template's kind inside `dialog` (also used to add controls at
// run time); null with a message when the class is unknown.
QWidget* CreateDialogControl(QWidget* dialog, const DialogControl& control, const DialogBaseUnits& units,
                             std::string* error = nullptr);

// Gives `dialog` the template's caption, font, client size and controls. The
// dialog's own record gets DS/WS style bits; nothing is sent to it. False with a
// message when a control cannot be made (the dialog then has no controls).
bool PopulateDialog(QWidget* dialog, const DialogTemplate& dialogTemplate, std::string* error = nullptr);

// The module that dialogs named by number are read from (the program's resource
// module once it is loaded; tests set their own). Returns the previous one.
const ResourceModule* SetDialogResourceModule(const ResourceModule* module);
const ResourceModule* GetDialogResourceModule();
std::optional<DialogTemplate> LoadDialogTemplate(const ResourceModule* module, const ResourceId& id);
