/*
 * Sets up the document behind the Categories window and the template that pairs it with its frame
 * and view. The constructor gives the starting list settings; OnNewDocument adds the button
 * bitmaps, commands and filter caption once the base class has accepted the new document.
 */
#include "addressbook/windows/categories_window.h"

#include <QComboBox>

#include "addressbook/windows/field_value_rows.h"
#include "platform/codepage/cp1252.h"
#include "platform/ui/document.h"

namespace {

constexpr int kCategoriesViewBitmap = 293;

}  // namespace

CCategoryDoc::CCategoryDoc()
{
    documentKind_ = kDocumentCategory;
    viewBitmaps_[0] = kCategoriesViewBitmap;
    listSettings_[0] = kFilterAll;
}

bool CCategoryDoc::OnNewDocument()
{
    if (!CBaseFollowingDoc::OnNewDocument()) return false;
    viewBarBitmaps_[0] = 259;
    viewBarBitmaps_[1] = 260;
    viewBarBitmaps_[2] = 261;
    buttons_ = {0, kCommandPreviousEntry, kCommandNextEntry};
    caption1_ = ProgramString(kTextFilterCaption);
    return true;
}

int CCategoryDoc::FillFilterCombo(QComboBox* combo)
{
    if (!combo) return 0;
    combo->clear();
    for (int filter = kFilterAll; filter <= kFilterAlphanumeric; ++filter)
        combo->addItem(AnsiToQString(ProgramString(kTextFilterAll + filter)), filter);
    // A setting of -1 leaves the first item selected. Another value without an item makes findData
    // answer -1, which clears the selection.
    const int wanted = GetListSetting(1);
    if (wanted != -1) combo->setCurrentIndex(combo->findData(wanted));
    return combo->count();
}

CDocTemplate* CreateCategoriesTemplate(int resource)
{
    return new CMultiDocTemplate(
        static_cast<UINT>(resource), [] { return new CCategoryDoc; }, [] { return new CCategoryWnd; },
        [] { return new CCategoryView; });
}
