#pragma once
// CSplitterWnd: a static splitter of rows or columns of panes (one direction per
// splitter; nest splitters for a grid), over QSplitter.

#include "platform/ui/wnd.h"

#include <QSplitter>

class CSplitterWnd : public QSplitter, public CWnd {
    Q_OBJECT
public:
    explicit CSplitterWnd(QWidget* parent = nullptr);
    QWidget* GetWidget() override { return this; }

    // rows × columns with one of them 1; false otherwise.
    bool CreateStatic(QWidget* parent, int rows, int columns);
    int GetRowCount() const { return rows_; }
    int GetColumnCount() const { return columns_; }
    // Puts a pane (a view, or a nested splitter) at its place, with its initial size
    // along the splitter.
    bool SetPane(int row, int column, QWidget* pane, int initialSize);
    QWidget* GetPane(int row, int column) const;
    void SetRowInfo(int row, int ideal);
    void SetColumnInfo(int column, int ideal);
    void RecalcLayout() {}

private:
    int IndexOf(int row, int column) const;
    int rows_ = 1;
    int columns_ = 1;
};
