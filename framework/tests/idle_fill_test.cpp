// A data window fills its list in idle time while the user types: key presses go
// first, the loader reads in the idle passes between them.

#include "framework/base_view.h"

#include "framework/framework_seams.h"
#include "platform/ui/message_pump.h"

#include "loader_fixture.h"

#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

#include <cstdlib>

namespace {

void NamePainter(HWND, ItemNode* node, int xOffset, int y, HDC dc, int, int, int, const ListColumn*, int)
{
    TextOut(dc, kListMargin + 2 - xOffset, y, node->name, static_cast<int>(std::strlen(node->name)));
}

class IdleView : public CBaseFollowingView {
public:
    explicit IdleView(QWidget* parent, int rows)
    {
        setParent(parent);
        resize(300, 400);
        CreateViewList(GetSafeHwnd(), &NamePainter);
        DefineListColumn(GetFirstChildWindow(GetSafeHwnd()), 0, 30, kButtonTextColour, "Notes", 0, nullptr);
        SetLoader(std::make_unique<CountingLoader>(rows));
    }
};

class IdleFillTest : public LoaderFixture {};

TEST_F(IdleFillTest, ListFillsInIdleTimeWhileTheUserTypes)
{
    InstallMessagePump();
    HWND book = MakeAddressBook({"ENTRY1", "ENTRY2"});
    top_->resize(700, 480);
    auto* edit = new QLineEdit(top_);
    edit->setGeometry(10, 420, 280, 30);
    edit->show();
    IdleView view(top_, 90);
    view.move(0, 0);
    view.show();
    HWND list = GetFirstChildWindow(view.GetSafeHwnd());

    int passes = 0;
    IdleHandler previous = SetIdleHandler([&](long) {
        ++passes;
        return view.GetLoader()->LoadBatch(list) == kLoaderReading;
    });
    // The view's first step (as when it is created) shows the first row at once.
    SendMessage(view.GetSafeHwnd(), WM_LOADER_STEP, static_cast<WPARAM>(HandleToParam(book)), 0);
    EXPECT_EQ(Names(view.GetSafeHwnd()).size(), 1u);

    edit->setFocus();
    const QString typed = "hello";
    std::vector<std::size_t> listedWhenTyped;
    for (QChar c : typed) {
        QCoreApplication::postEvent(edit, new QKeyEvent(QEvent::KeyPress, 0, Qt::NoModifier, QString(c)));
        RunQueue(1);
        listedWhenTyped.push_back(Names(view.GetSafeHwnd()).size());
    }
    EXPECT_EQ(edit->text(), typed) << "every key reached the edit while the list filled";
    // A key is handled before the next idle pass: the list is not yet full when the
    // last key arrives.
    EXPECT_LT(listedWhenTyped.back(), 90u);
    for (int round = 0; round < 200 && view.GetLoader()->GetStatus() == kLoaderReading; ++round)
        RunQueue(1);
    EXPECT_EQ(view.GetLoader()->GetStatus(), 1);
    EXPECT_EQ(Names(view.GetSafeHwnd()).size(), 90u);
    EXPECT_GE(passes, 89);

    if (const char* shot = std::getenv("CRV_IDLE_FILL_SHOT")) {
        top_->show();
        RunQueue(5);
        top_->grab().save(shot);
    }
    SetIdleHandler(previous);
}

// While a keystroke macro plays the following lists read nothing; when it ends
// they list the entry current then, not the one current when the macro began.
TEST_F(IdleFillTest, AListWaitsWhileAMacroPlaysAndThenFollowsTheCurrentEntry)
{
    HWND book = MakeAddressBook({"ENTRY1", "ENTRY2"});
    IdleView view(top_, 3);
    view.show();
    HWND list = GetFirstChildWindow(view.GetSafeHwnd());
    bool playing = true;
    GetFrameworkSeams().macroPlaying = [&] { return playing; };
    SendMessage(view.GetSafeHwnd(), WM_LOADER_STEP, static_cast<WPARAM>(HandleToParam(book)), 0);
    MoveCurrent(book, 1);  // the macro moves on to the next entry
    SendMessage(view.GetSafeHwnd(), WM_LOADER_STEP, static_cast<WPARAM>(HandleToParam(book)), 0);
    for (int pass = 0; pass < 5; ++pass) view.GetLoader()->LoadBatch(list);  // idle passes meanwhile
    EXPECT_TRUE(Names(view.GetSafeHwnd()).empty()) << "nothing read while the macro plays";

    playing = false;
    StepListsAfterMacro();
    for (int pass = 0; pass < 10 && view.GetLoader()->GetStatus() == kLoaderReading; ++pass)
        view.GetLoader()->LoadBatch(list);
    EXPECT_EQ(Names(view.GetSafeHwnd()), (std::vector<std::string>{"ENTRY2 row 01", "ENTRY2 row 02", "ENTRY2 row 03"}));
    StepListsAfterMacro();  // nothing waits any more
    EXPECT_EQ(Names(view.GetSafeHwnd()).size(), 3u);
}

}  // namespace
