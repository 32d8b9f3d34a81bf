/*
 * Downloads a URL into memory through QNetworkAccessManager. A local event loop waits while a
 * timer aborts the transfer after TimeOut seconds and a size check aborts oversized answers.
 * DownLoadInternetFile then writes the buffer through QSaveFile, so a failed write leaves the old
 * target in place.
 */
#include "provisioning/script_download.h"

#include "provisioning/download_proxy.h"

#include <QEventLoop>
#include <QNetworkReply>
#include <QSaveFile>
#include <QTimer>
#include <QUrl>
#include <algorithm>

TUrlIndy::TUrlIndy(QObject* parent)
    : QObject(parent) {}

void TUrlIndy::SetNetworkSettings(const TBrowserNetworkSettings& settings) {
    // Each call installs a new factory in place of the previous one.
    FHttp.setProxyFactory(new TBrowserProxyFactory(settings)); // the manager owns it
}

bool TUrlIndy::GetUrl(const QString& Purl) {
    // Cleared first, so a failed call leaves Response() empty.
    FResponse.clear();
    const QUrl url(Purl);
    if (!url.isValid() || url.isRelative())
        return false;

    QNetworkReply* reply = FHttp.get(QNetworkRequest(url));
    reply->setParent(this);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, reply, &QNetworkReply::abort);
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        FResponse += reply->readAll();
        if (FResponse.size() > MaxResponseBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A time-out of zero or below starts a 0 ms timer, which aborts the transfer at the loop's
    // first turn.
    timer.start(std::max(FTimeOut, 0) * 1000);
    // Without this check, a reply that had already finished would leave the loop waiting forever.
    if (!reply->isFinished())
        loop.exec();
    timer.stop();
    // Picks up bytes that arrived after the last readyRead.
    FResponse += reply->readAll();
    // An aborted, failed or cut-off transfer leaves nothing behind.
    if (reply->error() != QNetworkReply::NoError || FResponse.size() > MaxResponseBytes)
        FResponse.clear();
    reply->deleteLater();
    // A successful but empty answer also counts as a failure.
    return !FResponse.isEmpty();
}

bool TUrlIndy::DownLoadInternetFile(const QString& PSource, const QString& PTarget) {
    if (!GetUrl(PSource))
        return false;
    QSaveFile file(PTarget);
    // A short write skips commit, so the target keeps its old content.
    return file.open(QIODevice::WriteOnly) && file.write(FResponse) == FResponse.size() && file.commit();
}
