/*
 * Configures the Address Book's document and fills its combo box of column setups. The constructor
 * and OnNewDocument set bitmaps, buttons and caption, the latter only once the base class has
 * succeeded. FillViewCombo hands the current list's setup number to FillColumnSetupCombo, and the
 * template creates document, window and view together.
 */
#include "addressbook/windows/address_book_window.h"

#include <QComboBox>

#include "addressbook/list/column_setup.h"
#include "addressbook/list/list_state.h"
#include "platform/codepage/cp1252.h"
#include "platform/ui/document.h"

namespace {

constexpr int kNormalViewBitmap = 286;
constexpr int kColumnSetupCommand = 33202;
constexpr int kSearchAllFieldsCommand = 33404;

}  // namespace

CClientDoc::CClientDoc()
{
    documentKind_ = kDocumentClient;
    viewBitmaps_[0] = kNormalViewBitmap;
    listSettings_[0] = -1;
    // The framework reads this option of the Address Book's document only.
    optionWords[0] = 1;
}

bool CClientDoc::OnNewDocument()
{
    if (!CBaseOleDocument::OnNewDocument()) return false;
    viewBarBitmaps_[0] = 204;
    viewBarBitmaps_[1] = 231;
    viewBarBitmaps_[2] = 230;
    buttons_ = {0, kColumnSetupCommand, kSearchAllFieldsCommand};
    sectionButtons_[0] = 2;
    caption1_ = ProgramString(kTextColumnsCaption);
    return true;
}

int FillColumnSetupCombo(QComboBox* combo, CBaseOleDocument& document, bool selectionInProgress, int inUse)
{
    if (!combo) return 0;
    // During a selection the items stay as they are and only the current one is moved to the
    // document's setting; refilling would clear the list being chosen from.
    if (selectionInProgress) {
        const int wanted = document.GetListSetting(1);
        if (wanted != -1) {
            const int index = combo->findData(wanted);
            if (index >= 0) combo->setCurrentIndex(index);
        }
        return combo->count();
    }
    combo->clear();
    for (const ColumnSetupChoice& choice : ReadColumnSetupChoices(inUse))
        combo->addItem(AnsiToQString(choice.name), choice.number);
    const int index = combo->findData(inUse);
    combo->setCurrentIndex(index);
    // If inUse isn't among the choices, findData gives -1, which leaves the combo without a
    // current item, and the document stores 0 instead.
    document.SetListSetting(index >= 0 ? inUse : 0, 1);
    return combo->count();
}

int CClientDoc::FillViewCombo(QComboBox* combo)
{
    return FillColumnSetupCombo(combo, *this, selectionInProgress, CurrentListState->setupNumber);
}

void CClientDoc::ClearViewCombo(QComboBox* combo)
{
    if (combo) combo->clear();
}

CDocTemplate* CreateAddressBookTemplate(int resource)
{
    return new CMultiDocTemplate(
        static_cast<UINT>(resource), [] { return new CClientDoc; }, [] { return new CClientWnd; },
        [] { return new CClientView; });
}
