#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QUrl>

// Blocking HTTP calls for the simulator's tests: the event loop keeps running while a call
// waits, so an in-process server answers it.
struct HttpReply {
    int status = 0; // 0 when no answer came within the time limit
    QByteArray body;

    QJsonObject object() const;
    QJsonArray array() const;
};

HttpReply HttpGet(const QUrl& url);
HttpReply HttpPost(const QUrl& url, const QByteArray& body);
HttpReply HttpPost(const QUrl& url, const QJsonObject& body);
