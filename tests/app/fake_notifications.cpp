/*
 * Serves the desktop notification interface on the session bus and keeps each Notify call in
 * memory for tests to inspect.
 */
#include "tests/app/fake_notifications.h"

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
} // namespace

FakeNotifications::FakeNotifications()
    : m_bus(
          QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-notifications"))) {
    // The steps short-circuit: a failed connection or object export leaves the service name
    // unrequested.
    m_registered = m_bus.isConnected() &&
                   m_bus.registerObject(kPath, this, QDBusConnection::ExportAllSlots) &&
                   m_bus.registerService(kService);
}

FakeNotifications::~FakeNotifications() {
    m_bus.unregisterService(kService);
    m_bus.unregisterObject(kPath);
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-notifications"));
}

uint FakeNotifications::Notify(const QString& app_name, uint, const QString&, const QString& summary,
                               const QString& body, const QStringList&, const QVariantMap& hints, int) {
    m_received.push_back({app_name, summary, body, hints});
    // The id is the count of notices so far, so the first notice gets 1.
    return static_cast<uint>(m_received.size());
}
