#include <QApplication>
#include <gtest/gtest.h>
#include <unistd.h>

// Every test runs inside a QApplication, so timers, posted events and widgets behave as in
// the program. The embedded browser needs the shared OpenGL context set before the
// application exists, and Chromium refuses to run as root with its sandbox on.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // End-to-end tests start the programs of this build (the simulator, mensora).
    if (qEnvironmentVariableIsEmpty("MENSORA_BUILD_DIR"))
        qputenv("MENSORA_BUILD_DIR", MENSORA_BUILD_DIR);
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
