// The user-defined fields page of the entry editor: up to ten rows of a label and
// an edit over the editor's value list, scrolled by scroll bar 223 when there are
// more fields. Each row checks its value by its type before the page may be
// scrolled, left or confirmed.

#include <cstring>

#include "addressbook/list/entry_editor.h"
#include "addressbook/list/new_entry_keys.h"
#include "addressbook/list/private/entry_editor_pages.h"
#include "core/date_time.h"
#include "core/error_report.h"
#include "core/fields/date_text.h"
#include "core/fields/number_fields.h"
#include "core/text_store.h"
#include "data/id_counter.h"
#include "platform/ui/window_messages.h"

namespace {

inline constexpr int kRows = 10;
// Label and edit ids interleave, so row r uses 203 + 2r and 204 + 2r. Row 9 ends at 221 and 222,
// just below scroll bar 223, which leaves no ids for an eleventh row.
inline constexpr int kFirstLabel = 203;
inline constexpr int kFirstEdit = 204;
inline constexpr int kScrollBar = 223;
inline constexpr int kNewFieldButton = 201;
inline constexpr int kMessageBadDate = 32995;
inline constexpr int kTableLimit = 119;
inline constexpr int kDateLimit = 18;
inline constexpr int kNumberLimit = 22;

// Edits go straight into the context's FieldValueList, each with its own changed mark. The page
// itself keeps only position_, the field row shown at the top.
class FieldValuesPage : public EntryEditorPage {
 public:
    explicit FieldValuesPage(EntryEditorContext* context) : EntryEditorPage(kFieldValuesPage, context) {}

    bool OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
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
        // The load clears FieldValuesPending, so a later Fill shows the list as edited instead of
        // reading it again.
        EntryEditorContext& c = Context();
        if (c.FieldValuesPending) LoadEditorFieldValues(c, true);
        const int rows = CountFieldValueRows(c.FieldValueList);
        const HWND page = Page();
        if (rows > kRows) {
            // The range ends at the last field, not at the last full page: 12 fields give 0 to 11,
            // so scrolling can bring the last field to the top row.
            SendDlgItemMessage(page, kScrollBar, SBM_SETRANGE, 0, rows - 1);
            SendDlgItemMessage(page, kScrollBar, SBM_SETPOS, 0, 1);
            ShowControl(page, kScrollBar, true);
        } else {
            SendDlgItemMessage(page, kScrollBar, SBM_SETRANGE, 0, 0);
            ShowControl(page, kScrollBar, false);
        }
        position_ = 0;
        const bool mayDefine = (EditorRightsWord(2) & 0x2) && (EditorRightsWord(1) & 0x2);
        EnableControl(page, kNewFieldButton, mayDefine);
        ShowControl(page, kNewFieldButton, mayDefine);
        EnableOk(EditorRightsWord(1) & 0xE);
        ShowRows();
    }

    bool Save() override
    {
        // Checking the ten rows on screen is enough, because Scroll does not move on until the
        // rows it would hide have passed.
        if (!ValidateRows()) return false;
        for (const EditorFieldValue& v : Context().FieldValueList) Context().Result |= v.changed ? 1 : 0;
        return true;
    }

 private:
    // Maps a screen row to an index in the value list. A negative index means that no field falls
    // on that row, which ShowRows hides and ValidateRow accepts.
    int RowValue(int row) const { return FieldValueRowStart(Context().FieldValueList, position_ + row); }
    EntryEditorContext& Context() const { return const_cast<FieldValuesPage*>(this)->EntryEditorPage::Context(); }

    void ShowRows()
    {
        const HWND page = Page();
        EditorFieldValues& values = Context().FieldValueList;
        for (int row = 0; row < kRows; ++row) {
            const int label = kFirstLabel + 2 * row, edit = kFirstEdit + 2 * row;
            const int index = RowValue(row);
            const bool shown = index >= 0;
            EnableControl(page, label, shown);
            EnableControl(page, edit, shown);
            ShowControl(page, label, shown);
            ShowControl(page, edit, shown);
            if (!shown) continue;
            EditorFieldValue& v = values[index];
            SetDlgItemText(page, label, v.name + ":");
            // A table value is shown joined and read-only. ValidateRow has no case for it, so its
            // text is never written back.
            SendDlgItemMessage(page, edit, EM_SETREADONLY, v.type == kTableValue ? 1 : 0);
            switch (v.type) {
            case kTableValue:
                SendDlgItemMessage(page, edit, EM_LIMITTEXT, kTableLimit);
                SetDlgItemText(page, edit, JoinedTableValues(values, index));
                break;
            case kDateValue: {
                char text[64] = {};
                // Month 0 stands for no date and leaves the edit blank.
                if (v.date.month) FormatDateText(text, v.date.year, v.date.month, v.date.day, 0);
                SendDlgItemMessage(page, edit, EM_LIMITTEXT, kDateLimit);
                SetDlgItemText(page, edit, text);
                break;
            }
            case kNumberValue:
                // The zero goes into the value's text without a changed mark, since merely showing
                // a field must not count as an edit.
                if (v.text.empty()) v.text = "0";
                SendDlgItemMessage(page, edit, EM_LIMITTEXT, kNumberLimit);
                SetDlgItemText(page, edit, v.text);
                break;
            default:
                // For a text field a nonzero attribute is the length limit; zero falls back to
                // 119.
                SendDlgItemMessage(page, edit, EM_LIMITTEXT, v.attribute ? v.attribute : kTableLimit);
                SetDlgItemText(page, edit, v.text);
                break;
            }
        }
    }

    // The check of one row's value; false after showing why.
    bool ValidateRow(int row)
    {
        const int index = RowValue(row);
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
            // A nonzero attribute keeps the month and day only, so 14 May 1990 is held with year
            // 0. This comes before the comparison below, so typing a year into such a field is not
            // a change.
            if (v.attribute && date.month) date.year = 0;
            char shown[64] = {};
            if (date.month) FormatLongDate(date, shown);
            if (text != shown) SetDlgItemText(page, edit, shown);
            if (date.year != v.date.year || date.month != v.date.month || date.day != v.date.day) {
                v.date = date;
                v.changed = 1;
            }
            v.text = shown;
            return true;
        }
        case kNumberValue: {
            // The attribute decides the bound, and the accepted range is symmetric about zero.
            const double bound = NumberFieldBound(v.attribute);
            double value = v.number;
            char message[512] = {};
            if (!ValidateNumberRange(::GetDlgItem(page, edit), &value, v.attribute, -bound, bound, message,
                                     sizeof message)) {
                FocusEdit(edit);
                ShowInfoText("%s", message);
                return false;
            }
            // The numbers are compared, not their texts, so another spelling of the same value
            // does not mark the field as changed.
            if (value != v.number) {
                v.number = value;
                v.changed = 1;
            }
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
        default: return true;
        }
    }

    bool ValidateRows()
    {
        // Stops at the first bad row, so only one message appears. Rows checked before it have
        // already stored their values.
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
        // Thumb tracking falls into the default case, so rows are checked and redrawn when the
        // thumb is released, not during the drag.
        switch (code) {
        case SB_LINEUP: --next; break;
        case SB_LINEDOWN: ++next; break;
        case SB_PAGEUP: next -= kRows; break;
        case SB_PAGEDOWN: next += kRows; break;
        case SB_TOP: next = 0; break;
        case SB_BOTTOM: next = last; break;
        case SB_THUMBPOSITION: next = thumb; break;
        default: return;
        }
        // With 12 fields, a page down from position 5 gives 15, which is cut back to 11.
        next = std::clamp(next, 0, last);
        // The rows must be checked while position_ still has its old value, because RowValue uses
        // it to match edits to fields. On refusal the bar is put back to the old position.
        if (next == position_ || !ValidateRows()) {
            SendDlgItemMessage(Page(), kScrollBar, SBM_SETPOS, position_, 1);
            return;
        }
        position_ = next;
        SendDlgItemMessage(Page(), kScrollBar, SBM_SETPOS, position_, 1);
        ShowRows();
    }

    int position_ = 0;
};

}  // namespace

void LoadEditorFieldValues(EntryEditorContext& c, bool addEmpty)
{
    const unsigned bits = EntryValueTypeBits(EntryBuffer.RecType[0], c.GlobalEdit, c.NewTopLevel);
    // A new entry starts from the Default Entry's values. Otherwise the key in EntryBuffer says
    // whose values are read, so the buffer must already hold that entry.
    if (c.Adding && !c.GlobalEdit)
        LoadEntryFieldValues(GetDefaultEntryId(), 0, bits, true, addEmpty, &c.FieldValueList);
    else
        LoadEntryFieldValues(EntryBuffer.key.IDentification, EntryBuffer.key.Contact_Number, bits, false, addEmpty,
                             &c.FieldValueList);
    // Values taken from the Default Entry are new to this entry.
    if (c.Adding)
        for (EditorFieldValue& v : c.FieldValueList) {
            v.stored = false;
            // Marking the copied values as changed makes Save report a change even when the user
            // types nothing on the page.
            if (!v.text.empty() || v.sequence || v.date.month) v.changed = 1;
        }
    c.FieldValuesPending = 0;
}

EntryEditorPage* MakeFieldValuesPage(EntryEditorContext* context) { return new FieldValuesPage(context); }
