/*
 * Builds views that live inside other windows, each with a document kept alive by a PaneDocuments
 * list, and gives windows a replaceable store for their settings. CreatePageTabs registers a
 * function for each page; when it runs, it goes through CreatePaneOrNotice to
 * PaneDocuments::Create, which joins view and document and starts them. The setting functions
 * share one store and pass calls on to those of its functions that are set.
 */
#include "addressbook/windows/pane_views.h"

#include <QWidget>
#include <algorithm>
#include <new>

#include "framework/base_documents.h"
#include "framework/no_rights_view.h"
#include "framework/tab_window.h"
#include "platform/ui/document.h"
#include "platform/ui/view.h"

// The views are detached but not deleted, since their parent widgets own them. The list is copied
// because RemoveView changes the document's own.
PaneDocuments::~PaneDocuments()
{
    for (auto& document : documents_) {
        const std::vector<CView*> views = document->GetViews();
        for (CView* view : views) document->RemoveView(view);
    }
}

CView* PaneDocuments::Create(QWidget* parent, const PaneMaker& maker, int id)
{
    if (!maker.document || !maker.view) return nullptr;
    std::unique_ptr<CDocument> document;
    CView* view = nullptr;
    try {
        document.reset(maker.document());
        view = maker.view();
    } catch (const std::bad_alloc&) {
        // When a maker throws, view is still null, and a document already made is freed by its
        // unique_ptr.
        delete view;
        return nullptr;
    }
    if (!document || !view) {
        delete view;
        return nullptr;
    }
    // The window holding the page closes its documents; the last view going must
    // not close one by itself.
    document->m_bAutoDelete = false;
    view->setParent(parent);
    view->setObjectName(QString::number(id));
    // Joined before OnCreate because a view may look for its document there, as the Notes view
    // does to decide whether to list.
    document->AddView(view);
    // A failed OnCreate skips OnNewDocument. The view is unlinked before it is deleted; the
    // document, not yet in documents_, goes with its unique_ptr.
    if (view->OnCreate() == -1 || !document->OnNewDocument()) {
        view->OnDestroy();
        document->RemoveView(view);
        delete view;
        return nullptr;
    }
    if (parent) view->setGeometry(parent->rect());
    view->show();
    documents_.push_back(std::move(document));
    return view;
}

// The document is fetched first, as the view cannot be asked once deleted. Erasing its list entry
// frees it; a document not in the list is only detached.
void PaneDocuments::Destroy(CView* view)
{
    if (!view) return;
    CDocument* document = view->GetDocument();
    view->OnDestroy();
    if (document) document->RemoveView(view);
    delete view;
    documents_.erase(std::remove_if(documents_.begin(), documents_.end(),
                                    [document](const auto& d) { return d.get() == document; }),
                     documents_.end());
}

QWidget* CreatePaneOrNotice(PaneDocuments& documents, QWidget* parent, const PaneMaker& maker, int id)
{
    if (maker.document && maker.view) return documents.Create(parent, maker, id);
    auto* notice = new NoRightsPanel(parent);
    notice->SetTextId(kNotAvailableText);
    notice->setObjectName(QString::number(id));
    if (parent) notice->setGeometry(parent->rect());
    notice->show();
    return notice;
}

std::string TabLabel(int number, const char* fallback)
{
    std::string text = ProgramString(number);
    return text.empty() ? std::string(fallback) : text;
}

std::unique_ptr<SECTabWnd> CreatePageTabs(QWidget* host, unsigned style, int id, const std::vector<PageSpec>& pages,
                                          PaneDocuments& documents)
{
    auto tabs = std::make_unique<SECTabWnd>();
    if (!tabs->CreateTabWindow(HWND(host), style, id)) return nullptr;
    for (const PageSpec& page : pages) {
        // The page function keeps its own copy of the maker, so it does not depend on the pages
        // vector. It holds documents by reference, though: that list must live as long as pages
        // can be made.
        const PaneMaker maker = page.maker;
        tabs->AddPage(
            [&documents, maker](HWND parent, const RECT&, int pageId) {
                QWidget* made = CreatePaneOrNotice(documents, parent.widget(), maker, pageId);
                return made ? HWND(made) : HWND();
            },
            TabLabel(page.label, page.fallback), page.id);
    }
    tabs->ScrollToTab(0);
    tabs->SelectPageAt(0);
    return tabs;
}

void FillWithFirstTwoChildren(QWidget* host, QSize size)
{
    int placed = 0;
    // children() runs in creation order unless widgets are raised or lowered. Layouts and other
    // non-widgets, and top-level windows such as dialogs, do not count towards the two.
    for (QObject* child : host->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget || widget->isWindow()) continue;
        widget->setGeometry(0, 0, size.width(), size.height());
        widget->update();
        if (++placed == 2) break;
    }
}

namespace {

// Made on first use, so it exists even when a setting is read during static initialisation.
WindowSettingsStore& Store()
{
    static WindowSettingsStore store;
    return store;
}

}  // namespace

void SetWindowSettingsStore(WindowSettingsStore store) { Store() = std::move(store); }

// Calling an empty std::function throws, so each one is tested on its own; a store may be filled
// in part.
int ReadWindowSetting(const std::string& section, const std::string& entry, int defaultValue)
{
    return Store().readInt ? Store().readInt(section, entry, defaultValue) : defaultValue;
}

std::string ReadWindowText(const std::string& section, const std::string& entry, const std::string& defaultText)
{
    return Store().readText ? Store().readText(section, entry, defaultText) : defaultText;
}

// Without a writer the value is dropped and the caller is not told.
void WriteWindowSetting(const std::string& section, const std::string& entry, int value)
{
    if (Store().writeInt) Store().writeInt(section, entry, value);
}

void WriteWindowText(const std::string& section, const std::string& entry, const std::string& text)
{
    if (Store().writeText) Store().writeText(section, entry, text);
}
