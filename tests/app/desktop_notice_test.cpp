/*
 * Tests the desktop notice over the session message bus. One test registers a fake notification
 * service and checks that the application name, summary and body arrive unchanged, with a
 * suppress-sound hint set. The other shows a notice with no service registered and expects the
 * Delivered signal to carry false.
 */
#include "app/desktop_notice.h"
#include "tests/app/fake_notifications.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(DesktopNotice, ReachesTheNotificationServiceWithoutSound) {
    // Both tests need a session bus, so without its address they are skipped rather than failed.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        GTEST_SKIP() << "no session bus: run through scripts/test";
    FakeNotifications service;
    ASSERT_TRUE(service.Registered());
    TDesktopNotice notice(nullptr, nullptr);
    QSignalSpy delivered(&notice, &TDesktopNotice::Delivered);
    notice.Show(QStringLiteral("VALDORIS CHATBOT "), QStringLiteral("<< CHATBOT  >>"),
                QStringLiteral("corpo ç"));
    ASSERT_TRUE(delivered.wait(5000));
    EXPECT_TRUE(delivered.at(0).at(0).toBool());
    ASSERT_EQ(service.Received().size(), 1u);
    const auto& n = service.Received().front();
    EXPECT_EQ(n.appName, QStringLiteral("VALDORIS CHATBOT "));
    EXPECT_EQ(n.summary, QStringLiteral("<< CHATBOT  >>"));
    EXPECT_EQ(n.body, QStringLiteral("corpo ç"));
    EXPECT_TRUE(n.hints.value(QStringLiteral("suppress-sound")).toBool());
}

TEST(DesktopNotice, FallsBackWithoutAService) {
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        GTEST_SKIP() << "no session bus: run through scripts/test";
    TDesktopNotice notice(nullptr, nullptr);
    QSignalSpy delivered(&notice, &TDesktopNotice::Delivered);
    notice.Show(QStringLiteral("n"), QStringLiteral("t"), QStringLiteral("b"));
    ASSERT_TRUE(delivered.wait(10000));
    // Even when nothing answers on the bus, Delivered must still be emitted, with false as its
    // argument.
    EXPECT_FALSE(delivered.at(0).at(0).toBool());
}

} // namespace
