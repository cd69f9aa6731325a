/*
 * Maps the platform's cursor calls onto QCursor and Qt's override cursor. The two loaders create
 * cursors on first use and keep them in static maps, so a handle stays valid and the same request
 * gives the same pointer. SetCursor and ShowCursor change the current cursor and the show counter,
 * and Apply turns both into at most one entry on Qt's override stack.
 */
#include "platform/ui/cursors.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QWidget>
#include <map>
#include <memory>

namespace {

std::map<int, std::unique_ptr<QCursor>>& Standard() {
    static std::map<int, std::unique_ptr<QCursor>> cursors;
    return cursors;
}
std::map<std::pair<const ResourceModule*, std::string>, std::unique_ptr<QCursor>>& Loaded() {
    static std::map<std::pair<const ResourceModule*, std::string>, std::unique_ptr<QCursor>> cursors;
    return cursors;
}

HCURSOR g_current = nullptr;
int g_showCount = 0;
bool g_overridden = false;  // a cursor of ours is on Qt's override stack
// Whether Apply last hid the cursor; ShowCursor compares with it to see if anything has to change.
bool g_hidden = false;

void Apply() {
    if (!qGuiApp) return;
    // Hiding wins over any cursor set, which returns once the count is back at 0. An arrow counts
    // as no override, since an override would cover the windows' own cursors.
    const bool want = g_showCount < 0 || (g_current && g_current->shape() != Qt::ArrowCursor);
    QCursor shape = g_showCount < 0 ? QCursor(Qt::BlankCursor) : (g_current ? *g_current : QCursor());
    if (want && !g_overridden) {
        QGuiApplication::setOverrideCursor(shape);
        g_overridden = true;
    } else if (want) {
        // Replaces our entry instead of pushing another, so that a single restore is enough to
        // remove it.
        QGuiApplication::changeOverrideCursor(shape);
    } else if (g_overridden) {
        QGuiApplication::restoreOverrideCursor();
        g_overridden = false;
    }
    g_hidden = g_showCount < 0;
}

}  // namespace

HCURSOR LoadStandardCursor(int id) {
    static const std::map<int, Qt::CursorShape> shapes = {
        {IDC_ARROW, Qt::ArrowCursor},       {IDC_IBEAM, Qt::IBeamCursor},      {IDC_WAIT, Qt::WaitCursor},
        {IDC_CROSS, Qt::CrossCursor},       {IDC_UPARROW, Qt::UpArrowCursor},  {IDC_SIZENWSE, Qt::SizeFDiagCursor},
        {IDC_SIZENESW, Qt::SizeBDiagCursor}, {IDC_SIZEWE, Qt::SizeHorCursor},  {IDC_SIZENS, Qt::SizeVerCursor},
        {IDC_SIZEALL, Qt::SizeAllCursor},   {IDC_NO, Qt::ForbiddenCursor},     {IDC_HAND, Qt::PointingHandCursor},
        {IDC_APPSTARTING, Qt::BusyCursor},  {IDC_HELP, Qt::WhatsThisCursor},
    };
    auto shape = shapes.find(id);
    if (shape == shapes.end()) return nullptr;
    auto& slot = Standard()[id];
    if (!slot) slot = std::make_unique<QCursor>(shape->second);
    return slot.get();
}

HCURSOR LoadCursorResource(const ResourceModule* module, const ResourceId& id) {
    if (!module) return nullptr;
    // Numbers become text such as "#5" so that names and numbers share one key type. Failed loads
    // are not stored and are tried again on the next call.
    const auto key = std::make_pair(module, id.IsName() ? FoldResourceName(id.name) : "#" + std::to_string(id.number));
    if (auto it = Loaded().find(key); it != Loaded().end()) return it->second.get();
    auto bytes = module->Find(RT_CURSOR, id);
    if (!bytes) bytes = module->Find(RT_GROUP_CURSOR, id);
    // 22 bytes are the 6-byte header and one 16-byte entry, which covers every byte read below.
    if (!bytes || bytes->size() < 22) return nullptr;
    const std::uint8_t* b = bytes->data();
    // .cur: a 6-byte directory header (type 2), then 16-byte entries whose planes and
    // bit-count fields hold the hot spot.
    if (b[2] != 2 || b[3] != 0) return nullptr;
    // The first entry starts at byte 6 and its hot spot 4 bytes further on, low byte first: bytes
    // 16 and 1 give 16 + 256 = 272.
    const int hotX = b[10] | (b[11] << 8);
    const int hotY = b[12] | (b[13] << 8);
    QPixmap pixmap;
    if (!pixmap.loadFromData(b, static_cast<uint>(bytes->size()), "CUR") &&
        !pixmap.loadFromData(b, static_cast<uint>(bytes->size())))
        return nullptr;
    auto cursor = std::make_unique<QCursor>(pixmap, hotX, hotY);
    HCURSOR h = cursor.get();
    Loaded()[key] = std::move(cursor);
    return h;
}

// Keeps the pointer, not a copy, so the cursor must outlive its use here.
HCURSOR SetCursor(HCURSOR cursor) {
    HCURSOR previous = g_current;
    g_current = cursor;
    Apply();
    return previous;
}

HCURSOR GetCursor() { return g_current; }

void SetWindowCursor(HWND window, HCURSOR cursor) {
    if (QWidget* w = window.widget()) {
        if (cursor) w->setCursor(*cursor);
        else w->unsetCursor();
    }
}

int ShowCursor(bool show) {
    g_showCount += show ? 1 : -1;
    // Applies only when the count crosses between -1 and 0: hiding twice goes 0, -1, -2 and acts
    // at -1, and showing twice acts on reaching 0.
    if ((g_showCount < 0) != g_hidden) Apply();
    return g_showCount;
}

POINT GetCursorPos() { return FromQPoint(QCursor::pos()); }

bool SetCursorPos(int x, int y) {
    QCursor::setPos(x, y);
    return true;
}
