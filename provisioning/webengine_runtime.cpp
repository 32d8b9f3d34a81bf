#include "provisioning/webengine_runtime.h"

#include "provisioning/network_settings.h"
#include "provisioning/program_dir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QNetworkProxyFactory>
#include <QRegularExpression>
#include <QWebEngineProfile>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>
#include <algorithm>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcRuntime, "mensora.runtime")

namespace {

constexpr char ChromiumFlagsVariable[] = "QTWEBENGINE_CHROMIUM_FLAGS";

// The chat page works out of sight (the program lives in the tray): Chromium must not slow the
// timers of a hidden page down to one wake-up a minute, nor lower its process's priority.
const QStringList HiddenPageFlags{QStringLiteral("--disable-background-timer-throttling"),
                                  QStringLiteral("--disable-renderer-backgrounding"),
                                  QStringLiteral("--disable-backgrounding-occluded-windows")};

// Qt WebEngine looks for its helper where the environment says, else beside its libraries
// or beside the program.
QStringList HelperProcessPlaces() {
    const QString configured = qEnvironmentVariable("QTWEBENGINEPROCESS_PATH");
    if (!configured.isEmpty())
        return {configured};
    return {QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + QStringLiteral("/QtWebEngineProcess"),
            QFileInfo(ProgramFilePath()).absolutePath() + QStringLiteral("/QtWebEngineProcess")};
}

bool HelperProcessFound() {
    const QStringList places = HelperProcessPlaces();
    return std::any_of(places.begin(), places.end(),
                       [](const QString& place) { return QFileInfo(place).isExecutable(); });
}

// Qt splits the flags variable at blanks, so a value holding one would fall apart into
// switches of its own: such a switch is left out.
QByteArray FlagsVariable(const QStringList& flags) {
    // What the user set before the program touched the variable, kept in front of our switches.
    static const QByteArray userFlags = qgetenv(ChromiumFlagsVariable).trimmed();
    QByteArray value = userFlags;
    static const QRegularExpression blank(QStringLiteral("\\s"));
    for (const QString& flag : flags) {
        if (flag.contains(blank)) {
            qCWarning(lcRuntime) << "Chromium switch with blanks left out:" << flag;
            continue;
        }
        if (!value.isEmpty())
            value += ' ';
        value += flag.toLocal8Bit();
    }
    return value;
}

} // namespace

TWebEngineRuntime::TWebEngineRuntime() = default;

TWebEngineRuntime::~TWebEngineRuntime() = default;

QString TWebEngineRuntime::Absolute(const QString& path) {
    if (path.isEmpty())
        return path;
    return QDir::cleanPath(QDir::isAbsolutePath(path) ? path : ProgramDirectory() + path);
}

QStringList TWebEngineRuntime::ChromiumFlags() const {
    QStringList flags;
    if (!m_enableGPU)
        flags << QStringLiteral("--disable-gpu");
    if (!m_disableFeatures.isEmpty())
        flags << QStringLiteral("--disable-features=") + m_disableFeatures;
    if (!m_logFile.isEmpty() || m_logSeverity >= 2)
        flags << QStringLiteral("--enable-logging");
    if (!m_logFile.isEmpty())
        flags << QStringLiteral("--log-file=") + Absolute(m_logFile);
    // The runtime's severities start at 2 for informational messages, Chromium's at 0.
    if (m_logSeverity >= 2)
        flags << QStringLiteral("--log-level=%1").arg(m_logSeverity - 2);
    return flags;
}

bool TWebEngineRuntime::StartMainProcess() {
    if (m_initialized)
        return true;
    qputenv(ChromiumFlagsVariable,
            FlagsVariable(ChromiumFlags() + ProxySwitches(m_network) + HiddenPageFlags));
    // "System" has no switch: Qt WebEngine asks the system when Qt Network is told to. Telling
    // Qt Network the opposite would make Qt WebEngine override the switches with a direct
    // connection, so that is never said.
    if (m_network.ProxyType == ptSystem)
        QNetworkProxyFactory::setUseSystemConfiguration(true);
    // Chromium refuses to run as root with its sandbox on.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Qt WebEngine renders through a context shared with the application's; this can only be
    // asked for before the application object exists.
    if (!QCoreApplication::instance())
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    m_initialized = HelperProcessFound();
    if (!m_initialized)
        qCCritical(lcRuntime).noquote()
            << "Qt WebEngine cannot start: its helper process was not found at"
            << HelperProcessPlaces().join(QStringLiteral(" or ")) << "(QTWEBENGINEPROCESS_PATH)";
    return m_initialized;
}

QWebEngineProfile* TWebEngineRuntime::Profile() {
    if (!m_initialized || !QCoreApplication::instance())
        return nullptr;
    if (!m_profile) {
        m_profile = std::make_unique<QWebEngineProfile>(QStringLiteral("Mensora"));
        m_profile->setPersistentStoragePath(UserDataPath());
        m_profile->setCachePath(Cache());
        m_profile->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
        m_profile->setHttpUserAgent(ChromeUserAgent());
    }
    return m_profile.get();
}

QString TWebEngineRuntime::RuntimeVersion() {
    return QString::fromLatin1(qWebEngineVersion());
}

// The chat service refuses browsers it does not know, and Qt WebEngine names itself in its
// default agent; the page sees the plain Chrome of the same Chromium instead.
QString TWebEngineRuntime::ChromeUserAgent() {
    return QStringLiteral("Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/%1 "
                          "Safari/537.36")
        .arg(ChromiumVersion());
}

QString TWebEngineRuntime::ChromiumVersion() {
    return QString::fromLatin1(qWebEngineChromiumVersion());
}
