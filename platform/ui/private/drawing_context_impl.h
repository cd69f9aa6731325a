#pragma once
// The drawing context behind an HDC. It draws either on a bitmap (a window's
// surface, or the bitmap selected into an off-screen context), sharing the
// bitmap's painter with every other context drawing there, or through a painter
// it is lent (owner-drawn items), whose state it leaves as it found it.
//
// Every operation starts with Begin(), which puts the context's origin, clip and
// composition into the painter: contexts that share a painter never see each
// other's state.

#include "platform/ui/drawing_context.h"

#include <QPainter>
#include <QRegion>
#include <QTransform>
#include <optional>
#include <vector>

class DrawingContext {
public:
    // An off-screen context without a bitmap; nothing is drawn until one is selected.
    DrawingContext();
    // Draws on `surface` (not owned), e.g. a window's retained picture.
    explicit DrawingContext(GdiBitmap* surface);
    // Draws through a painter the caller keeps; its state is restored at the end.
    explicit DrawingContext(QPainter* lent);
    ~DrawingContext();
    DrawingContext(const DrawingContext&) = delete;
    // Whether a value that came as a message parameter is a context that exists.
    static bool IsLive(const void* dc);
    DrawingContext& operator=(const DrawingContext&) = delete;

    struct State {
        HPEN pen = nullptr;
        HBRUSH brush = nullptr;
        HFONT font = nullptr;
        COLORREF text = 0;
        COLORREF background = 0xFFFFFF;
        int backgroundMode = OPAQUE;
        int rop2 = R2_COPYPEN;
        UINT textAlign = TA_LEFT | TA_TOP;
        QPoint origin;                 // viewport origin, device pixels
        std::optional<QRegion> clip;   // device coordinates; none: the whole device
        QPoint position;               // current position, logical
    };
    State state;
    std::vector<State> saved;
    bool memory = false;  // made by CreateCompatibleDC

    // The painter ready for drawing in logical coordinates, or null when the
    // context has nowhere to draw.
    QPainter* Begin();
    // The pixels behind the context when it can read them (a bitmap or surface).
    QImage* Pixels();
    // The device's bounds in device coordinates (empty when unknown).
    QRect DeviceBounds() const;

    void SelectBitmap(GdiBitmap* bitmap);
    GdiBitmap* bitmap() const { return bitmap_; }
    void Select(GdiObject* object);  // keeps the selection counts
    void Deselect(GdiObject* object);

    QFont Font() const;
    COLORREF ToColor(COLORREF c) const { return c & 0xFFFFFF; }

private:
    void AttachPainter();
    void DetachPainter();

    GdiBitmap* bitmap_ = nullptr;  // selected or surface
    bool surface_ = false;          // bitmap_ is a surface lent at construction
    QPainter* painter_ = nullptr;
    QPainter* lent_ = nullptr;
    QTransform lentTransform_;
    std::optional<QRegion> lentClip_;
};

// A context's device clip as QPainter wants it under a given transform.
QRegion DeviceClipOf(const DrawingContext& dc);
