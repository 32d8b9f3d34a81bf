#include "tests/app/tcp_proxy.h"

#include <QHostAddress>
#include <utility>

TcpProxy::TcpProxy(QString upstreamHost, quint16 upstreamPort)
    : m_upstreamHost(std::move(upstreamHost))
    , m_upstreamPort(upstreamPort) {
    connect(&m_server, &QTcpServer::newConnection, this, &TcpProxy::Accept);
}

TcpProxy::~TcpProxy() { SetOnline(false); }

bool TcpProxy::Listen() { return m_server.listen(QHostAddress::LocalHost, 0); }

void TcpProxy::SetOnline(bool online) {
    m_online = online;
    if (online)
        return;
    const std::vector<QTcpSocket*> open = std::exchange(m_sockets, {});
    for (QTcpSocket* socket : open) {
        socket->abort();
        socket->deleteLater();
    }
}

void TcpProxy::Accept() {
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
    auto* upstream = new QTcpSocket(client);
    m_sockets.push_back(client);
    connect(client, &QTcpSocket::readyRead, upstream, [client, upstream] { upstream->write(client->readAll()); });
    connect(upstream, &QTcpSocket::readyRead, client, [client, upstream] { client->write(upstream->readAll()); });
    connect(client, &QTcpSocket::disconnected, upstream, &QTcpSocket::disconnectFromHost);
    connect(upstream, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
    connect(client, &QTcpSocket::disconnected, this, [this, client] {
        if (std::erase(m_sockets, client) > 0)
            client->deleteLater();
    });
    upstream->connectToHost(m_upstreamHost, m_upstreamPort);
}
