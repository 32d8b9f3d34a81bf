#include "console/window_fit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

struct FitCase {
    const char* name;
    QSize wanted;
    QRect available;
    QMargins frame;
    QSize expected;
};

TEST(WindowFit, TheFramedWindowNeverExceedsTheAvailableArea) {
    const QMargins titleBar(0, 30, 0, 0);
    const FitCase cases[] = {
        {"large screen keeps the design size", {1000, 605}, {0, 0, 1920, 1040}, titleBar, {1000, 605}},
        // 1366 x 768 at 150 %: 910 x 512 logical pixels, a panel of 32 at the top.
        {"small scaled screen", {1000, 605}, {0, 32, 910, 480}, titleBar, {910, 450}},
        {"only the height is short", {1000, 605}, {0, 0, 1280, 600}, titleBar, {1000, 570}},
        {"side borders count", {1000, 605}, {0, 0, 1000, 800}, {5, 30, 5, 5}, {990, 605}},
        {"an area smaller than the frame still gives a window",
         {1000, 605},
         {0, 0, 10, 20},
         titleBar,
         {10, 1}},
    };
    for (const FitCase& c : cases)
        EXPECT_EQ(FitInside(c.wanted, c.available, c.frame), c.expected) << c.name;
}

// The offscreen screen (800 x 600) is smaller than the design size in both directions.
TEST(WindowFit, AWindowIsSizedToItsScreenAndCentredThere) {
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_LT(available.width(), 1000);
    for (const bool fixed : {true, false}) {
        QWidget window;
        FitToScreen(window, {1000, 605}, fixed);
        // A window's position is its frame's, which the window manager adds around it.
        const QRect framed(window.pos(), window.size().grownBy(FitFrameAllowance));
        EXPECT_TRUE(available.contains(framed)) << fixed;
        EXPECT_LE(std::abs(framed.center().x() - available.center().x()), 1) << fixed;
        EXPECT_EQ(window.minimumSize() == window.maximumSize(), fixed);
    }
}

// A window on screen keeps its place when it is sized again, unless that place would put part
// of it outside the area.
TEST(WindowFit, AShownWindowStaysWhereItIsInsideTheArea) {
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget window;
    window.show();
    const QSize small(200, 100);
    const QPoint placed = available.topLeft() + QPoint(30, 20);
    window.move(placed);
    FitToScreen(window, small, false);
    EXPECT_EQ(window.pos(), placed);

    window.move(available.bottomRight() - QPoint(50, 50));
    FitToScreen(window, small, false);
    EXPECT_TRUE(available.contains(window.frameGeometry()));
}

} // namespace
