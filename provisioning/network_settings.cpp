/*
 * Reads and writes the proxy and custom-header settings in the "Config NetWork" section of an INI
 * file, checks whether the browser can put them in force, and turns accepted settings into
 * Chromium switches. The dialog path runs DialogValues to fill the form, a refusal callback that
 * converts and checks each edit, and SettingsFromDialog again on acceptance; StoreNetworkSettings
 * then writes the section and saves the file. Note compares the switches of the shown settings
 * with those of the settings the running runtime reports, which tells a saved proxy from one
 * already in force. When GlobalCEFApp is null, the functions fall back to default settings or
 * report failure.
 */
#include "provisioning/network_settings.h"

#include "provisioning/config_cef.h"
#include "provisioning/ini_file.h"

#include <QRegularExpression>
#include <QUrl>

namespace {

const QString Section = QStringLiteral("Config NetWork");

// psHTTP and any value outside the enum both give "http"; NetworkSettingsRefusal refuses unknown
// schemes, so settings that pass it only reach this with known ones.
QString SchemeName(TCefProxyScheme scheme) {
    switch (scheme) {
    case psSOCKS4:
        return QStringLiteral("socks4");
    case psSOCKS5:
        return QStringLiteral("socks5");
    case psHTTP:
        break;
    }
    return QStringLiteral("http");
}

// A host name, an IPv4 address or a bracketed IPv6 address: nothing that could carry a second
// switch, a path or credentials into the proxy switch.
bool ValidServer(const QString& server) {
    // The first alternative needs a letter or digit at both ends, with dots and hyphens only
    // inside, so "proxy.local" passes and "-x", "a b", "user@host" or "host:8080" fail. The second
    // takes only hex digits, colons and dots inside brackets, such as "[::1]". Being static, the
    // pattern is compiled once.
    static const QRegularExpression host(
        QStringLiteral(R"(^(?:[A-Za-z0-9](?:[A-Za-z0-9.-]*[A-Za-z0-9])?|\[[0-9A-Fa-f:.]+\])$)"));
    return host.match(server).hasMatch();
}

bool ValidScriptUrl(const QString& address) {
    static const QRegularExpression blank(QStringLiteral("\\s"));
    const QUrl url(address, QUrl::StrictMode);
    return url.isValid() && !address.contains(blank) &&
           QStringList{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("file"),
                       QStringLiteral("data")}
               .contains(url.scheme());
}

// Chromium gets the entries separated by semicolons.
QString BypassList(const QString& list) {
    // For example "a.com, b.com;c" becomes "a.com;b.com;c"; an empty list gives an empty string,
    // and ProxySwitches then adds no bypass switch.
    return BypassEntries(list).join(QLatin1Char(';'));
}

// The checks run in order and the first failure wins. The server is trimmed before the pattern is
// applied, but the message shows it as typed. With SOCKS, any user name or password is refused;
// only HTTP proxies may carry them.
QString FixedServersRefusal(const TBrowserNetworkSettings& s) {
    if (s.ProxyServer.trimmed().isEmpty())
        return QStringLiteral("Informe o servidor do proxy.");
    if (!ValidServer(s.ProxyServer.trimmed()))
        return QStringLiteral("Servidor de proxy inválido: %1").arg(s.ProxyServer);
    if (s.ProxyPort < 1 || s.ProxyPort > 65535)
        return QStringLiteral("A porta do proxy deve estar entre 1 e 65535.");
    if (s.ProxyScheme != psHTTP && !(s.ProxyUsername.isEmpty() && s.ProxyPassword.isEmpty()))
        return QStringLiteral(
            "O navegador não se autentica em proxies SOCKS: deixe usuário e senha em branco "
            "ou use o protocolo HTTP.");
    return {};
}

// A refusal is reported first. Otherwise only the switches are compared, so settings that differ
// in the custom header alone, which makes no switch, still count as in force. Before the runtime
// exists, the comparison is with default settings.
QString Note(const TBrowserNetworkSettings& shown) {
    const QString refusal = NetworkSettingsRefusal(shown);
    if (!refusal.isEmpty())
        return QStringLiteral("Este proxy não está em vigor: %1").arg(refusal);
    const TBrowserNetworkSettings inForce =
        GlobalCEFApp ? GlobalCEFApp->NetworkSettings() : TBrowserNetworkSettings();
    if (ProxySwitches(shown) != ProxySwitches(inForce))
        return QStringLiteral("Este proxy está salvo e entra em vigor no próximo início do programa.");
    return QStringLiteral("Este proxy está em vigor. Mudanças no proxy valem a partir do próximo início do "
                          "programa; o cabeçalho vale na hora.");
}

} // namespace

// Splits on any run of semicolons, commas or whitespace and drops empty pieces, so ";; a ,b\t"
// gives "a" and "b".
QStringList BypassEntries(const QString& list) {
    static const QRegularExpression separators(QStringLiteral("[;,\\s]+"));
    return list.split(separators, Qt::SkipEmptyParts);
}

TBrowserNetworkSettings ReadNetworkSettings(const TIniFile& ini) {
    TBrowserNetworkSettings s;
    // A missing key keeps the value of a default-constructed TBrowserNetworkSettings.
    s.ProxyType = ini.ReadInteger(Section, QStringLiteral("ProxyType"), s.ProxyType);
    s.ProxyServer = ini.ReadString(Section, QStringLiteral("ProxyServer"));
    s.ProxyPort = ini.ReadInteger(Section, QStringLiteral("ProxyPort"), s.ProxyPort);
    s.ProxyUsername = ini.ReadString(Section, QStringLiteral("ProxyUsername"));
    s.ProxyPassword = ini.ReadString(Section, QStringLiteral("ProxyPassword"));
    s.ProxyScriptURL = ini.ReadString(Section, QStringLiteral("ProxyScriptURL"));
    s.ProxyByPassList = ini.ReadString(Section, QStringLiteral("ProxyByPassList"));
    s.CustomHeaderName = ini.ReadString(Section, QStringLiteral("CustomHeaderName"));
    s.CustomHeaderValue = ini.ReadString(Section, QStringLiteral("CustomHeaderValue"));
    // Whatever was stored, Chromium's fixed number is the one in force.
    s.MaxConnectionsPerProxy = ChromiumConnectionsPerProxy;
    // An unknown scheme stays unknown, so it is refused rather than taken for HTTP.
    s.ProxyScheme = TCefProxyScheme(ini.ReadInteger(Section, QStringLiteral("ProxyScheme"), psHTTP));
    return s;
}

// The port is stored as text but read back with ReadInteger; the scheme is stored as its enum
// number. MaxConnectionsPerProxy is written even though ReadNetworkSettings ignores it.
void WriteNetworkSettings(TIniFile& ini, const TBrowserNetworkSettings& s) {
    ini.WriteInteger(Section, QStringLiteral("ProxyType"), s.ProxyType);
    ini.WriteString(Section, QStringLiteral("ProxyServer"), s.ProxyServer);
    ini.WriteString(Section, QStringLiteral("ProxyPort"), QString::number(s.ProxyPort));
    ini.WriteString(Section, QStringLiteral("ProxyUsername"), s.ProxyUsername);
    ini.WriteString(Section, QStringLiteral("ProxyPassword"), s.ProxyPassword);
    ini.WriteString(Section, QStringLiteral("ProxyScriptURL"), s.ProxyScriptURL);
    ini.WriteString(Section, QStringLiteral("ProxyByPassList"), s.ProxyByPassList);
    ini.WriteString(Section, QStringLiteral("CustomHeaderName"), s.CustomHeaderName);
    ini.WriteString(Section, QStringLiteral("CustomHeaderValue"), s.CustomHeaderValue);
    ini.WriteInteger(Section, QStringLiteral("MaxConnectionsPerProxy"), s.MaxConnectionsPerProxy);
    ini.WriteInteger(Section, QStringLiteral("ProxyScheme"), s.ProxyScheme);
}

// The type and the scheme are checked for range before anything else, so an out-of-range number
// read from the INI file is refused here even when the type is not fixed servers. Settings from
// ReadNetworkSettings always pass the connections check; only a different number coming from the
// dialog fails it. Direct, autodetect and system settings need no further check.
QString NetworkSettingsRefusal(const TBrowserNetworkSettings& s) {
    if (s.ProxyType < ptDirect || s.ProxyType > ptPacScript)
        return QStringLiteral("Tipo de proxy desconhecido: %1.").arg(s.ProxyType);
    if (s.ProxyScheme < psHTTP || s.ProxyScheme > psSOCKS5)
        return QStringLiteral("Protocolo de proxy desconhecido: %1.").arg(int(s.ProxyScheme));
    if (s.MaxConnectionsPerProxy != ChromiumConnectionsPerProxy)
        return QStringLiteral(
                   "O navegador usa sempre %1 conexões por proxy; esse número não pode ser mudado.")
            .arg(ChromiumConnectionsPerProxy);
    if (s.ProxyType == ptFixedServers)
        return FixedServersRefusal(s);
    // A blank address, such as "  ", trims to empty and gets the request for an address; any other
    // failing address is quoted as typed.
    if (s.ProxyType == ptPacScript && !ValidScriptUrl(s.ProxyScriptURL.trimmed()))
        return s.ProxyScriptURL.trimmed().isEmpty()
                   ? QStringLiteral("Informe o endereço do script de configuração automática.")
                   : QStringLiteral("Endereço do script de configuração automática inválido: %1")
                         .arg(s.ProxyScriptURL);
    return {};
}

QStringList ProxySwitches(const TBrowserNetworkSettings& s) {
    switch (s.ProxyType) {
    case ptAutodetect:
        return {QStringLiteral("--proxy-auto-detect")};
    case ptSystem:
        // The system's settings reach Chromium through Qt (see the runtime's start).
        return {};
    case ptFixedServers: {
        QStringList switches{QStringLiteral("--proxy-server=%1://%2:%3")
                                 .arg(SchemeName(s.ProxyScheme), s.ProxyServer.trimmed())
                                 .arg(s.ProxyPort)};
        const QString bypass = BypassList(s.ProxyByPassList);
        if (!bypass.isEmpty())
            switches << QStringLiteral("--proxy-bypass-list=") + bypass;
        return switches;
    }
    case ptPacScript:
        return {QStringLiteral("--proxy-pac-url=") + s.ProxyScriptURL.trimmed()};
    default:
        return {QStringLiteral("--no-proxy-server")};
    }
}

TNetWorkDialogValues DialogValues(const TBrowserNetworkSettings& s) {
    TNetWorkDialogValues v;
    v.ProxyType = s.ProxyType;
    // Dialog index 0 is HTTP, 1 is SOCKS4 and 2 is SOCKS5; an unknown scheme is shown as 0.
    v.ProxyScheme = s.ProxyScheme == psSOCKS4 ? 1 : s.ProxyScheme == psSOCKS5 ? 2 : 0;
    v.ProxyServer = s.ProxyServer;
    v.ProxyPort = QString::number(s.ProxyPort);
    v.ProxyUsername = s.ProxyUsername;
    v.ProxyPassword = s.ProxyPassword;
    v.ProxyScriptURL = s.ProxyScriptURL;
    v.ProxyByPassList = s.ProxyByPassList;
    v.CustomHeaderName = s.CustomHeaderName;
    v.CustomHeaderValue = s.CustomHeaderValue;
    v.MaxConnectionsPerProxy = s.MaxConnectionsPerProxy;
    return v;
}

// base is taken by value, so fields the dialog does not carry keep their values. The port only has
// to parse: "80a" or an empty text gives nullopt, while a parsed 0 or 70000 is left for
// NetworkSettingsRefusal to refuse. Any index other than 1 or 2 becomes HTTP.
std::optional<TBrowserNetworkSettings> SettingsFromDialog(const TNetWorkDialogValues& v,
                                                          TBrowserNetworkSettings base) {
    bool portRead = false;
    base.ProxyPort = v.ProxyPort.toInt(&portRead);
    if (!portRead)
        return std::nullopt;
    base.ProxyType = v.ProxyType;
    base.ProxyServer = v.ProxyServer;
    base.ProxyUsername = v.ProxyUsername;
    base.ProxyPassword = v.ProxyPassword;
    base.ProxyScriptURL = v.ProxyScriptURL;
    base.ProxyByPassList = v.ProxyByPassList;
    base.CustomHeaderName = v.CustomHeaderName;
    base.CustomHeaderValue = v.CustomHeaderValue;
    base.MaxConnectionsPerProxy = v.MaxConnectionsPerProxy;
    base.ProxyScheme = v.ProxyScheme == 1 ? psSOCKS4 : v.ProxyScheme == 2 ? psSOCKS5 : psHTTP;
    return base;
}

TBrowserNetworkSettings StoredNetworkSettings() {
    const TIniFile* ini = GlobalCEFApp ? GlobalCEFApp->IniFIle() : nullptr;
    // Gives defaults when there is no runtime or the runtime has no INI file.
    return ini ? ReadNetworkSettings(*ini) : TBrowserNetworkSettings();
}

std::optional<TBrowserNetworkSettings> AskNetworkSettings(const TBrowserNetworkSettings& current) {
    TFrmConfigNetWork dialog;
    dialog.SetValues(DialogValues(current));
    dialog.SetNote(Note(current));
    // The callback captures current by value and applies the same conversion as the result below,
    // so a port that is not a number gets its own message instead of nullopt.
    dialog.SetRefusal([current](const TNetWorkDialogValues& values) {
        const std::optional<TBrowserNetworkSettings> edited = SettingsFromDialog(values, current);
        return edited ? NetworkSettingsRefusal(*edited)
                      : QStringLiteral("A porta do proxy deve ser um número de 1 a 65535.");
    });
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // nullopt both when the dialog is cancelled and when the accepted port is not a number.
    return SettingsFromDialog(dialog.Values(), current);
}

bool StoreNetworkSettings(const TBrowserNetworkSettings& settings) {
    TIniFile* ini = GlobalCEFApp ? GlobalCEFApp->IniFIle() : nullptr;
    // With no runtime INI file nothing is written.
    if (!ini)
        return false;
    WriteNetworkSettings(*ini, settings);
    return ini->UpdateFile();
}
