#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;

// One running program per data folder: its browser profile, settings and logs cannot be
// shared. The first start holds a lock file in the folder (a crashed holder's lock is taken
// over) and listens on a local socket named after the folder; a later start finds the lock
// held, asks the holder to show its window and ends.
class SingleInstance final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SingleInstance)

public:
    enum class Claim {
        Acquired,    // this process is the one
        HeldByOther, // another live process holds the folder
        Unavailable  // the lock cannot be written (folder missing or read-only)
    };

    explicit SingleInstance(const QString& dataDir, QObject* parent = nullptr);
    ~SingleInstance() override;

    Claim TryClaim();
    // After a successful claim, with the application object in place: take activation
    // requests. False when the socket cannot be opened.
    bool Listen();
    // Before the application object goes: the socket needs its event loop.
    void StopListening();
    // From a later start: asks the holder to show its window. False when no holder answered
    // within timeoutMs (it may still be starting).
    static bool AskHolderToShow(const QString& dataDir, int timeoutMs);

    static QString LockFilePath(const QString& dataDir);
    static QString ServerName(const QString& dataDir);

signals:
    // A later start asked for the window.
    void ShowRequested();

private:
    void OnNewConnection();

    QString m_dataDir;
    QLockFile m_lock;
    std::unique_ptr<QLocalServer> m_server;
};
