/*
 * Drives Qt scroll bars with the Win32 calls and reports what the user does to them as WM_HSCROLL
 * or WM_VSCROLL. The free functions find their bar through BarOf, and changes of range, page or
 * position pass through SetScrollInfo, which stores them, has ApplyRange hand them to Qt and then
 * decides whether the bar shows. In the other direction, the constructor turns slider signals into
 * scroll codes for Send. The thumb rests where the owner puts it, so an owner that ignores the
 * messages sees it go back.
 */
#include "platform/ui/scroll_bars.h"

#include "platform/ui/private/class_window.h"
#include "platform/ui/private/message_scroll_bar.h"

#include <QMouseEvent>
#include <algorithm>

namespace {

// With SB_CTL the window is itself the bar; otherwise its ClassWindow is asked for the bar. The
// result is null when the widget is of neither kind, so callers test it.
MessageScrollBar* BarOf(HWND window, int bar) {
    if (bar == SB_CTL) return dynamic_cast<MessageScrollBar*>(window.widget());
    ClassWindow* w = ClassWindow::Of(window);
    return w ? w->scrollBar(bar, true) : nullptr;
}

// Shows or hides a window's bar as its range asks; controls always show.
void UpdateVisibility(HWND window, int bar, MessageScrollBar* s, bool disableNoScroll) {
    const bool scrollable = s->Scrollable();
    // A control never hides; asked to, it is disabled while it cannot scroll.
    if (bar == SB_CTL) {
        if (disableNoScroll) s->setEnabled(scrollable);
        return;
    }
    // A window bar that cannot scroll is hidden, or stays greyed under SIF_DISABLENOSCROLL. The
    // test below reads the bar's own hidden flag, so the window is laid out again only when that
    // state really changes.
    const bool show = scrollable || disableNoScroll;
    s->setEnabled(scrollable);
    if (s->isHidden() == !show) return;
    s->setVisible(show);
    if (ClassWindow* w = ClassWindow::Of(window)) w->layoutScrollBars();
}

}  // namespace

MessageScrollBar::MessageScrollBar(Qt::Orientation orientation, QWidget* parent, QWidget* owner)
    : QScrollBar(orientation, parent), owner_(owner), control_(owner == nullptr) {
    // Without tracking, a drag moves only the slider position; value() keeps the owner's last
    // position until the owner sets another.
    setTracking(false);
    ApplyRange(0);
    // Qt has already moved the slider position when this signal comes, but has not yet made it the
    // value. Putting it back to value() cancels Qt's own step and leaves the move to the owner.
    connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) {
        std::uint16_t code;
        switch (action) {
        case SliderSingleStepAdd: code = SB_LINEDOWN; break;
        case SliderSingleStepSub: code = SB_LINEUP; break;
        case SliderPageStepAdd: code = SB_PAGEDOWN; break;
        case SliderPageStepSub: code = SB_PAGEUP; break;
        case SliderToMinimum: code = SB_TOP; break;
        case SliderToMaximum: code = SB_BOTTOM; break;
        case SliderMove:
            if (isSliderDown()) return;  // a drag: sliderMoved reports it
            // The wheel over the bar: a line each way.
            code = sliderPosition() > value() ? SB_LINEDOWN : SB_LINEUP;
            break;
        default: return;
        }
        // The owner moves the thumb.
        setSliderPosition(value());
        Send(code, 0);
    });
    connect(this, &QAbstractSlider::sliderMoved, this, [this](int position) {
        trackPosition = position;
        Send(SB_THUMBTRACK, position);
    });
    // Qt emits this before it settles a difference left between slider position and value. Ending
    // with the two equal keeps it from raising a SliderMove, which would be reported as a line
    // step.
    connect(this, &QAbstractSlider::sliderReleased, this, [this] {
        trackPosition = sliderPosition();
        Send(SB_THUMBPOSITION, trackPosition);
        // Where the owner did not take the position, the thumb goes back.
        if (sliderPosition() != value()) setSliderPosition(value());
    });
}

void MessageScrollBar::ApplyRange(int position) {
    const int pageSize = std::max<int>(1, static_cast<int>(page));
    // The last position leaves a full page in view: range 0 to 99 with page 10 ends at 90. A page
    // of 0 counts as 1 here, so the same range then ends at 99.
    const int last = std::max(rangeMin, rangeMax - pageSize + 1);
    // Changes made by the program must not come back as user actions: during a drag,
    // setSliderPosition would otherwise emit sliderMoved and send another SB_THUMBTRACK.
    const QSignalBlocker quiet(this);
    setRange(rangeMin, last);
    setPageStep(pageSize);
    setSingleStep(1);
    setValue(std::clamp(position, rangeMin, last));
    setSliderPosition(value());
}

bool MessageScrollBar::Scrollable() const {
    if (page == 0) return rangeMax > rangeMin;
    // The range includes both ends: 0 to 9 is ten units, so a page of 10 cannot scroll and a page
    // of 9 can. The sum is done in 64 bits because a full int range would overflow.
    return static_cast<long long>(rangeMax) - rangeMin + 1 > static_cast<long long>(page);
}

void MessageScrollBar::mouseReleaseEvent(QMouseEvent* event) {
    // The base class handler may send SB_THUMBPOSITION, and the owner may destroy the bar in
    // answer, so the pointer is checked before SB_ENDSCROLL is sent.
    QPointer<MessageScrollBar> alive(this);
    QScrollBar::mouseReleaseEvent(event);
    if (alive && event->button() == Qt::LeftButton) Send(SB_ENDSCROLL, 0);
}

void MessageScrollBar::Send(std::uint16_t code, int position) {
    const UINT message = orientation() == Qt::Horizontal ? WM_HSCROLL : WM_VSCROLL;
    // Only the low 16 bits of the position fit beside the code: 70000 arrives as 4464. During a
    // drag the owner can read the full number through GetScrollInfo with SIF_TRACKPOS.
    const WPARAM wParam = MAKEWPARAM(code, static_cast<std::uint16_t>(position));
    if (control_) {
        if (QWidget* parent = parentWidget()) SendMessage(HWND(parent), message, wParam, HandleToParam(HWND(this)));
    } else if (owner_) {
        SendMessage(HWND(owner_.data()), message, wParam, 0);
    }
}

int SetScrollInfo(HWND window, int bar, const SCROLLINFO* info, bool) {
    MessageScrollBar* s = BarOf(window, bar);
    if (!s || !info) return 0;
    if (info->fMask & SIF_RANGE) {
        s->rangeMin = info->nMin;
        s->rangeMax = std::max(info->nMin, info->nMax);
    }
    if (info->fMask & SIF_PAGE) {
        // The page is capped at the range just stored, so the range must be set first: range 0 to
        // 9 with nPage 20 stores 10.
        const long long span = static_cast<long long>(s->rangeMax) - s->rangeMin + 1;
        s->page = static_cast<UINT>(std::min<long long>(info->nPage, span));
    }
    // Without SIF_POS the present position is clamped again, so cutting the range to 0 to 50 with
    // no page moves a thumb at 80 to 50.
    s->ApplyRange((info->fMask & SIF_POS) ? info->nPos : s->value());
    UpdateVisibility(window, bar, s, info->fMask & SIF_DISABLENOSCROLL);
    return s->value();
}

bool GetScrollInfo(HWND window, int bar, SCROLLINFO* info) {
    MessageScrollBar* s = BarOf(window, bar);
    if (!s || !info) return false;
    if (info->fMask & SIF_RANGE) {
        info->nMin = s->rangeMin;
        info->nMax = s->rangeMax;
    }
    if (info->fMask & SIF_PAGE) info->nPage = s->page;
    if (info->fMask & SIF_POS) info->nPos = s->value();
    if (info->fMask & SIF_TRACKPOS) info->nTrackPos = s->isSliderDown() ? s->trackPosition : s->value();
    return true;
}

int SetScrollPos(HWND window, int bar, int position, bool redraw) {
    // Read before the change, since SetScrollInfo returns the new, clamped position.
    const int previous = GetScrollPos(window, bar);
    SCROLLINFO info;
    info.fMask = SIF_POS;
    info.nPos = position;
    SetScrollInfo(window, bar, &info, redraw);
    return previous;
}

int GetScrollPos(HWND window, int bar) {
    MessageScrollBar* s = BarOf(window, bar);
    return s ? s->value() : 0;
}

bool SetScrollRange(HWND window, int bar, int minimum, int maximum, bool redraw) {
    if (!BarOf(window, bar)) return false;
    SCROLLINFO info;
    info.fMask = SIF_RANGE;
    info.nMin = minimum;
    info.nMax = maximum;
    SetScrollInfo(window, bar, &info, redraw);
    return true;
}

bool GetScrollRange(HWND window, int bar, int* minimum, int* maximum) {
    MessageScrollBar* s = BarOf(window, bar);
    if (!s) return false;
    if (minimum) *minimum = s->rangeMin;
    if (maximum) *maximum = s->rangeMax;
    return true;
}

bool ShowScrollBar(HWND window, int bar, bool show) {
    if (bar == SB_BOTH) return ShowScrollBar(window, SB_HORZ, show) && ShowScrollBar(window, SB_VERT, show);
    MessageScrollBar* s = BarOf(window, bar);
    if (!s) return false;
    // This overrides the range's choice only for a time: the next SetScrollInfo on a window's own
    // bar decides again whether it shows.
    s->setVisible(show);
    if (ClassWindow* w = ClassWindow::Of(window)) w->layoutScrollBars();
    return true;
}

bool EnableScrollBar(HWND window, int bar, bool enable) {
    MessageScrollBar* s = BarOf(window, bar);
    if (!s) return false;
    // On a window's own bar this lasts until the next SetScrollInfo, which enables or greys it by
    // its range.
    s->setEnabled(enable);
    return true;
}
