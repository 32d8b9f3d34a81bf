#pragma once

#include "provisioning/browser.h"

#include <QLoggingCategory>
#include <QString>
#include <QStringList>
#include <memory>

class QWebEngineProfile;

Q_DECLARE_LOGGING_CATEGORY(lcRuntime)

// The embedded browser runtime as the program sees it: the settings Qt WebEngine must have
// before its first object exists, and the one persistent profile every page uses, so a chat
// login survives a restart. Qt runs Chromium's sub-processes from its own helper executable,
// so this process is always the main one.
class TWebEngineRuntime {
public:
    TWebEngineRuntime();
    virtual ~TWebEngineRuntime();
    TWebEngineRuntime(const TWebEngineRuntime&) = delete;
    TWebEngineRuntime& operator=(const TWebEngineRuntime&) = delete;

    // Directories are reported absolute: relative names resolve against the program's directory.
    // Qt WebEngine finds its own framework, resources and locales; those three are recorded only.
    QString FrameworkDirPath() const { return Absolute(m_frameworkDirPath); }
    void SetFrameworkDirPath(const QString& value) { m_frameworkDirPath = value; }
    QString ResourcesDirPath() const { return Absolute(m_resourcesDirPath); }
    void SetResourcesDirPath(const QString& value) { m_resourcesDirPath = value; }
    QString LocalesDirPath() const { return Absolute(m_localesDirPath); }
    void SetLocalesDirPath(const QString& value) { m_localesDirPath = value; }
    QString Cache() const { return Absolute(m_cache); }
    void SetCache(const QString& value) { m_cache = value; }
    QString UserDataPath() const { return Absolute(m_userDataPath); }
    void SetUserDataPath(const QString& value) { m_userDataPath = value; }
    QString LogFile() const { return m_logFile; }
    void SetLogFile(const QString& value) { m_logFile = value; }
    // 0 default (no Chromium log), 2 informational messages and above.
    int LogSeverity() const { return m_logSeverity; }
    void SetLogSeverity(int value) { m_logSeverity = value; }
    bool EnableGPU() const { return m_enableGPU; }
    void SetEnableGPU(bool value) { m_enableGPU = value; }
    QString DisableFeatures() const { return m_disableFeatures; }
    void SetDisableFeatures(const QString& value) { m_disableFeatures = value; }

    // The command-line switches these settings give Chromium.
    QStringList ChromiumFlags() const;

    // The proxy the runtime starts with (accepted settings only); in force until the program
    // ends, as Chromium reads it once.
    TBrowserNetworkSettings NetworkSettings() const { return m_network; }
    void SetNetworkSettings(const TBrowserNetworkSettings& value) { m_network = value; }

    // Hands the settings to Qt WebEngine (environment read when its first object is created)
    // and checks that its helper executable is there. True when the runtime can start.
    virtual bool StartMainProcess();
    bool Initialized() const { return m_initialized; }

    // The persistent profile at Cache() and UserDataPath(), with ChromeUserAgent(), created on
    // first use once the runtime has started; null before that or without an application object.
    QWebEngineProfile* Profile();

    static QString RuntimeVersion();  // Qt WebEngine's version
    static QString ChromiumVersion(); // the Chromium it is built on
    static QString ChromeUserAgent(); // what the profile's pages send as their user agent

private:
    static QString Absolute(const QString& path);

    QString m_frameworkDirPath;
    QString m_resourcesDirPath;
    QString m_localesDirPath = QStringLiteral("locales");
    QString m_cache = QStringLiteral("cache");
    QString m_userDataPath = QStringLiteral("User Data");
    QString m_logFile;
    int m_logSeverity = 0;
    bool m_enableGPU = true;
    QString m_disableFeatures;
    TBrowserNetworkSettings m_network;
    bool m_initialized = false;
    std::unique_ptr<QWebEngineProfile> m_profile;
};
