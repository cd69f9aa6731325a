/*
 * Runs two modal dialogs that edit a field value in memory, and adds table values.
 * EditFieldValueDialog works on local copies: it splits valueFormat into type and length, binds
 * one variable to the matching screen field and writes the record only after OK.
 * ChooseTableValueDialog lets its procedure put the picked number straight into the record and
 * restores the old one unless OK ended it. Each publishes its run through a global pointer before
 * loading the screen, because the procedure reads it from WM_INITDIALOG on, and clears it after
 * the modal run.
 */
#include "addressbook/windows/field_value_editors.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdio>
#include <cstring>

#include "addressbook/windows/categories_pane.h"
#include "addressbook/search/field_value_criteria.h"
#include "core/amounts.h"
#include "core/collation.h"
#include "core/date_time.h"
#include "core/error_report.h"
#include "core/fields/date_fields.h"
#include "core/fields/field_manager.h"
#include "core/fields/number_fields.h"
#include "core/help_context.h"
#include "core/text_store.h"
#include "data/field_definitions.h"
#include "data/field_values.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/user_file_record.h"
#include "framework/window_operations.h"
#include "platform/codepage/cp1252.h"
#include "platform/recordmanager/record_manager_codes.h"
#include "platform/ui/cursors.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_messages.h"

namespace {

constexpr std::uint16_t kEditValueHelp = 51208;
constexpr std::uint16_t kChooseValueHelp = 51209;
constexpr UINT WM_FOCUS_VALUE_FIELD = 3024;
constexpr unsigned kNewTableValueRight = 0x2;
constexpr int kTextMissingField = 33132;

TableValueTextAsker g_textAsker = nullptr;

// What the running dialog 116 needs besides its bound fields.
struct EditRun {
    bool addMode = false;
    int type = kRowTextValue;
    std::string name;
    int textLimit = 0;
};
// Points at the EditRun on EditFieldValueDialog's stack, so it must be null again before that
// function returns; EditValueProc tests it before use.
EditRun* g_editRun = nullptr;

// Maps a row type to its control in dialog 116; a type other than date or number, a table value
// included, gets the text field.
int ValueFieldOf(int type)
{
    switch (type) {
    case kRowDateValue: return kValueDateField;
    case kRowNumberValue: return kValueNumberField;
    default: return kValueTextField;
    }
}

// Only the field of the value's type (and its label) is shown, in the first row.
void ArrangeValueFields(PVSCREEN screen, HWND dialog, const EditRun& run)
{
    const int fields[] = {kValueTextField, kValueDateField, kValueNumberField};
    const int labels[] = {kValueTextLabel, kValueDateLabel, kValueNumberLabel};
    const int chosen = ValueFieldOf(run.type);
    // The text field and its label give their geometry to the chosen pair even when they are
    // hidden themselves. They never move, so the order of the loop does not matter.
    QWidget* firstField = GetDlgItem(dialog, kValueTextField).widget();
    QWidget* firstLabel = GetDlgItem(dialog, kValueTextLabel).widget();
    for (int i = 0; i < 3; ++i) {
        SetDlgItemText(dialog, labels[i], run.name + ":");
        QWidget* field = GetDlgItem(dialog, fields[i]).widget();
        QWidget* label = GetDlgItem(dialog, labels[i]).widget();
        if (fields[i] == chosen) {
            PvEnableField(screen, fields[i]);
            PvUnprotectField(screen, fields[i]);
            EnableWindow(GetDlgItem(dialog, labels[i]), true);
            if (field && firstField) field->setGeometry(firstField->geometry());
            if (label && firstLabel) label->setGeometry(firstLabel->geometry());
            if (field) field->show();
            if (label) label->show();
        } else {
            PvDisableField(screen, fields[i]);
            PvProtectField(screen, fields[i]);
            EnableWindow(GetDlgItem(dialog, labels[i]), false);
            if (field) field->hide();
            if (label) label->hide();
        }
    }
    if (auto* number = qobject_cast<QLineEdit*>(GetDlgItem(dialog, kValueNumberField).widget()))
        number->setMaxLength(kNumberValueLimit);
    if (auto* text = qobject_cast<QLineEdit*>(GetDlgItem(dialog, kValueTextField).widget()))
        text->setMaxLength(run.textLimit);
    // Posted, not sent, so the focus is set after WM_INITDIALOG has returned and its default
    // handling can no longer move it.
    PostMessage(dialog, WM_FOCUS_VALUE_FIELD, 0, 0);
}

INT_PTR EditValueProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    const PVSCREEN screen = PvGetScreen(dialog);
    switch (message) {
    case WM_INITDIALOG:
        CenterWindowOnScreen(dialog);
        if (g_editRun) ArrangeValueFields(screen, dialog, *g_editRun);
        PushHelpContext(kEditValueHelp);
        // Adding is not held to the change right here; only edit mode loses its OK button.
        if (g_editRun && !g_editRun->addMode && !(CategoriesRightsWord() & kCategoriesChangeRight))
            EnableWindow(GetDlgItem(dialog, IDOK), false);
        SetCursor(nullptr);
        break;
    case WM_FOCUS_VALUE_FIELD:
        if (g_editRun) {
            const int field = ValueFieldOf(g_editRun->type);
            PvSetFocusField(screen, field);
            if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(dialog, field).widget())) edit->selectAll();
        }
        return 1;
    case WM_FIELD_OPEN_DROPDOWN:
        break;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            // IDOK is a command and need not come from a click, so the disabled button is checked
            // here as well; without this a user lacking the change right could still store a
            // value.
            if (!IsWindowEnabled(GetDlgItem(dialog, IDOK))) return 1;
            // A field its checks refuse keeps the dialog open after their message.
            if (PvValidateScreen(screen) != 0) return 1;
            // Brings the entered values into the bound variables. It has to precede PvEndScreen,
            // since EditFieldValueDialog compares and stores those variables once PvRunModal
            // returns.
            PvGetAllFields(screen);
            PvEndScreen(screen, IDOK);
            return 1;
        }
        break;
    default: break;
    }
    return PvDefDialogProc(dialog, message, wParam, lParam);
}

INT_PTR ChooseValueProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

struct ChooseRun {
    const DefinitionRecord* definition = nullptr;
    FieldValueRecord* value = nullptr;
};
ChooseRun* g_chooseRun = nullptr;

// Copies the selected item's data, which is the table value's number, into the record. With no
// selection LB_GETCURSEL gives a negative index and the record keeps its number, so OK then counts
// as unchanged.
void TakeChosenValue(HWND dialog)
{
    const LRESULT index = SendDlgItemMessage(dialog, kTableValueList, LB_GETCURSEL);
    if (index < 0 || !g_chooseRun) return;
    g_chooseRun->value->subNumber =
        static_cast<std::uint16_t>(SendDlgItemMessage(dialog, kTableValueList, LB_GETITEMDATA, index));
}

INT_PTR ChooseValueProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    const PVSCREEN screen = PvGetScreen(dialog);
    switch (message) {
    case WM_INITDIALOG: {
        CenterWindowOnScreen(dialog);
        if (!g_chooseRun) break;
        const DefinitionRecord& definition = *g_chooseRun->definition;
        // The name in the record may fill its array without a terminator, so it is copied into a
        // zeroed buffer one byte longer.
        char name[sizeof definition.name + 1] = {};
        std::memcpy(name, definition.name, sizeof definition.name);
        SetDlgItemText(dialog, kTableValueLabel, std::string("&") + name + " :");
        FillTableValueList(dialog, kTableValueList, definition.fieldNumber, g_chooseRun->value->subNumber);
        const bool reserved = definition.fieldNumber == kCategoryFieldNumber;
        if (!(ThirdRightsWord() & kNewTableValueRight) || (reserved && !IsMasterUser()))
            EnableWindow(GetDlgItem(dialog, kNewTableValueButton), false);
        // Choosing is judged apart from adding: OK needs the change right and, for the category
        // field, HoldsReservedFieldRights, so a user may be able to do one and not the other.
        if (!(CategoriesRightsWord() & kCategoriesChangeRight) || (reserved && !HoldsReservedFieldRights()))
            EnableWindow(GetDlgItem(dialog, IDOK), false);
        PushHelpContext(kChooseValueHelp);
        SetCursor(nullptr);
        break;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            if (!IsWindowEnabled(GetDlgItem(dialog, IDOK))) return 1;
            TakeChosenValue(dialog);
            PvEndScreen(screen, IDOK);
            return 1;
        case kTableValueList:
            // A double-click stands for OK only while OK itself is enabled; otherwise it goes on
            // to the default handling.
            if (HIWORD(wParam) == LBN_DBLCLK && (CategoriesRightsWord() & kCategoriesChangeRight) &&
                IsWindowEnabled(GetDlgItem(dialog, IDOK))) {
                TakeChosenValue(dialog);
                PvEndScreen(screen, IDOK);
                return 1;
            }
            break;
        case kNewTableValueButton:
            // AddTableValue returns a nonzero number only after the value was stored. OK is still
            // needed to put that number in the record.
            if (g_chooseRun &&
                AddTableValue(dialog, GetDlgItem(dialog, kTableValueList), g_chooseRun->definition->fieldNumber))
                // The new value stays whatever button ends the dialog.
                SetDlgItemText(dialog, IDCANCEL, GetText(kTextCloseCaption));
            return 1;
        default: break;
        }
        break;
    default: break;
    }
    return PvDefDialogProc(dialog, message, wParam, lParam);
}

bool IsBlankDate(const CalendarDate& date) { return date.month < 1 || date.month > 12; }

// The longest text a new table value of a field with this limit may have.
int ValueTextLimit(int textLimit)
{
    // A limit of 12 stays 12, while 0 or anything above kDefinitionNameLength becomes
    // kDefinitionNameLength. Applying it twice gives the same result, as happens between
    // AddTableValue and AskTableValueText.
    return textLimit <= 0 || textLimit > kDefinitionNameLength ? kDefinitionNameLength : textLimit;
}

// A one-line prompt for the text of a new table value.
int AskTableValueText(HWND owner, std::uint16_t /*fieldNumber*/, int textLimit, std::string* text)
{
    // The widgets are children of this local dialog, so Qt frees them with it and the reference
    // the lambdas hold lasts as long as the buttons.
    DialogWindow dialog(owner.widget());
    dialog.setWindowTitle(QStringLiteral("New Value"));
    auto* edit = new QLineEdit(&dialog);
    edit->setMaxLength(ValueTextLimit(textLimit));
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), &dialog);
    SetDlgCtrlID(HWND(edit), 101);
    SetDlgCtrlID(HWND(ok), IDOK);
    SetDlgCtrlID(HWND(cancel), IDCANCEL);
    QObject::connect(ok, &QPushButton::clicked, &dialog, [&dialog] { dialog.endDialog(IDOK); });
    QObject::connect(cancel, &QPushButton::clicked, &dialog, [&dialog] { dialog.endDialog(IDCANCEL); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(edit);
    layout->addLayout(buttons);
    if (dialog.runModal() != IDOK) return 0;
    *text = QStringToAnsi(edit->text());
    return 1;
}

}  // namespace

void SetTableValueTextAsker(TableValueTextAsker asker) { g_textAsker = asker; }
bool IsTableValueTextAskerInstalled() { return g_textAsker != nullptr; }
bool IsMasterUser() { return CollateCompare(CurrentUserId, MasterUserName) == 0; }

int EditFieldValueDialog(HWND parent, int titleText, bool addMode, const DefinitionRecord& definition,
                         FieldValueRecord* value)
{
    if (!value) return 0;
    EditRun run;
    run.addMode = addMode;
    // The high byte is the value type, the low byte its length, decimals or year mark: 0x0202 is a
    // number with 2 decimals, 0x0314 a text of up to 20 characters.
    run.type = definition.valueFormat >> 8;
    char name[sizeof definition.name + 1] = {};
    std::memcpy(name, definition.name, sizeof definition.name);
    run.name = name;
    const int length = definition.valueFormat & 0xFF;
    // A length of 0, or one that leaves no room for the terminator in textValue, gives the largest
    // text that does.
    run.textLimit = length > 0 && length < static_cast<int>(sizeof value->textValue) ? length
                                                                                      : sizeof value->textValue - 1;
    SetCursor(LoadStandardCursor(IDC_WAIT));
    // The screen is set up while it loads: the procedure needs the run by then.
    g_editRun = &run;
    const PVSCREEN screen = PvLoadScreen(nullptr, kEditFieldValueDialog, parent, &EditValueProc);
    if (!screen) {
        g_editRun = nullptr;
        SetCursor(nullptr);
        return 0;
    }
    PvSetScreenTitle(screen, GetText(titleText));

    // The locals bound below must live until PvRunModal returns; the record itself stays untouched
    // until OK.
    CalendarDate date = value->dateMemory;
    CalendarDate dateBefore = date;
    DateFieldData dateData{};
    double number = value->numberValue;
    double numberBefore = 0;
    NumberFieldData numberData{};
    char text[sizeof value->textValue + 1] = {};
    std::string textBefore;
    switch (run.type) {
    case kRowDateValue: {
        if (IsBlankDate(date)) date = addMode ? CalendarDate{0, -1, -1} : CalendarDate{0, 0, 0};
        // A length byte of 0 marks a date without a year.
        const int keepYear = length != 0 ? 1 : 0;
        if (!keepYear && addMode) date.year = -1;
        // Taken after the blank and year adjustments, so those alone are not reported as a change.
        dateBefore = date;
        BindDateField(&date, &dateData, keepYear);
        PvBindField(screen, kValueDateField, &dateData, sizeof dateData.text);
        PvSetFieldCallback(screen, kValueDateField, &DateFieldCallback);
        break;
    }
    case kRowNumberValue: {
        // Inside the dialog a blank amount is carried as kBlankSortValue; it is turned back into
        // BlankAmount when the record is written.
        if (IsBlankAmount(number)) number = kBlankSortValue;
        numberBefore = number;
        char decimals[32];
        // A low byte of 2 appends @DECP(2) to the field's existing tag.
        std::snprintf(decimals, sizeof decimals, " @DECP(%d)", length);
        PvSetFieldTag(screen, kValueNumberField, PvGetFieldTag(screen, kValueNumberField) + decimals);
        PrepareNumberFieldText(screen, kValueNumberField, &number, &numberData);
        PvBindField(screen, kValueNumberField, &numberData, sizeof numberData.text);
        PvSetFieldCallback(screen, kValueNumberField, &NumberFieldCallback);
        break;
    }
    default: {
        // Only textLimit bytes are taken and a terminator is set, because the stored text may fill
        // its array.
        std::memcpy(text, value->textValue, static_cast<size_t>(run.textLimit));
        text[run.textLimit] = 0;
        // A blank text record holds 0xFF bytes, which no text starts with.
        if (static_cast<unsigned char>(text[0]) == 0xFF) text[0] = 0;
        textBefore = text;
        PvBindField(screen, kValueTextField, text, static_cast<size_t>(run.textLimit) + 1);
        break;
    }
    }
    PvSetHook(screen, &ScreenKeyHook);
    const INT_PTR result = PvRunModal(screen);
    g_editRun = nullptr;
    PopHelpContext();
    if (result == -1) {
        ReportDialogCreateFailure();
        return 0;
    }
    if (result != IDOK) return 0;
    bool changed = true;
    switch (run.type) {
    case kRowDateValue:
        changed = date.year != dateBefore.year || date.month != dateBefore.month || date.day != dateBefore.day;
        value->dateMemory = date;
        break;
    case kRowNumberValue:
        changed = number != numberBefore;
        value->numberValue = number == kBlankSortValue ? BlankAmount : number;
        break;
    default:
        changed = textBefore != text;
        // Cleared first so no bytes of a longer old text stay behind the new one; textLimit is
        // below the array size, so a terminator remains.
        std::memset(value->textValue, 0, sizeof value->textValue);
        std::memcpy(value->textValue, text, std::strlen(text));
        break;
    }
    // When adding, OK alone is enough: even a value left blank returns 1.
    if (!addMode && !changed) return 0;
    return 1;
}

int ChooseTableValueDialog(HWND parent, const DefinitionRecord& definition, FieldValueRecord* value)
{
    if (!value) return 0;
    // TakeChosenValue writes into the caller's record while the dialog runs, so the old number is
    // kept to restore it and to detect a change: from 3, picking 3 returns 0 and picking 5 returns
    // 1.
    const std::uint16_t before = value->subNumber;
    SetCursor(LoadStandardCursor(IDC_WAIT));
    ChooseRun run{&definition, value};
    g_chooseRun = &run;
    const PVSCREEN screen = PvLoadScreen(nullptr, kChooseTableValueDialog, parent, &ChooseValueProc);
    if (!screen) {
        g_chooseRun = nullptr;
        SetCursor(nullptr);
        return 0;
    }
    PvSetHook(screen, &ScreenKeyHook);
    PvSetUserData(screen, definition.fieldNumber);
    const INT_PTR result = PvRunModal(screen);
    g_chooseRun = nullptr;
    PopHelpContext();
    if (result == -1) {
        ReportDialogCreateFailure();
        return 0;
    }
    if (result != IDOK) {
        value->subNumber = before;
        return 0;
    }
    return value->subNumber != before ? 1 : 0;
}

std::uint16_t AddTableValue(HWND owner, HWND listBox, std::uint16_t fieldNumber, int textLimit)
{
    std::string text;
    const TableValueTextAsker ask = g_textAsker ? g_textAsker : &AskTableValueText;
    if (!ask(owner, fieldNumber, ValueTextLimit(textLimit), &text) || text.empty()) return 0;
    // Whatever the asker let through, the field it is for could not keep more.
    text = text.substr(0, static_cast<std::size_t>(ValueTextLimit(textLimit)));
    // Checked after the prompt, so a definition deleted while the user was typing is noticed
    // before a value is stored under it.
    if (DefinitionExists(fieldNumber) != 1) {
        ShowInfoMessage(kTextMissingField);
        return 0;
    }
    // The record comes first: if it fails the list box stays unchanged, and if the list box then
    // fails the value is stored all the same and its number returned.
    const std::uint16_t sub = AddTableValueRecord(fieldNumber, text.c_str());
    if (!sub) return 0;
    const LRESULT index = SendMessage(listBox, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    if (index >= 0) {
        // The returned index tells where the string landed, which in a sorted list need not be the
        // end. The item data is the number TakeChosenValue reads back.
        SendMessage(listBox, LB_SETITEMDATA, static_cast<WPARAM>(index), sub);
        SendMessage(listBox, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    }
    return sub;
}
