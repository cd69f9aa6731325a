// The list window against plain alternatives on the same 1,000,000 rows, in one run:
//
//   paint_first_screen      painting the first screen, beside a QTableView with
//                           fixed row heights over a model of the same rows
//   page_down_near_end      100 Page Down near the end of the list, beside 100 near
//                           its top (the window steps from its own top node, so the
//                           two should cost the same)
//   sort_<order>            SortItemList by the name column, beside std::sort of
//                           pointers to the same nodes with the same compare, on
//                           random, sorted, reversed and all-equal names
//
// Each figure is the best of a few rounds; the run ends with one line per figure:
//   RATIO <name> <list window time / alternative time>

#include "core/collation.h"
#include "framework/item_list.h"
#include "framework/list_window.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_classes.h"
#include "platform/ui/window_geometry.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QTableView>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
int kRows = 1000000;  // --rows N for a quick look
constexpr int kRounds = 3;

double Best(int rounds, const std::function<void()>& setup, const std::function<void()>& work)
{
    double best = 1e100;
    for (int i = 0; i < rounds; ++i) {
        if (setup)
            setup();
        const auto start = Clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

std::vector<ItemNode*> g_nodes;

void BuildList(const std::function<std::string(int)>& name)
{
    ResetItemList();
    g_nodes.clear();
    g_nodes.reserve(kRows);
    for (int i = 0; i < kRows; ++i)
        g_nodes.push_back(AppendItem(name(i).c_str(), nullptr));
}

// Links the nodes in the order of g_nodes again, unsorted.
void Relink()
{
    for (std::size_t i = 0; i < g_nodes.size(); ++i) {
        g_nodes[i]->previous = i > 0 ? g_nodes[i - 1] : nullptr;
        g_nodes[i]->next = i + 1 < g_nodes.size() ? g_nodes[i + 1] : nullptr;
    }
    SetItemListHead(g_nodes.front());
    SetItemListTail(g_nodes.back());
    SetItemListSorted(0);
}

void TextPainter(HWND, ItemNode* node, int xOffset, int y, HDC dc, int charWidth, int, int, const ListColumn* columns,
                 int)
{
    TextOut(dc, xOffset + charWidth, y, node->name, -1);
    char number[16];
    std::snprintf(number, sizeof number, "%d", node->position);
    TextOut(dc, xOffset + columns[0].rightEdgePx + charWidth, y, number, -1);
}

void TwoColumns(HWND list)
{
    DefineListColumn(list, 0, 20, kButtonTextColour, "Name", kColumnSortable, nullptr);
    DefineListColumn(list, 1, 32, kButtonTextColour, "Number", kColumnSortable, nullptr);
}

class RowsModel : public QAbstractTableModel {
public:
    explicit RowsModel(const std::vector<ItemNode*>& rows) : rows_(rows) {}
    int rowCount(const QModelIndex& = {}) const override { return static_cast<int>(rows_.size()); }
    int columnCount(const QModelIndex& = {}) const override { return 2; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        const ItemNode* node = rows_[static_cast<std::size_t>(index.row())];
        return index.column() == 0 ? QVariant(QString::fromLatin1(node->name)) : QVariant(node->position);
    }

private:
    const std::vector<ItemNode*>& rows_;
};

}  // namespace

int main(int argc, char** argv)
{
    // Nobody watches a benchmark: a box that opens ends it with its text.
    SetUnattendedMode(UnattendedMode::kOn);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--rows") == 0)
            kRows = std::max(1000, std::atoi(argv[i + 1]));
    std::map<std::string, double> ratios;

    // --- Painting and paging -------------------------------------------------------
    char name[32];
    BuildList([&name](int i) {
        std::snprintf(name, sizeof name, "Name %07d", i);
        return std::string(name);
    });
    SetItemListSorted(1);
    NumberItems(1);

    QWidget top;
    top.resize(700, 560);
    top.show();
    HWND host = CreateWindowEx(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 340, 560, HWND(&top), 1);
    ListWindowCreation creation;
    creation.columnSetup = &TwoColumns;
    creation.painter = &TextPainter;
    creation.columnCount = 2;
    creation.headerLines = 1;
    HWND list = CreateListWindow(host, creation);
    UpdateListWindow(list, *GetListWindowCurrentItemRef(list), true, false);
    UpdateWindow(list);

    constexpr int kPaints = 200;
    const double ours = Best(kRounds, nullptr, [&] {
        for (int i = 0; i < kPaints; ++i) {
            InvalidateRect(list, nullptr, false);
            UpdateWindow(list);
            list.widget()->repaint();
        }
    });

    RowsModel model(g_nodes);
    QTableView table(&top);
    table.setGeometry(350, 0, 340, 560);
    table.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table.verticalHeader()->setDefaultSectionSize(GetListWindowData(list)->rowHeight);
    table.setModel(&model);
    table.show();
    QApplication::processEvents();
    const double theirs = Best(kRounds, nullptr, [&] {
        for (int i = 0; i < kPaints; ++i)
            table.viewport()->repaint();
    });
    ratios["paint_first_screen"] = ours / theirs;
    std::fprintf(stderr, "painted: %.4f s against %.4f s\n", ours, theirs);

    auto pageFrom = [&](int position) {
        ListWindowData* data = GetListWindowData(list);
        return [data, list, position] {
            ResetListWindowView(list, ListNodeAt(data, position), false, true);
        };
    };
    auto pageDown = [&] {
        for (int i = 0; i < 100; ++i)
            SendMessage(list, WM_VSCROLL, SB_PAGEDOWN, 0);
    };
    const double nearEnd = Best(kRounds, pageFrom(kRows - 5000), pageDown);
    const double nearTop = Best(kRounds, pageFrom(0), pageDown);
    ratios["page_down_near_end"] = nearEnd / nearTop;
    std::fprintf(stderr, "paged: %.4f s near the end, %.4f s near the top\n", nearEnd, nearTop);
    DestroyWindow(host);
    QApplication::processEvents();

    // --- Sorting -----------------------------------------------------------------------
    std::mt19937 random(12345);
    const std::map<std::string, std::function<std::string(int)>> orders = {
        {"random", [&](int) { return "Name " + std::to_string(random() % 10000000); }},
        {"sorted", [&](int i) { std::snprintf(name, sizeof name, "Name %07d", i); return std::string(name); }},
        {"reversed", [&](int i) { std::snprintf(name, sizeof name, "Name %07d", kRows - i); return std::string(name); }},
        {"equal", [](int) { return std::string("Name"); }},
    };
    for (const auto& [order, makeName] : orders) {
        ResetItemList();
        BuildList(makeName);
        const double listSort = Best(2, Relink, [] { SortItemList(ItemNameCompare); });
        std::vector<ItemNode*> pointers;
        const double vectorSort = Best(2, [&] { pointers = g_nodes; }, [&] {
            std::sort(pointers.begin(), pointers.end(),
                      [](const ItemNode* a, const ItemNode* b) { return ItemNameCompare(a, b) < 0; });
        });
        ratios["sort_" + order] = listSort / vectorSort;
        std::fprintf(stderr, "sorted %s: %.3f s against %.3f s\n", order.c_str(), listSort, vectorSort);
        Relink();
        FreeItemList();
    }

    for (const auto& [figure, ratio] : ratios)
        std::printf("RATIO %s %.2f\n", figure.c_str(), ratio);
    return 0;
}
