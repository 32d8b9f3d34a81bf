#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <vector>

// A desktop notification service on the test session bus that records what it is asked to show.
class FakeNotifications final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Notice {
        QString appName, summary, body;
        QVariantMap hints;
    };

    FakeNotifications();
    ~FakeNotifications() override;
    // False when there is no session bus or the name is taken.
    bool Registered() const { return m_registered; }
    const std::vector<Notice>& Received() const { return m_received; }

public slots:
    uint Notify(const QString& app_name, uint replaces_id, const QString& app_icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints,
                int expire_timeout);

private:
    QDBusConnection m_bus;
    bool m_registered = false;
    std::vector<Notice> m_received;
};
