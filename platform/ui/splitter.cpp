/*
 * Lays panes out in one row or one column over QSplitter, reducing each row and column pair to a
 * single pane index. CreateStatic comes first: it sets the direction and fills the places with
 * empty widgets, which SetPane then replaces.
 */
#include "platform/ui/splitter.h"

CSplitterWnd::CSplitterWnd(QWidget* parent) : QSplitter(parent) { setChildrenCollapsible(false); }

bool CSplitterWnd::CreateStatic(QWidget* parent, int rows, int columns) {
    if (rows < 1 || columns < 1 || (rows > 1 && columns > 1)) return false;
    if (parent && parentWidget() != parent) setParent(parent);
    rows_ = rows;
    columns_ = columns;
    setOrientation(rows > 1 ? Qt::Vertical : Qt::Horizontal);
    // Counting from the panes already there, a repeated call adds only the missing ones.
    for (int i = count(); i < rows * columns; ++i) addWidget(new QWidget);
    return true;
}

int CSplitterWnd::IndexOf(int row, int column) const {
    if (row < 0 || row >= rows_ || column < 0 || column >= columns_) return -1;
    return rows_ > 1 ? row : column;
}

bool CSplitterWnd::SetPane(int row, int column, QWidget* pane, int initialSize) {
    const int index = IndexOf(row, column);
    if (index < 0 || !pane) return false;
    QWidget* old = widget(index);
    // QSplitter leaves the replaced widget without a parent, so it must be deleted here;
    // deleteLater lets any event it is handling finish first.
    replaceWidget(index, pane);
    if (old && old != pane) old->deleteLater();
    if (initialSize > 0) {
        QList<int> s = sizes();
        s[index] = initialSize;
        setSizes(s);
    }
    return true;
}

QWidget* CSplitterWnd::GetPane(int row, int column) const {
    const int index = IndexOf(row, column);
    return index < 0 ? nullptr : widget(index);
}

void CSplitterWnd::SetRowInfo(int row, int ideal) {
    // Does nothing unless the splitter has several rows. QSplitter fits the sizes to its own
    // length, so the row may not get exactly the ideal.
    if (rows_ > 1 && row >= 0 && row < count()) {
        QList<int> s = sizes();
        s[row] = ideal;
        setSizes(s);
    }
}

void CSplitterWnd::SetColumnInfo(int column, int ideal) {
    if (columns_ > 1 && column >= 0 && column < count()) {
        QList<int> s = sizes();
        s[column] = ideal;
        setSizes(s);
    }
}
