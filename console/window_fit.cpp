/*
 * Works out how large a window may be so that it fits its screen once its frame is counted, then
 * sizes the window and places it. FitToScreen measures the frame from the window's outer and
 * client geometry, cuts the wanted size with FitInside, applies that size as fixed or resizable,
 * and moves the framed window inside the screen's available area.
 */
#include "console/window_fit.h"

#include <QScreen>
#include <QWidget>
#include <algorithm>

QSize FitInside(const QSize& wanted, const QRect& available, const QMargins& frame) {
    // The 1x1 floor keeps the result positive when the frame is larger than the area. Example: a
    // 1920x1040 area with frame 8,40,8,8 leaves 1904x992, so wanted 2000x900 becomes 1904x900.
    const QSize room = available.marginsRemoved(frame).size().expandedTo(QSize(1, 1));
    return wanted.boundedTo(room);
}

namespace {

QMargins FrameOf(const QWidget& window) {
    const QRect outer = window.frameGeometry();
    const QRect inner = window.geometry();
    const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(),
                         outer.right() - inner.right(), outer.bottom() - inner.bottom());
    // The margins are all zero while the outer and client geometry still coincide, which is the
    // case before the window has a frame.
    return frame.isNull() ? FitFrameAllowance : frame;
}

} // namespace

void FitToScreen(QWidget& window, const QSize& wanted, bool fixed) {
    const QScreen* screen = window.screen();
    if (!screen) {
        fixed ? window.setFixedSize(wanted) : window.resize(wanted);
        return;
    }
    const QRect available = screen->availableGeometry();
    const QMargins frame = FrameOf(window);
    const QSize size = FitInside(wanted, available, frame);
    if (fixed) {
        window.setFixedSize(size);
    } else {
        // An earlier fixed size sets both limits, and resize would stay clamped to them, so both
        // limits are lifted before resizing.
        window.setMinimumSize(0, 0);
        window.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        window.resize(size);
    }
    // A window on screen stays where the operator put it, only pulled back inside the area.
    const QSize outer = size.grownBy(frame);
    const QPoint centred(available.left() + (available.width() - outer.width()) / 2,
                         available.top() + (available.height() - outer.height()) / 2);
    const QPoint place = window.isVisible() ? window.pos() : centred;
    // The far edge first: an area smaller than the frame keeps the window's near edge inside.
    window.move(std::max(available.left(), std::min(place.x(), available.right() + 1 - outer.width())),
                std::max(available.top(), std::min(place.y(), available.bottom() + 1 - outer.height())));
}
