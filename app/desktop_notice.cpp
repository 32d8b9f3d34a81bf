/*
 * Sends a notice to the session bus's notification service without blocking, and falls back to the
 * tray balloon when the bus is not connected or the call comes back with an error. Requested is
 * emitted at once; Delivered follows, from ShowFallback or from the reply handler, and tells which
 * route was taken.
 */
#include "app/desktop_notice.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QLoggingCategory>
#include <QSystemTrayIcon>
#include <QVariantMap>

Q_LOGGING_CATEGORY(lcNotice, "mensora.notice")

namespace {
constexpr int kExpireDefault = -1;
}

TDesktopNotice::TDesktopNotice(QSystemTrayIcon* fallback, QObject* parent)
    : QObject(parent)
    , m_fallback(fallback) {}

void TDesktopNotice::Show(const QString& name, const QString& title, const QString& body) {
    emit Requested(name, title, body);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        ShowFallback(title, body);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("suppress-sound"), true}};
    // Notify's arguments in order: application name, id to replace (0 asks for a new notice),
    // icon, summary, body, actions, hints and expire time, where -1 leaves the timeout to the
    // server.
    call << name << 0u << QString() << title << body << QStringList() << hints << kExpireDefault;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, title, body] {
        // deleteLater rather than delete, because the watcher is still emitting finished while
        // this runs.
        watcher->deleteLater();
        const QDBusPendingReply<uint> reply = *watcher;
        if (reply.isError()) {
            qCInfo(lcNotice) << "notification service unavailable:" << reply.error().message();
            ShowFallback(title, body);
            return;
        }
        emit Delivered(true);
    });
}

void TDesktopNotice::ShowFallback(const QString& title, const QString& body) {
    // Delivered(false) is emitted even when no tray exists and nothing was shown.
    if (m_fallback && QSystemTrayIcon::isSystemTrayAvailable())
        m_fallback->showMessage(title, body, QSystemTrayIcon::Information);
    emit Delivered(false);
}
