#pragma once

#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <atomic>
#include <vector>

// A loopback TCP relay in front of the test database. Taken offline it drops every open
// connection and turns new ones away at once, as a server that went away would, counting them.
class TcpProxy final : public QObject {
    Q_OBJECT
public:
    TcpProxy(QString upstreamHost, quint16 upstreamPort);
    ~TcpProxy() override;

    bool Listen();
    quint16 Port() const { return m_server.serverPort(); }
    void SetOnline(bool online);
    // A network cut off without a word: nothing passes either way, and neither end hears of
    // the other closing; new connections are taken but not relayed.
    void SetSilent(bool silent) { m_silent = silent; }
    // Connections turned away while offline.
    int Refused() const { return m_refused; }

private:
    void Accept();
    void Relay(QTcpSocket* client);

    QString m_upstreamHost;
    quint16 m_upstreamPort;
    bool m_online = true;
    std::atomic_bool m_silent = false; // set from a test's thread while the relay runs on its own
    int m_refused = 0;
    QTcpServer m_server;
    std::vector<QTcpSocket*> m_sockets;
};
