/*
 * Carries out the edit, add and delete commands on stored field values and keeps the pane and the
 * entry's row in step with them. The three commands open the files, lock the entry, reset the
 * fresh marks of the hidden rows, change records and then rebuild the display. Editing and
 * deleting reach a record by the position kept in its row; adding passes a prepared record to
 * InsertFieldValue, with g_addActive linking the two. Functions that change rows work on the
 * current item list, so the caller's list is pushed, the pane's loaded, changed and stored back,
 * and the caller's popped.
 */
#include "addressbook/windows/categories_commands.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstring>

#include "addressbook/windows/categories_pane.h"
#include "addressbook/windows/field_value_editors.h"
#include "addressbook/windows/field_value_rows.h"
#include "addressbook/windows/field_value_writer.h"
#include "addressbook/list/entry_rows.h"
#include "addressbook/list/open_files.h"
#include "core/busy_windows.h"
#include "core/error_report.h"
#include "core/memory.h"
#include "data/entry_record.h"
#include "data/extended_get.h"
#include "data/field_definitions.h"
#include "data/field_values.h"
#include "data/record_calls.h"
#include "framework/list_busy.h"
#include "framework/list_window.h"
#include "platform/codepage/cp1252.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_messages.h"

namespace {

constexpr int kPushFailed = 32772;
constexpr int kPopFailed = 32773;
constexpr int kTextNoMemoryForRows = 33271;
// The change bits tell TouchEntryRecord what happened to the entry's values: one bit each for an
// inserted, a changed and a deleted value.
constexpr uint32_t kChangeInserted = 0x40;
constexpr uint32_t kChangeChanged = 0x80;
constexpr uint32_t kChangeDeleted = 0x100;

// Null until SetAddUserFieldsRunner is called; AddFieldValues then falls back to AddOneFieldValue.
AddUserFieldsRunner g_addRunner = nullptr;
// Set by the Add command: the first value it stores re-writes the entry record.
bool g_addActive = false;

// The node's data must be a FieldValueRow, since the cast checks nothing. That holds for the
// pane's visible list and for its hidden one.
FieldValueRow& Row(ItemNode* node) { return *static_cast<FieldValueRow*>(node->data); }

EntryKey PaneKey()
{
    // The key starts zeroed, so bytes not covered by the id and the contact number have a fixed
    // value when the key is used for locking or copied into a record.
    EntryKey key{};
    std::memcpy(key.IDentification, FieldValuesPaneEntry.id, sizeof key.IDentification);
    key.Contact_Number = FieldValuesPaneEntry.contact;
    return key;
}

// The definition of the field (a cleared one when it is gone); 0 when found.
int ReadFieldDefinition(std::uint16_t field, DefinitionRecord* definition)
{
    // The caller's record is cleared first and the read goes into a separate buffer, so a failed
    // read leaves a cleared definition and not a half-filled one.
    InitDefinitionRecord(definition);
    char key[kDefinitionKeySize] = {};
    ClearDefinitionKey(key);
    const std::uint16_t kind = kFieldDefinition;
    // The key is put together by bytes: the record kind in bytes 0 and 1, the field number in
    // bytes 2 and 3. Field 300, for example, is looked up as kFieldDefinition followed by 300.
    std::memcpy(key, &kind, 2);
    std::memcpy(key + 2, &field, 2);
    DefinitionRecord found;
    uint32_t length = sizeof found;
    const int status = GetRecord(rm::kGetEqual, kDefinitionFile, &found, &length, key, 0, kNoLock, MainFileTable());
    if (status == 0) *definition = found;
    return status;
}

// Deletes a node of the current list; a current-node pointer naming it moves to
// the following node, or to the preceding one at the end.
void DeleteNode(ItemNode* node, ItemNode** current)
{
    // The pointer has to move before DeleteItem, because the neighbours are read from the node
    // itself. With rows A, B, C and B current, deleting B makes C current; deleting C then makes A
    // current, and deleting A leaves null.
    if (current && *current == node) *current = node->next ? node->next : node->previous;
    DeleteItem(node);
}

// The pane's list sorted with its own order, shown on `node`.
void ShowPaneOn(HWND pane, ItemNode* node)
{
    // Works on the current item list, so the caller must have pushed its own list and loaded the
    // pane's. The sort comes before the store, so the window receives the sorted order. A null
    // node keeps the window's current row.
    ListWindowData* window = GetListWindowData(pane);
    if (!window) return;
    SetItemListSorted(0);
    SortItemList(&CompareFieldValueRowsByName);
    if (node) window->current = node;
    StoreListWindowList(pane);
    UpdateListWindow(pane, window->current, true, true);
}

// What every command does at its end.
void FinishCommand(HWND pane, ItemNode** current)
{
    // The locks go first, so they are released even when the push below fails and the function
    // returns without redrawing.
    UnlockAllRecords(kFieldValueFile);
    RefreshEntryRowForFieldValues(FieldValuesPaneEntry.id, FieldValuesPaneEntry.contact);
    RestoreHiddenRowsAfterChange(pane);
    if (!PushItemList()) {
        ReportError(kPushFailed, 0, 2);
        return;
    }
    // The list is loaded again here because RestoreHiddenRowsAfterChange has stored its own result
    // in the window.
    LoadListWindowList(pane);
    ShowPaneOn(pane, current ? *current : nullptr);
    if (!PopItemList()) ReportError(kPopFailed, 0, 1);
}

// Appends a row for the stored record to the pane as its current node.
void ShowStoredRecord(HWND pane, const FieldValueRecord& record)
{
    int access = 0;
    // The row belongs to this function until AppendItem succeeds; each earlier exit has to free
    // it, and afterwards the node holds it.
    FieldValueRow* row = BuildFieldValueRow(true, record, MainFileTable(), &access);
    if (!row) {
        ReportError(kTextNoMemoryForRows, 0, 2);
        return;
    }
    // Any access value but 1 keeps the row out of the pane. The record is already stored at this
    // point and stays so.
    if (access != 1) {
        FreeMemory(row);
        return;
    }
    if (!PushItemList()) {
        FreeMemory(row);
        ReportError(kPushFailed, 0, 2);
        return;
    }
    LoadListWindowList(pane);
    ItemNode* node = AppendItem(FieldValuesPaneEntry.id, row);
    if (!node) {
        FreeMemory(row);
        ReportError(kTextNoMemoryForRows, 0, 2);
    } else {
        NoteFieldValueActivity(*row, FieldValuesPaneEntry.id, FieldValuesPaneEntry.contact);
    }
    // When the append failed the node is null, so the pane is redrawn with the current row it had.
    ShowPaneOn(pane, node);
    if (!PopItemList()) ReportError(kPopFailed, 0, 1);
}

// A list of the fields the user may see, to pick the one to add a value to.
class FieldChoice : public DefinitionListTarget {
public:
    int AddItem(const char* name) override
    {
        // Both vectors grow together, with 0 as the number until SetItemData supplies it. The
        // returned index is the one SetItemData must be given, as it is used there unchecked.
        names.push_back(name);
        numbers.push_back(0);
        return static_cast<int>(names.size()) - 1;
    }
    void SetItemData(int index, uint32_t data) override { numbers[index] = static_cast<std::uint16_t>(data); }
    std::vector<std::string> names;
    std::vector<std::uint16_t> numbers;
};

std::uint16_t AskFieldToAdd(HWND parent)
{
    FieldChoice fields;
    // Zero is the answer for no choice, whether the list could not be filled, holds no fields or
    // was cancelled, so AddOneFieldValue treats 0 as nothing to do.
    if (FillDefinitionList(1, 0, 0, nullptr, fields) != 0 || fields.names.empty()) return 0;
    DialogWindow dialog(parent.widget());
    dialog.setWindowTitle(QStringLiteral("Add User-Defined Field"));
    auto* list = new QListWidget(&dialog);
    // The names are added in the order of the vectors and the widget is not sorted, so the row
    // number chosen at the end also indexes fields.numbers.
    for (const std::string& name : fields.names) list->addItem(AnsiToQString(name));
    list->setCurrentRow(0);
    SetDlgCtrlID(HWND(list), 101);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    SetDlgCtrlID(HWND(buttons->button(QDialogButtonBox::Ok)), IDOK);
    SetDlgCtrlID(HWND(buttons->button(QDialogButtonBox::Cancel)), IDCANCEL);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&dialog] { dialog.endDialog(IDOK); });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, [&dialog] { dialog.endDialog(IDCANCEL); });
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, [&dialog] { dialog.endDialog(IDOK); });
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(list);
    layout->addWidget(buttons);
    if (dialog.runModal() != IDOK || list->currentRow() < 0) return 0;
    return fields.numbers[static_cast<size_t>(list->currentRow())];
}

// The add dialog that serves until the field definitions' own one is filled in:
// one field, one value.
void AddOneFieldValue(HWND parent)
{
    const std::uint16_t field = AskFieldToAdd(parent);
    if (!field) return;
    DefinitionRecord definition;
    if (ReadFieldDefinition(field, &definition) != 0) return;
    FieldValueRecord value;
    // The value type is the high byte of the format word: a valueFormat of 0x0302 gives type 3,
    // and the low byte plays no part here.
    const int type = definition.valueFormat >> 8;
    InitFieldValueRecord(type == kRowTableValue ? kNoFieldValue : type, &value);
    value.fieldNumber = field;
    int chosen = 0;
    if (type == kRowTableValue) {
        // A table value counts as chosen only when the dialog confirms it and a row number other
        // than 0 was set.
        chosen = ChooseTableValueDialog(parent, definition, &value) && value.subNumber != 0;
    } else {
        chosen = EditFieldValueDialog(parent, kTextAddValueTitle, true, definition, &value);
    }
    if (chosen) InsertFieldValue(&value);
}

}  // namespace

void SetAddUserFieldsRunner(AddUserFieldsRunner runner) { g_addRunner = runner; }

void ClearHiddenRowsFresh(HWND pane, std::int32_t value)
{
    ListWindowData* window = GetListWindowData(pane);
    if (!window) return;
    // The saved head is not taken to be the first node: the walk goes back to the start, so that
    // rows before it are reached too.
    ItemNode* node = window->secondList.head;
    while (node && node->previous) node = node->previous;
    for (; node; node = node->next) Row(node).fresh = value;
}

void RestoreHiddenRowsAfterChange(HWND pane)
{
    ListWindowData* window = GetListWindowData(pane);
    // Without a current row there is nothing to bring hidden rows back for, and the pane stays as
    // it is.
    if (!window || !window->current) return;
    if (!PushItemList()) {
        ReportError(kPushFailed, 0, 2);
        return;
    }
    LoadListWindowList(pane);
    // A value just added or edited stays in view with the other values of its
    // field; rows hidden before the command stay hidden.
    MoveRowsFromSavedList(&window->secondList, [window](ItemNode* node) {
        return Row(node).fresh != 1 && node != window->current;
    });
    // This pass comes second because it tests each hidden row against the current list as the
    // first pass left it. With field 7 among the shown rows, a hidden value of field 7 answers
    // false and one of field 9 answers true.
    MoveRowsFromSavedList(&window->secondList, [](ItemNode* node) {
        for (ItemNode* shown = GetFirstItem(); shown; shown = shown->next)
            if (shown != node && Row(shown).fieldNumber == Row(node).fieldNumber) return false;
        return true;
    });
    StoreListWindowList(pane);
    if (!PopItemList()) ReportError(kPopFailed, 0, 1);
}

void EditFieldValueRow(HWND parent, HWND pane, ItemNode** current)
{
    ListWindowData* window = GetListWindowData(pane);
    if (!window || !current || !*current) return;
    OpenFiles files{kEntryFile, kFieldValueFile, kDefinitionFile};
    if (!files.ok) return;
    EntryKey entry = PaneKey();
    if (LockEntryKey(kFieldValueFile, &entry, kLockWait) == 0) {
        ClearHiddenRowsFresh(pane, 0);
        // The node is kept in a local because DeleteNode changes *current while the row is being
        // replaced.
        ItemNode* node = *current;
        FieldValueRecord record;
        InitFieldValueRecord(kClearFieldValueOnly, &record);
        // A direct read takes the record's position from the first bytes of the data buffer, and
        // then overwrites the buffer with the record.
        std::memcpy(&record, &Row(node).position, sizeof Row(node).position);
        char key[kFieldValueKeySize] = {};
        uint32_t length = sizeof record;
        const int status = GetRecordDirect(kFieldValueFile, &record, &length, key, 0, kLockWait, MainFileTable());
        // The position no longer names a record, so the value went away after the row was built.
        // Only the row is dropped; the entry is not touched.
        if (status == rm::kStatusInvalidRecordAddress) {
            ShowInfoMessage(kTextValueGone);
            if (PushItemList()) {
                LoadListWindowList(pane);
                DeleteNode(node, current);
                StoreListWindowList(pane);
                PopItemList();
            }
        } else if (status == 0) {
            DefinitionRecord definition;
            ReadFieldDefinition(record.fieldNumber, &definition);
            int changed = 0;
            if ((definition.valueFormat >> 8) == kRowTableValue) {
                const std::uint16_t before = record.subNumber;
                changed = ChooseTableValueDialog(parent, definition, &record);
                if (changed) record.valueFlags = before;
            } else {
                changed = EditFieldValueDialog(parent, kTextEditValueTitle, false, definition, &record);
                if (changed) record.valueFlags = kEditedValueMark;
            }
            // A value the user may not change is not written whatever the dialog said.
            if (changed && (CategoriesRightsWord() & kCategoriesChangeRight) &&
                TouchEntryRecord(kChangeChanged, entry.IDentification, entry.Contact_Number, kLockWait) == 0) {
                // The read was given the address of length and may have altered it, so it is set
                // again to the stored size before the update.
                length = kFieldValueRecordSize;
                if (UpdateRecord(kFieldValueFile, &record, &length, key, 0, MainFileTable()) == 0) {
                    if (PushItemList()) {
                        LoadListWindowList(pane);
                        // The old row is removed and ShowStoredRecord builds a new one from the
                        // record, so the pane shows what was written. A failed update leaves the
                        // old row in place.
                        DeleteNode(node, current);
                        StoreListWindowList(pane);
                        PopItemList();
                    }
                    ShowStoredRecord(pane, record);
                }
            }
        }
    }
    FinishCommand(pane, current);
}

int InsertFieldValue(FieldValueRecord* value)
{
    // The flag is taken and cleared at once, so one Add command has the entry re-written by its
    // first call at most. With three values, the second and third calls only look the entry up.
    const bool addActive = g_addActive;
    g_addActive = false;
    const HWND pane = GetFieldValuesPane();
    if (!value || !pane) return 0;
    if (!(CategoriesRightsWord() & kCategoriesAddRight)) return 0;
    // The reserved field takes values only from users holding its own rights.
    if (value->fieldNumber == kCategoryFieldNumber && !HoldsReservedFieldRights()) return 0;
    OpenFiles files{kEntryFile, kFieldValueFile, kDefinitionFile};
    if (!files.ok) return 0;
    value->entry = PaneKey();
    if (addActive) {
        const int status =
            TouchEntryRecord(kChangeInserted, value->entry.IDentification, value->entry.Contact_Number, kLockWait);
        if (status != 0) return status;
    }
    // The look-up is left out only for the first value of an Add command on contact 0. For contact
    // 5 that first value both re-writes the entry and looks it up.
    if (!addActive || value->entry.Contact_Number != 0) {
        const int status = FindEntryByKey(value->entry.IDentification, value->entry.Contact_Number, 0);
        if (status != 0) return status;
    }
    char key[kFieldValueKeySize] = {};
    uint32_t length = kFieldValueRecordSize;
    if (InsertRecord(kFieldValueFile, value, &length, key, 0, MainFileTable()) != 0) return 0;
    ShowStoredRecord(pane, *value);
    return 0;
}

void AddFieldValues(HWND pane, HWND parent, ItemNode** current)
{
    if (!(CategoriesRightsWord() & kCategoriesAddRight) || !(ThirdRightsWord() & kThirdWordAddRight)) return;
    // Raised only after the rights check, whose return would otherwise leave it set, and lowered
    // again at the end for the case that no value was inserted.
    g_addActive = true;
    OpenFiles files{kEntryFile, kFieldValueFile, kDefinitionFile};
    EntryKey entry = PaneKey();
    if (files.ok && FindEntryByKey(entry.IDentification, entry.Contact_Number, 0) == 0 &&
        LockEntryKey(kFieldValueFile, &entry, kLockWait) == 0) {
        ClearHiddenRowsFresh(pane, 0);
        if (g_addRunner)
            g_addRunner(parent, EntryBuffer.RecType[0], entry.IDentification, entry.Contact_Number);
        else
            AddOneFieldValue(parent);
        RefreshEntryRowForFieldValues(entry.IDentification, entry.Contact_Number);
        RestoreHiddenRowsAfterChange(pane);
        if (PushItemList()) {
            LoadListWindowList(pane);
            ShowPaneOn(pane, current ? *current : nullptr);
            PopItemList();
        }
    }
    g_addActive = false;
    UnlockAllRecords(kFieldValueFile);
}

int DeleteMarkedFieldValues(HWND pane, ItemNode** current)
{
    if (!(CategoriesRightsWord() & kCategoriesDeleteRight) || !GetListWindowData(pane)) return 0;
    if (!AskOkCancel(kTextConfirmDeleteValues, MB_OKCANCEL | MB_ICONQUESTION)) return 0;
    OpenFiles files{kEntryFile, kFieldValueFile, kDefinitionFile};
    if (!files.ok) return 0;
    EntryKey entry = PaneKey();
    if (LockEntryKey(kFieldValueFile, &entry, kLockWait) != 0) return 0;
    ClearHiddenRowsFresh(pane, 0);
    int deleted = 0;
    BeginFoundBusy(pane);
    if (PushItemList()) {
        LoadListWindowList(pane);
        for (ItemNode* node = GetFirstItem(); node;) {
            // Cancel keeps the rows not reached yet; what went stays gone.
            if (PollBusy(pane, deleted)) break;
            // The successor is fetched before the row is handled, because DeleteNode may take this
            // node away.
            ItemNode* next = node->next;
            const FieldValueRow& row = Row(node);
            if ((node->flags & kItemMarked) &&
                (row.fieldNumber != kCategoryFieldNumber || HoldsReservedFieldRights())) {
                FieldValueRecord record;
                InitFieldValueRecord(kClearFieldValueOnly, &record);
                std::memcpy(&record, &row.position, sizeof row.position);
                char key[kFieldValueKeySize] = {};
                uint32_t length = sizeof record;
                const int status =
                    GetRecordDirect(kFieldValueFile, &record, &length, key, 0, kLockWait, MainFileTable());
                if (status == 0) {
                    length = sizeof record;
                    if (DeleteRecord(kFieldValueFile, &record, &length, key, 0, MainFileTable()) == 0) {
                        ++deleted;
                        DeleteNode(node, current);
                    }
                } else if (status == rm::kStatusInvalidRecordAddress) {
                    // The record is already gone, so the row goes too but is not counted. Of three
                    // marked rows with one such record, the result is 2.
                    DeleteNode(node, current);
                }
            }
            node = next;
        }
        // Stored after a cancel as well, so that the window's list no longer holds the nodes
        // deleted so far.
        StoreListWindowList(pane);
        if (!PopItemList()) ReportError(kPopFailed, 0, 1);
    } else {
        ReportError(kPushFailed, 0, 2);
    }
    // Every lock this command took goes, the entry's own included, whatever failed.
    EndBusy(pane);
    FinishCommand(pane, current);
    // The entry is re-written once for the whole command, and not at all when no record was
    // deleted.
    if (deleted) TouchEntryRecord(kChangeDeleted, entry.IDentification, entry.Contact_Number, kLockWait);
    return deleted;
}
