/*
 * Blocking HTTP helpers. Each call makes its own network manager, sends the request and hands the
 * reply to Wait, which runs a local event loop until the reply finishes or ten seconds pass. A
 * reply that has not finished keeps status 0 and an empty body. object() and array() parse the
 * body as JSON.
 */
#include "tests/sim/http_client.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

namespace {

constexpr int kTimeoutMs = 10000;

HttpReply Wait(QNetworkReply* reply) {
    QEventLoop loop;
    QTimer::singleShot(kTimeoutMs, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply that has already finished will not signal again, so the loop only runs for one that
    // is still pending.
    if (!reply->isFinished())
        loop.exec();
    HttpReply result;
    if (reply->isFinished()) {
        result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        result.body = reply->readAll();
    }
    reply->abort();
    reply->deleteLater();
    return result;
}

} // namespace

QJsonObject HttpReply::object() const {
    return QJsonDocument::fromJson(body).object();
}
QJsonArray HttpReply::array() const {
    return QJsonDocument::fromJson(body).array();
}

HttpReply HttpGet(const QUrl& url) {
    QNetworkAccessManager network;
    return Wait(network.get(QNetworkRequest(url)));
}

HttpReply HttpPost(const QUrl& url, const QByteArray& body) {
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    QNetworkAccessManager network;
    return Wait(network.post(request, body));
}

HttpReply HttpPost(const QUrl& url, const QJsonObject& body) {
    return HttpPost(url, QJsonDocument(body).toJson(QJsonDocument::Compact));
}
