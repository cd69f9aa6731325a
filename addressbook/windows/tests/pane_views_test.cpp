// Views made inside other windows: a page whose view cannot be made leaves
// nothing behind, a window not built yet shows the notice, and the documents go
// only after their views have let go of them.

#include <QWidget>
#include <gtest/gtest.h>

#include "addressbook/windows/pane_views.h"
#include "framework/no_rights_view.h"
#include "platform/ui/document.h"
#include "platform/ui/view.h"

namespace {

int documentsAlive = 0;

class CountedDocument : public CDocument {
 public:
    explicit CountedDocument(bool newOk = true) : newOk_(newOk) { ++documentsAlive; }
    ~CountedDocument() override { --documentsAlive; }
    bool OnNewDocument() override { return newOk_; }

 private:
    bool newOk_;
};

class PageView : public CView {
 public:
    explicit PageView(int created = 0) : created_(created) {}
    int OnCreate() override { return created_; }
    void OnDestroy() override { ++destroyed; }
    int destroyed = 0;

 private:
    int created_;
};

TEST(PaneViewsTest, APageThatCannotBeMadeLeavesNothingBehind)
{
    const struct {
        const char* what;
        int created;
        bool newOk;
    } kCases[] = {{"the view's creation fails", -1, true}, {"the new document fails", 0, false}};
    for (const auto& c : kCases) {
        QWidget host;
        {
            PaneDocuments documents;
            const PaneMaker maker{[&] { return new CountedDocument(c.newOk); },
                                  [&] { return new PageView(c.created); }};
            EXPECT_EQ(documents.Create(&host, maker, 7), nullptr) << c.what;
            EXPECT_EQ(documentsAlive, 0) << c.what;
        }
        EXPECT_TRUE(host.findChildren<CView*>().isEmpty()) << c.what;
    }
}

TEST(PaneViewsTest, APageIsAViewOfItsOwnDocumentUntilItIsDestroyed)
{
    QWidget host;
    host.resize(200, 100);
    PaneDocuments documents;
    const PaneMaker maker{[] { return new CountedDocument; }, [] { return new PageView; }};
    CView* first = documents.Create(&host, maker, 11);
    CView* second = documents.Create(&host, maker, 12);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first->GetDocument(), second->GetDocument());
    EXPECT_EQ(first->parentWidget(), &host);
    EXPECT_EQ(first->objectName(), "11");
    EXPECT_EQ(first->geometry(), host.rect());
    EXPECT_EQ(documentsAlive, 2);
    documents.Destroy(first);
    EXPECT_EQ(documentsAlive, 1) << "the view's document goes with it";
    EXPECT_EQ(second->GetDocument()->GetViews().size(), 1u);
}

TEST(PaneViewsTest, AWindowNotBuiltShowsTheNotice)
{
    QWidget host;
    PaneDocuments documents;
    QWidget* page = CreatePaneOrNotice(documents, &host, {}, 59660);
    auto* notice = qobject_cast<NoRightsPanel*>(page);
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->GetTextId(), kNotAvailableText);
    EXPECT_EQ(notice->objectName(), "59660");
}

// The host of the views can outlive the list of documents (its children go in the
// base destructor): the views must not reach back into freed documents.
TEST(PaneViewsTest, ViewsOutlivingTheirDocumentsListAreLetGo)
{
    auto host = std::make_unique<QWidget>();
    CView* view = nullptr;
    {
        PaneDocuments documents;
        view = documents.Create(host.get(), {[] { return new CountedDocument; }, [] { return new PageView; }}, 1);
        ASSERT_NE(view, nullptr);
    }
    EXPECT_EQ(documentsAlive, 0);
    EXPECT_EQ(view->GetDocument(), nullptr);
    host.reset();  // deletes the view, which must not touch the freed document
}

}  // namespace
