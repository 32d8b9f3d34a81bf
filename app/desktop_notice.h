#pragma once

#include <QObject>
#include <QString>

class QSystemTrayIcon;

// Desktop notices through the freedesktop notification service on the session bus. The call
// never blocks; when no service answers, the tray icon's balloon shows the notice instead.
class TDesktopNotice final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TDesktopNotice)
public:
    TDesktopNotice(QSystemTrayIcon* fallback, QObject* parent);

    void Show(const QString& name, const QString& title, const QString& body);

signals:
    // A notice was asked for (before it is delivered).
    void Requested(const QString& name, const QString& title, const QString& body);
    // The notice reached the notification service (true) or went to the fallback (false).
    void Delivered(bool byService);

private:
    void ShowFallback(const QString& title, const QString& body);

    QSystemTrayIcon* m_fallback;
};
