// The user-defined fields page of the entry editor: up to ten rows of a label and
// an edit over the editor's value list, scrolled by scroll bar 223 when there are
// more fields. Each row checks its value by its type before the page may be
// scrolled, left or confirmed.

#include <algorithm>

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstring>
#include <memory>
#include <set>

#include "addressbook/entry/entry_editor.h"
#include "addressbook/entry/new_entry_keys.h"
#include "addressbook/entry/private/entry_editor_pages.h"
#include "core/date_time.h"
#include "core/error_report.h"
#include "core/fields/date_text.h"
#include "core/fields/number_fields.h"
#include "core/text_store.h"
#include "data/field_definitions.h"
#include "data/id_counter.h"
#include "platform/codepage/cp1252.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/window_messages.h"

namespace {

inline constexpr int kRows = 10;
// Labels and edits alternate: row 0 uses 203 and 204, row 9 uses 221 and 222, just below the
// scroll bar's 223.
inline constexpr int kFirstLabel = 203;
inline constexpr int kFirstEdit = 204;
inline constexpr int kScrollBar = 223;
inline constexpr int kNewFieldButton = 201;
inline constexpr int kMessageBadDate = 32995;
// Also the upper limit for text values, both in the edit and when the text is taken over.
inline constexpr int kTableLimit = 119;
inline constexpr int kDateLimit = 18;
inline constexpr uint8_t kAnnualDateAttribute = 1;
inline constexpr int kNumberLimit = 22;

// Collects names with their sub-numbers. AddItem appends with sub-number 0 and returns the index,
// which SetItemData then uses to fill in the number, so the index passed back must be one that
// AddItem gave.
class TableValueNames : public DefinitionListTarget {
 public:
    int AddItem(const char* name) override
    {
        items.push_back({name, 0});
        return static_cast<int>(items.size()) - 1;
    }
    void SetItemData(int index, uint32_t data) override { items[index].second = static_cast<uint16_t>(data); }
    std::vector<std::pair<std::string, uint16_t>> items;
};

// The table values of one field as check boxes: the values chosen for the entry
// are checked; OK makes the list of values the checked ones.
class TableValueChooser : public DialogWindow {
 public:
    TableValueChooser(QWidget* owner, const std::string& fieldName,
                      const std::vector<std::pair<std::string, uint16_t>>& values, const std::set<uint16_t>& chosen)
        : DialogWindow(owner)
    {
        setWindowTitle(AnsiToQString(fieldName));
        list_ = new QListWidget(this);
        for (const auto& [name, sub] : values) {
            auto* item = new QListWidgetItem(AnsiToQString(name), list_);
            // The sub-number travels with the item, so Chosen does not depend on the text, and two
            // values of the same name stay distinct.
            item->setData(Qt::UserRole, static_cast<int>(sub));
            // Setting a check state, even unchecked, is what makes the list show a box for the
            // item.
            item->setCheckState(chosen.count(sub) ? Qt::Checked : Qt::Unchecked);
        }
        auto* ok = new QPushButton(QStringLiteral("OK"), this);
        auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
        SetDlgCtrlID(HWND(ok), IDOK);
        SetDlgCtrlID(HWND(cancel), IDCANCEL);
        SetDlgCtrlID(HWND(list_), kChooserList);
        QObject::connect(ok, &QPushButton::clicked, this, [this] { endDialog(IDOK); });
        QObject::connect(cancel, &QPushButton::clicked, this, [this] { endDialog(IDCANCEL); });
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        buttons->addWidget(ok);
        buttons->addWidget(cancel);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(list_);
        layout->addLayout(buttons);
        // Escape and the close button arrive as IDCANCEL, Enter as IDOK.
        auto previous = std::make_shared<WindowProcedure>();
        *previous = SubclassWindow(HWND(this), [this, previous](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
            if (m == WM_COMMAND && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) {
                endDialog(LOWORD(wp));
                return 0;
            }
            // The previous procedure is known only after SubclassWindow returns, while the lambda
            // has to exist before. The shared pointer lets the lambda read it once it has been
            // filled in.
            return CallWindowProc(*previous, w, m, wp, lp);
        });
    }
    // Reads the boxes as they stand, so it is meant for after the dialog has ended with OK and
    // while the chooser object still exists.
    std::set<uint16_t> Chosen() const
    {
        std::set<uint16_t> chosen;
        for (int i = 0; i < list_->count(); ++i)
            if (list_->item(i)->checkState() == Qt::Checked)
                chosen.insert(static_cast<uint16_t>(list_->item(i)->data(Qt::UserRole).toInt()));
        return chosen;
    }
    static constexpr int kChooserList = 101;

 private:
    QListWidget* list_;
};

// Ten fixed pairs of controls act as a window onto the value list, beginning at row position_. The
// controls are reused when the page scrolls, so what was typed must pass through ValidateRow into
// the list before position_ changes or the rows are drawn again from the list.
class FieldValuesPage : public EntryEditorPage {
 public:
    explicit FieldValuesPage(EntryEditorContext* context) : EntryEditorPage(kFieldValuesPage, context) {}

    bool OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        // Scroll messages of other controls go on to the base class. The low word of wParam is the
        // scroll code, the high word the thumb position.
        if (message == WM_VSCROLL && GetDlgCtrlID(HandleFromParam(lParam)) == kScrollBar) {
            Scroll(LOWORD(wParam), HIWORD(wParam));
            *result = 0;
            return true;
        }
        return EntryEditorPage::OnWndMsg(message, wParam, lParam, result);
    }

 protected:
    void Fill() override
    {
        EntryEditorContext& c = Context();
        // The load clears the pending mark, so a later Fill keeps the list with its unsaved edits
        // and does not read the file again.
        if (c.FieldValuesPending) LoadEditorFieldValues(c, true);
        const int rows = CountFieldValueRows(c.FieldValueList);
        const HWND page = Page();
        if (rows > kRows) {
            // The range covers every row as a possible first row: 12 rows give 0 to 11, and at 11
            // a single row is shown.
            SendDlgItemMessage(page, kScrollBar, SBM_SETRANGE, 0, rows - 1);
            SendDlgItemMessage(page, kScrollBar, SBM_SETPOS, 0, 1);
            ShowControl(page, kScrollBar, true);
        } else {
            SendDlgItemMessage(page, kScrollBar, SBM_SETRANGE, 0, 0);
            ShowControl(page, kScrollBar, false);
        }
        // Matches the bar, which starts at its lowest position. Each Fill therefore returns the
        // page to the top.
        position_ = 0;
        // Without the new-field dialog of the field definitions the button stays away.
        const bool mayDefine =
            NewUserFieldRunner && (EditorRightsWord(2) & 0x2) && (EditorRightsWord(1) & 0x2);
        // The button needs the dialog to be present and bit 2 set in both rights words.
        EnableControl(page, kNewFieldButton, mayDefine);
        ShowControl(page, kNewFieldButton, mayDefine);
        EnableOk(EditorRightsWord(1) & 0xE);
        // Fill runs again after a field has been added, and a second pass would stack another
        // procedure on every edit.
        if (!subclassed_) {
            subclassed_ = true;
            for (int row = 0; row < kRows; ++row) {
                const HWND edit = ::GetDlgItem(page, kFirstEdit + 2 * row);
                auto previous = std::make_shared<WindowProcedure>();
                *previous = SubclassWindow(edit, [this, row, previous](HWND w, UINT m, WPARAM wp, LPARAM lp) {
                    LRESULT answer = 0;
                    // The row captured here is the place on the page, not a field. TableRowMessage
                    // looks up the field at each message, so the same procedure stays right after
                    // scrolling.
                    if (TableRowMessage(row, m, wp, &answer)) return answer;
                    return CallWindowProc(*previous, w, m, wp, lp);
                });
            }
        }
        ShowRows();
    }

    bool OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        if (LOWORD(wParam) == kNewFieldButton && HIWORD(wParam) == BN_CLICKED) {
            // The rows are checked first because adding a field ends in Fill, which redraws the
            // edits from the list and would lose text not yet taken over.
            if (ValidateRows()) AddUserFieldFromEditor();
            return true;
        }
        return EntryEditorPage::OnCommand(wParam, lParam);
    }

    // Checking the visible rows is enough: the others were checked before they were scrolled away.
    // Bit 1 of Result is set when at least one value has changed, including table values marked
    // deleted.
    bool Save() override
    {
        if (!ValidateRows()) return false;
        for (const EditorFieldValue& v : Context().FieldValueList) Context().Result |= v.changed ? 1 : 0;
        return true;
    }

 private:
    // Translates a place on the page into an index in the value list: with position_ 3, place 2 is
    // list row 5. The answer is -1 when the list has no such row.
    int RowValue(int row) const { return FieldValueRowStart(Context().FieldValueList, position_ + row); }
    // Lets const methods such as RowValue reach the base class's context.
    EntryEditorContext& Context() const { return const_cast<FieldValuesPage*>(this)->EntryEditorPage::Context(); }

    void ShowRows()
    {
        const HWND page = Page();
        EditorFieldValues& values = Context().FieldValueList;
        for (int row = 0; row < kRows; ++row) {
            const int label = kFirstLabel + 2 * row, edit = kFirstEdit + 2 * row;
            const int index = RowValue(row);
            const bool shown = index >= 0;
            // Pairs beyond the end of the list are both hidden and disabled, so none of them can
            // take the focus.
            EnableControl(page, label, shown);
            EnableControl(page, edit, shown);
            ShowControl(page, label, shown);
            ShowControl(page, edit, shown);
            if (!shown) continue;
            EditorFieldValue& v = values[index];
            SetDlgItemText(page, label, v.name + ":");
            // Set for each row on every redraw, because the same edit may have shown another type
            // before scrolling. Table values are changed only through the chooser.
            SendDlgItemMessage(page, edit, EM_SETREADONLY, v.type == kTableValue ? 1 : 0);
            switch (v.type) {
            case kTableValue:
                SendDlgItemMessage(page, edit, EM_LIMITTEXT, kTableLimit);
                SetDlgItemText(page, edit, JoinedTableValues(values, index));
                break;
            case kDateValue: {
                char text[64] = {};
                if (v.date.month) FormatLongDate(v.date, text);
                SendDlgItemMessage(page, edit, EM_LIMITTEXT, kDateLimit);
                SetDlgItemText(page, edit, text);
                break;
            }
            case kNumberValue:
                // The text is filled in without a changed mark, so merely showing an empty number
                // field does not cause a 0 to be stored.
                if (v.text.empty()) v.text = "0";
                SendDlgItemMessage(page, edit, EM_LIMITTEXT, kNumberLimit);
                SetDlgItemText(page, edit, v.text);
                break;
            default:
                // A text value is stored in at most kTableLimit characters, whatever
                // longer length its definition names.
                SendDlgItemMessage(page, edit, EM_LIMITTEXT,
                                   v.attribute ? std::min<int>(v.attribute, kTableLimit) : kTableLimit);
                SetDlgItemText(page, edit, v.text);
                break;
            }
        }
    }

    // The check of one row's value; false after showing why.
    bool ValidateRow(int row)
    {
        const int index = RowValue(row);
        // A place without a value has nothing to check and must not hold up the page.
        if (index < 0) return true;
        EditorFieldValue& v = Context().FieldValueList[index];
        const HWND page = Page();
        const int edit = kFirstEdit + 2 * row;
        std::string text = GetDlgItemText(page, edit);
        switch (v.type) {
        case kDateValue: {
            if (text.size() > 38) text.resize(38);
            CalendarDate date{0, 0, 0};
            if (!ValidateDateValue(&date, text.c_str(), 0)) {
                FocusEdit(edit);
                ShowInfoMessage(kMessageBadDate);
                return false;
            }
            // Only the annual mark (1) drops the year: folders carry other bytes there.
            if (v.attribute == kAnnualDateAttribute && date.month) date.year = 0;
            char shown[64] = {};
            if (date.month) FormatLongDate(date, shown);
            // Puts the date back in its long form, so different ways of typing the same date end
            // up looking alike.
            if (text != shown) SetDlgItemText(page, edit, shown);
            // The parts are compared, not the text, so retyping the same date in another form does
            // not mark it changed. A date that ends up with month 0 counts as empty, and the write
            // then removes its record.
            if (date.year != v.date.year || date.month != v.date.month || date.day != v.date.day) {
                v.date = date;
                v.changed = 1;
            }
            v.text = shown;
            return true;
        }
        case kNumberValue: {
            // The same limit holds on both sides of zero: 3 decimals allow from
            // -999,999,999,999.999 to 999,999,999,999.999.
            const double bound = NumberFieldBound(v.attribute);
            double value = v.number;
            char message[512] = {};
            if (!ValidateNumberRange(::GetDlgItem(page, edit), &value, v.attribute, -bound, bound, message,
                                     sizeof message)) {
                FocusEdit(edit);
                ShowInfoText("%s", message);
                return false;
            }
            if (value != v.number) {
                v.number = value;
                v.changed = 1;
            }
            // Read from the edit again after the check, so the list holds the text as the control
            // now shows it.
            v.text = GetDlgItemText(page, edit);
            return true;
        }
        case kTextValue: {
            if (text.size() > kTableLimit) text.resize(kTableLimit);
            if (text != v.text) {
                v.text = text;
                v.changed = 1;
            }
            return true;
        }
        // Table values have nothing to take over, since the chooser writes to the list directly.
        default: return true;
        }
    }

    // Stops at the first row that fails, so only one message appears. Rows above it have already
    // been taken over into the list.
    bool ValidateRows()
    {
        for (int row = 0; row < kRows; ++row)
            if (!ValidateRow(row)) return false;
        return true;
    }

    void FocusEdit(int edit)
    {
        if (QWidget* w = ::GetDlgItem(Page(), edit).widget()) w->setFocus();
    }

    void Scroll(int code, int thumb)
    {
        const int rows = CountFieldValueRows(Context().FieldValueList);
        if (rows <= kRows) return;
        const int last = rows - 1;
        int next = position_;
        switch (code) {
        case SB_LINEUP: --next; break;
        case SB_LINEDOWN: ++next; break;
        case SB_PAGEUP: next -= kRows; break;
        case SB_PAGEDOWN: next += kRows; break;
        case SB_TOP: next = 0; break;
        case SB_BOTTOM: next = last; break;
        // The thumb counts when it is released; codes not listed here, such as those sent during
        // the drag, change nothing.
        case SB_THUMBPOSITION: next = thumb; break;
        default: return;
        }
        // With 14 rows, page down goes from 0 to 10, and a second one asks for 20 and stops at 13.
        next = std::clamp(next, 0, last);
        // The check has to run while position_ is still the old one, since RowValue uses it to
        // match each edit to its field. If it fails, or there is no move, the bar is set back to
        // the current position.
        if (next == position_ || !ValidateRows()) {
            SendDlgItemMessage(Page(), kScrollBar, SBM_SETPOS, position_, 1);
            return;
        }
        position_ = next;
        SendDlgItemMessage(Page(), kScrollBar, SBM_SETPOS, position_, 1);
        ShowRows();
    }

    // A table row takes no typed text: the keys that would change it, and clicks,
    // open the chooser of the field's values instead.
    bool TableRowMessage(int row, UINT message, WPARAM wParam, LRESULT* answer)
    {
        const int index = RowValue(row);
        if (index < 0 || Context().FieldValueList[index].type != kTableValue) return false;
        // Tab is let through so that the keyboard can still leave the edit. Of the key-down
        // messages only Insert and Delete open the chooser, so the arrow keys keep working in the
        // text.
        const bool opens = message == WM_CHAR ? wParam != '\t'
                           : message == WM_KEYDOWN ? wParam == VK_INSERT || wParam == VK_DELETE
                                                   : message == WM_LBUTTONDBLCLK;
        if (!opens) return false;
        *answer = 0;
        ChooseTableValues(row);
        return true;
    }

    void ChooseTableValues(int row)
    {
        EditorFieldValues& values = Context().FieldValueList;
        const int index = RowValue(row);
        if (index < 0) return;
        // Field and name are copied because the list may grow or be sorted below, which would
        // leave a reference to the element dangling.
        const uint16_t field = values[index].fieldNumber;
        const std::string name = values[index].name;
        // The picker gets the list itself and makes its changes there, so all that remains is to
        // redraw the rows.
        if (TableValuesPickerRunner) {
            TableValuesPickerRunner(Page(), field, name.c_str(), &values);
            ShowRows();
            return;
        }
        TableValueNames names;
        FillDefinitionList(2, field, 0, nullptr, names);
        // The empty row (sequence 0) and deleted values are not checked, so the boxes show the
        // unsaved state of the list and not what is in the file.
        std::set<uint16_t> chosen;
        for (const EditorFieldValue& v : values)
            if (v.fieldNumber == field && v.sequence && v.state != 1) chosen.insert(v.sequence);
        TableValueChooser chooser(Page().widget() ? Page().widget()->window() : nullptr, name, names.items, chosen);
        // Anything but OK leaves the list and its marks as they were.
        if (chooser.runModal() != IDOK) return;
        ApplyChosenTableValues(&values, field, names.items, chooser.Chosen());
        ShowRows();
    }

    // Button 201: a field defined on the spot joins the rows when it applies here.
    void AddUserFieldFromEditor()
    {
        if (!NewUserFieldRunner) return;
        DefinitionRecord definition;
        InitDefinitionRecord(&definition);
        if (!NewUserFieldRunner(Page(), static_cast<int>(Context().FieldValueList.size()), &definition) ||
            !definition.name[0])
            return;
        // The whole definition goes in: its usage and owner as chosen, not defaults.
        if (InsertNewFieldDefinition(&definition) != 0) return;
        // Read only after the insert, which receives the definition by address and so can set its
        // number.
        const uint16_t number = definition.fieldNumber;
        EntryEditorContext& c = Context();
        const char kind = EntryBuffer.RecType[0];
        const unsigned applies = definition.appliesTo;
        // For kind '3' a field with applies-to 4 fits and one with 1 does not; for a new top-level
        // entry both fit. Global edit and kind '5' take every field. A field that does not fit is
        // still defined, but gets no row here.
        const bool fits = c.GlobalEdit || kind == '5' || (kind == '1' && (applies & kAppliesCompany)) ||
                          (kind == '2' && (applies & kAppliesIndividual)) ||
                          (c.NewTopLevel ? (applies & (kAppliesCompany | kAppliesContact)) != 0
                                         : (kind == '3' && (applies & kAppliesContact)));
        if (fits) {
            // The new row is empty and unmarked, so nothing is stored for the entry until a value
            // is entered.
            c.FieldValueList.push_back(EmptyFieldValue(number, definition.name, definition.valueFormat, applies));
            SortEditorFieldValues(&c.FieldValueList);
        }
        // The row count may now have passed ten, so the scroll bar has to be set up again along
        // with the rows.
        Fill();
    }

    // The list row shown in the first pair of controls, from 0 to the row count less one.
    int position_ = 0;
    bool subclassed_ = false;
};

}  // namespace

NewUserFieldDialog NewUserFieldRunner = nullptr;
TableValuesPicker TableValuesPickerRunner = nullptr;

// A new entry takes its starting values from contact 0 of the Default Entry, limited to fields
// that apply to its type. Otherwise the entry's own values are read, including those of fields
// that do not apply.
void LoadEditorFieldValues(EntryEditorContext& c, bool addEmpty)
{
    const unsigned bits = EntryValueTypeBits(EntryBuffer.RecType[0], c.GlobalEdit, c.NewTopLevel);
    if (c.Adding && !c.GlobalEdit)
        LoadEntryFieldValues(GetDefaultEntryId(), 0, bits, true, addEmpty, &c.FieldValueList);
    else
        LoadEntryFieldValues(EntryBuffer.key.IDentification, EntryBuffer.key.Contact_Number, bits, false, addEmpty,
                             &c.FieldValueList);
    // Values taken from the Default Entry are new to this entry.
    if (c.Adding)
        for (EditorFieldValue& v : c.FieldValueList) {
            // The records that were read belong to the Default Entry, so the write must insert new
            // ones and not look for them under this entry.
            v.stored = false;
            // Without the mark the write would skip the copied values. A number read from file has
            // a text even when it is 0, so it is copied too, while the empty rows stay unmarked.
            if (!v.text.empty() || v.sequence || v.date.month) v.changed = 1;
        }
    c.FieldValuesPending = 0;
}

EntryEditorPage* MakeFieldValuesPage(EntryEditorContext* context) { return new FieldValuesPage(context); }
