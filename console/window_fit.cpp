#include "console/window_fit.h"

#include <QScreen>
#include <QWidget>

QSize FitInside(const QSize& wanted, const QRect& available, const QMargins& frame) {
    const QSize room = available.marginsRemoved(frame).size().expandedTo(QSize(1, 1));
    return wanted.boundedTo(room);
}

namespace {

QMargins FrameOf(const QWidget& window) {
    const QRect outer = window.frameGeometry();
    const QRect inner = window.geometry();
    const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(),
                         outer.right() - inner.right(), outer.bottom() - inner.bottom());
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
        window.setMinimumSize(0, 0);
        window.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        window.resize(size);
    }
    const QSize outer = size.grownBy(frame);
    window.move(available.left() + (available.width() - outer.width()) / 2,
                available.top() + (available.height() - outer.height()) / 2);
}
