/*
 * Accepts loopback connections on a port the system picks, pairs each client with a new socket to
 * the configured upstream, and copies bytes both ways. Taking it offline aborts every tracked
 * client and makes Accept refuse and count newcomers. The silent flag makes both relay directions
 * swallow data and close events. m_sockets lists the clients being relayed, and each upstream
 * socket is a child of its client.
 */
#include "tests/app/tcp_proxy.h"

#include <QHostAddress>
#include <utility>

TcpProxy::TcpProxy(QString upstreamHost, quint16 upstreamPort)
    : m_upstreamHost(std::move(upstreamHost))
    , m_upstreamPort(upstreamPort) {
    connect(&m_server, &QTcpServer::newConnection, this, &TcpProxy::Accept);
}

TcpProxy::~TcpProxy() {
    // Aborts every relayed client before the members are torn down.
    SetOnline(false);
}

bool TcpProxy::Listen() {
    // Port 0 lets the system choose a free port, which Port() reads back.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

void TcpProxy::SetOnline(bool online) {
    m_online = online;
    if (online)
        return;
    // Emptying m_sockets first means any disconnected handler that runs during abort() erases
    // nothing, so it never schedules a second deleteLater.
    const std::vector<QTcpSocket*> open = std::exchange(m_sockets, {});
    for (QTcpSocket* socket : open) {
        socket->abort();
        socket->deleteLater();
    }
}

void TcpProxy::Accept() {
    // Drains every pending connection, because one newConnection signal can cover several.
    while (QTcpSocket* client = m_server.nextPendingConnection()) {
        if (!m_online) {
            ++m_refused;
            client->abort();
            client->deleteLater();
            continue;
        }
        Relay(client);
    }
}

void TcpProxy::Relay(QTcpSocket* client) {
    // Parenting to the client means deleting the client also deletes its upstream.
    auto* upstream = new QTcpSocket(client);
    m_sockets.push_back(client);
    auto relay = [this](QTcpSocket* from, QTcpSocket* to) {
        // With `to` as the context, the lambda is dropped once `to` is destroyed. readAll runs
        // even when silent, so incoming data is consumed and thrown away.
        connect(from, &QTcpSocket::readyRead, to, [this, from, to] {
            const QByteArray bytes = from->readAll();
            if (!m_silent)
                to->write(bytes);
        });
        connect(from, &QTcpSocket::disconnected, to, [this, to] {
            if (!m_silent)
                to->disconnectFromHost();
        });
    };
    relay(client, upstream);
    relay(upstream, client);
    // The erase count skips clients that SetOnline(false) already took out and scheduled for
    // deletion.
    connect(client, &QTcpSocket::disconnected, this, [this, client] {
        // Silent: the upstream end (a child of the client) stays open, unaware.
        if (!m_silent && std::erase(m_sockets, client) > 0)
            client->deleteLater();
    });
    upstream->connectToHost(m_upstreamHost, m_upstreamPort);
}
