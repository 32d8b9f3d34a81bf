#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

// Window sizes that fit the screen: a window asks for its design size and gets at most what
// the screen's available area leaves once its frame (title bar, borders) is counted.

// The frame assumed while the window manager has not framed the window yet.
inline constexpr QMargins FitFrameAllowance{8, 40, 8, 8};

// The largest client size, no larger than wanted, whose framed window fits into available.
QSize FitInside(const QSize& wanted, const QRect& available, const QMargins& frame);

// Sizes the window (fixed or resizable) to wanted, cut to its screen's available area; a
// hidden window is centred there, a shown one kept in place but inside the area.
void FitToScreen(QWidget& window, const QSize& wanted, bool fixed);
