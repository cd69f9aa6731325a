/*
 * Gives data window documents their kind, view bar contents, list settings and stored Yes/No
 * choices. A new document runs the class library's setup, then looks up its kind by class name;
 * the following document adds its two entry buttons after that. Captions, registry paths and the
 * Yes and No words all come from the program's string resources. The document's own item list is
 * worked on by swapping it into the shared current list and back.
 */
#include "framework/base_documents.h"

#include "core/registry_access.h"
#include "core/text_store.h"
#include "platform/resources/resource_module.h"

#include <QByteArray>

#include <cstring>

namespace {

constexpr int kUserKeyText = 34232;  // the user's program key, ending in a backslash
constexpr int kYesText = 34352;
constexpr int kNoText = 34356;
constexpr int kFilterCaptionText = 34308;
constexpr int kShowAllText = 34322;
constexpr int kShowHistoryText = 34323;

struct KindOfClass {
    const char* className;
    int kind;
};
// The names must equal what GetClassName answers, letter for letter; a class missing here gets
// kDocumentOther.
constexpr KindOfClass kKindsOfClasses[] = {
    {"CClientDoc", kDocumentClient},     {"CContactDoc", kDocumentContact},
    {"CCategoryDoc", kDocumentCategory}, {"CNotesDoc", kDocumentNotes},
    {"CDocumentsDoc", kDocumentDocuments}, {"CHotlistDoc", kDocumentHotlist},
    {"CCalendarDoc", kDocumentCalendar}, {"CDiaryDoc", kDocumentDiary},
    {"CIncomeExpenseDoc", kDocumentIncomeExpense}, {"CEmailDoc", kDocumentEmail},
};

// No separator is added, since the first text already ends in a backslash.
std::string UserSettingsKey(int sectionText)
{
    return ProgramString(kUserKeyText) + ProgramString(sectionText);
}

}  // namespace

std::string ProgramString(int number)
{
    const ResourceModule* module = GetResourceModule();
    if (!module)
        return {};
    const auto text = module->FindString(static_cast<std::uint32_t>(number));
    return text ? std::string(*text) : std::string();
}

int DocumentKindOfClass(const char* className)
{
    for (const KindOfClass& entry : kKindsOfClasses)
        if (std::strcmp(entry.className, className) == 0)
            return entry.kind;
    return kDocumentOther;
}

CBaseOleDocument::CBaseOleDocument()
{
    InitItemListState(&ownList_);
    text3_ = ProgramString(kShowAllText);
    text4_ = ProgramString(kShowHistoryText);
}

CBaseOleDocument::~CBaseOleDocument()
{
    FreeList();
}

bool CBaseOleDocument::OnNewDocument()
{
    if (!COleDocument::OnNewDocument())
        return false;
    // The kind is set here and not in the constructor, where the virtual GetClassName would not
    // yet reach the derived class.
    SetDocumentKind();
    return true;
}

void CBaseOleDocument::SetDocumentKind()
{
    documentKind_ = DocumentKindOfClass(GetClassName());
}

int CBaseOleDocument::SetDescriptionId(int id)
{
    const int old = descriptionId_;
    descriptionId_ = id;
    return old;
}

int CBaseOleDocument::GetViewBarBitmap(int size) const
{
    switch (size) {
    case 16: return viewBarBitmaps_[0];
    case 24: return viewBarBitmaps_[1];
    case 32: return viewBarBitmaps_[2];
    default: return 0;
    }
}

int CBaseOleDocument::GetSectionButtonCount(int index) const
{
    if (index < 0 || index >= static_cast<int>(sectionButtons_.size()))
        return -1;
    return static_cast<int>(sectionButtons_[static_cast<std::size_t>(index)]);
}

int CBaseOleDocument::GetListSetting(int which) const
{
    // For example, 2 reads listSettings_[1], while 7 simply answers 7.
    return which >= 1 && which <= 3 ? listSettings_[which - 1] : which;
}

int CBaseOleDocument::SetListSetting(int value, int which)
{
    if (which < 1 || which > 3)
        return value;
    const int old = listSettings_[which - 1];
    listSettings_[which - 1] = value;
    return old;
}

int CBaseOleDocument::FreeList()
{
    // The item list functions work on one shared current list, so that list is put aside first and
    // brought back by PopItemList at the end.
    if (!PushItemList())
        return 0;
    LoadItemListState(&ownList_);
    // The data pointers are cleared before the nodes are freed, so that freeing cannot reach data
    // owned elsewhere.
    for (ItemNode* node = ::GetFirstItem(); node; node = node->next)
        node->data = nullptr;
    FreeItemList();
    // The emptied state must be stored back, or ownList_ would still refer to freed nodes.
    StoreItemListState(&ownList_);
    PopItemList();
    return 1;
}

bool CBaseOleDocument::ReadYesNoSetting(int sectionText, int valueText)
{
    RegistryKey key;
    if (key.Create(HKEY_CURRENT_USER, UserSettingsKey(sectionText).c_str()) != ERROR_SUCCESS)
        return false;
    std::string value;
    const bool read = key.GetString(ProgramString(valueText).c_str(), &value) == ERROR_SUCCESS;
    key.Close();
    // Both sides are put in upper case, so "yes" and "YES" count alike. A value that could not be
    // read is false.
    return read && QByteArray::fromStdString(value).toUpper() == QByteArray::fromStdString(ProgramString(kYesText)).toUpper();
}

void CBaseOleDocument::WriteYesNoSetting(int sectionText, int valueText, bool yes)
{
    RegistryKey key;
    if (key.Create(HKEY_CURRENT_USER, UserSettingsKey(sectionText).c_str()) != ERROR_SUCCESS)
        return;
    key.SetString(ProgramString(valueText).c_str(), ProgramString(yes ? kYesText : kNoText).c_str());
    key.Close();
}

bool CBaseFollowingDoc::OnNewDocument()
{
    if (!CBaseOleDocument::OnNewDocument())
        return false;
    viewBarBitmaps_[0] = 259;
    viewBarBitmaps_[1] = 260;
    viewBarBitmaps_[2] = 261;
    // The leading 0 is a separator, so three entries stand for two buttons, the number set for the
    // first section below.
    buttons_ = {0, kCommandPreviousEntry, kCommandNextEntry};
    caption1_ = ProgramString(kFilterCaptionText);
    sectionButtons_[0] = 2;
    return true;
}
