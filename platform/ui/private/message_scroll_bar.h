#pragma once
// A scroll bar that behaves as the platform's: a click or a drag does not move
// the thumb by itself, it sends WM_HSCROLL / WM_VSCROLL with its scroll code and
// the owner sets the new position (SetScrollInfo). Dragging the thumb sends
// SB_THUMBTRACK while it moves and SB_THUMBPOSITION where it is let go; every
// mouse action ends with SB_ENDSCROLL.
//
// A window's own bar sends to that window with lParam 0; a scroll-bar control
// sends to its parent with its own handle in lParam.

#include "platform/ui/messages.h"

#include <QPointer>
#include <QScrollBar>

class MessageScrollBar : public QScrollBar {
public:
    // `owner` null: a control.
    MessageScrollBar(Qt::Orientation orientation, QWidget* parent, QWidget* owner);

    // The range, page and position in the platform's terms (the thumb's last
    // position is max - page + 1); ApplyRange puts them into Qt's slider.
    int rangeMin = 0;
    int rangeMax = 100;
    UINT page = 0;
    int trackPosition = 0;
    void ApplyRange(int position);
    // Whether the range lets the thumb move at all.
    bool Scrollable() const;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void Send(std::uint16_t code, int position);
    QPointer<QWidget> owner_;
    bool control_;
};
