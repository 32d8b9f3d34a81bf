#pragma once

#include "provisioning/browser.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>

// Fetches the injected script over HTTP(S). The whole transfer is bounded by the time-out,
// and a target file is written only when the transfer completed without error.
class TUrlIndy final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TUrlIndy)

public:
    // A larger answer is not a script: the transfer is cut off.
    static constexpr qint64 MaxResponseBytes = 32 * 1024 * 1024;

    explicit TUrlIndy(QObject* parent = nullptr);

    int TimeOut() const { return FTimeOut; }
    void SetTimeOut(int PSeconds) { FTimeOut = PSeconds; }
    // Downloads go the way the browser's pages go with these settings (directly by default).
    void SetNetworkSettings(const TBrowserNetworkSettings& settings);

    // Downloads Purl into the response buffer, waiting (events keep running) until the
    // transfer ends or the time-out cuts it short. True when the whole answer arrived and
    // holds data.
    bool GetUrl(const QString& Purl);
    // GetUrl, then the answer replaces PTarget. Never throws.
    bool DownLoadInternetFile(const QString& PSource, const QString& PTarget);

    QByteArray Response() const { return FResponse; }

private:
    int FTimeOut = 10;
    QNetworkAccessManager FHttp;
    QByteArray FResponse;
};
