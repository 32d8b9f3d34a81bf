/*
 * Checks how stored proxy settings become Chromium switches, which settings are refused, and how
 * start-up and the settings dialog use them. NetworkSettingsRefusal and ProxySwitches are tested
 * as pure functions over tables of values. NetworkStartTest writes settings to an ini file under a
 * temporary MENSORA_HOME, creates the global app, and reads the switches back from
 * QTWEBENGINE_CHROMIUM_FLAGS. The dialog tests drive AskNetworkSettings through a zero-delay timer
 * and compare the stored settings with those the running app holds, which change only on the next
 * Start.
 */
#include "provisioning/network_settings.h"

#include "provisioning/config_cef.h"
#include "provisioning/ini_file.h"
#include "tests/common/scripted_dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkProxyFactory>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TBrowserNetworkSettings Fixed(TCefProxyScheme scheme, const QString& server, int port,
                              const QString& bypass = {}) {
    TBrowserNetworkSettings s;
    s.ProxyType = 3;
    s.ProxyScheme = scheme;
    s.ProxyServer = server;
    s.ProxyPort = port;
    s.ProxyByPassList = bypass;
    return s;
}

// Builds a setting of any type with only the PAC script address filled in; every other field keeps
// its default.
TBrowserNetworkSettings OfType(int type, const QString& script = {}) {
    TBrowserNetworkSettings s;
    s.ProxyType = type;
    s.ProxyScriptURL = script;
    return s;
}

TEST(NetworkSettings, EachProxyTypeBecomesItsChromiumSwitches) {
    const struct {
        const char* name;
        TBrowserNetworkSettings settings;
        QStringList switches;
    } cases[] = {
        {"direct", OfType(0), {u"--no-proxy-server"_s}},
        {"autodetect", OfType(1), {u"--proxy-auto-detect"_s}},
        {"system", OfType(2), {}},
        {"http", Fixed(psHTTP, u"proxy.local"_s, 3128), {u"--proxy-server=http://proxy.local:3128"_s}},
        {"socks4 stays socks4",
         Fixed(psSOCKS4, u"10.0.0.1"_s, 1080),
         {u"--proxy-server=socks4://10.0.0.1:1080"_s}},
        {"socks5", Fixed(psSOCKS5, u"[::1]"_s, 1080), {u"--proxy-server=socks5://[::1]:1080"_s}},
        {"bypass list, any separators",
         Fixed(psHTTP, u"proxy.local"_s, 8080, u" *.loja.com; 10.0.0.0/8 ,localhost "_s),
         {u"--proxy-server=http://proxy.local:8080"_s,
          u"--proxy-bypass-list=*.loja.com;10.0.0.0/8;localhost"_s}},
        {"pac script",
         OfType(4, u"http://intranet/proxy.pac"_s),
         {u"--proxy-pac-url=http://intranet/proxy.pac"_s}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NetworkSettingsRefusal(c.settings), QString()) << c.name;
        EXPECT_EQ(ProxySwitches(c.settings), c.switches) << c.name;
    }
}

// What Chromium cannot do, or a value that would not make one clean switch, is refused.
TEST(NetworkSettings, WhatCannotBeInForceIsRefused) {
    TBrowserNetworkSettings socksWithUser = Fixed(psSOCKS5, u"proxy.local"_s, 1080);
    socksWithUser.ProxyUsername = u"ana"_s;
    TBrowserNetworkSettings connections = OfType(0);
    connections.MaxConnectionsPerProxy = 7;
    TBrowserNetworkSettings unknownScheme = Fixed(psHTTP, u"proxy.local"_s, 3128);
    unknownScheme.ProxyScheme = TCefProxyScheme(9);
    const struct {
        const char* name;
        TBrowserNetworkSettings settings;
    } cases[] = {
        {"unknown type", OfType(5)},
        {"unknown scheme", unknownScheme},
        {"connections per proxy", connections},
        {"no server", Fixed(psHTTP, u" "_s, 3128)},
        {"server with a second switch", Fixed(psHTTP, u"p --proxy-pac-url=x"_s, 3128)},
        {"server with credentials", Fixed(psHTTP, u"ana@proxy.local"_s, 3128)},
        {"port zero", Fixed(psHTTP, u"proxy.local"_s, 0)},
        {"port too large", Fixed(psHTTP, u"proxy.local"_s, 99999)},
        {"socks with a user", socksWithUser},
        {"no pac address", OfType(4)},
        {"pac address with blanks", OfType(4, u"http://intranet/a b.pac"_s)},
        {"pac address of another scheme", OfType(4, u"javascript:alert(1)"_s)},
    };
    // Any non-empty string is a refusal: spaces that would add a second switch, credentials in the
    // server, port 0 or 99999, a SOCKS user, and a PAC address that is missing, has blanks or is
    // not http.
    for (const auto& c : cases)
        EXPECT_FALSE(NetworkSettingsRefusal(c.settings).isEmpty()) << c.name;
    // A user name is refused with SOCKS but accepted with HTTP.
    TBrowserNetworkSettings httpWithUser = Fixed(psHTTP, u"proxy.local"_s, 3128);
    httpWithUser.ProxyUsername = u"ana"_s;
    EXPECT_EQ(NetworkSettingsRefusal(httpWithUser), QString()) << "HTTP proxies ask the page for credentials";
}

class NetworkStartTest : public ::testing::Test {
protected:
    // Pointing MENSORA_HOME at the temporary folder makes the ini file written by Preset the one
    // that Start reads.
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        qputenv("MENSORA_HOME", QFile::encodeName(tmp.path()));
    }
    void TearDown() override {
        // Destroying the global app here keeps one test's started app from carrying into the next.
        DestroyGlobalCEFApp();
        qunsetenv("MENSORA_HOME");
    }
    // A failed write stops the test before Start can read settings from an earlier run.
    void Preset(const TBrowserNetworkSettings& settings) const {
        TIniFile ini(tmp.filePath(u"ConfZAvoziz.ini"_s));
        WriteNetworkSettings(ini, settings);
        ASSERT_TRUE(ini.UpdateFile());
    }
    TCEFConfig& Start() {
        // The previous app is destroyed first so that each Start reads the ini file again and
        // rebuilds the flags.
        DestroyGlobalCEFApp();
        TCEFConfig& config = *CreateGlobalCEFApp();
        EXPECT_TRUE(config.StartMainProcess());
        return config;
    }
    // Start hands the switches to the browser through this environment variable, separated by
    // spaces.
    QByteArray Flags() const { return qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"); }

    QTemporaryDir tmp;
    ScopedScriptedDialogs dialogs;
};

// The stored section decides the proxy at start; what cannot be in force leaves a direct
// connection, the setting the dialog then reports.
TEST_F(NetworkStartTest, StoredProxyIsPutInForceAtStart) {
    TBrowserNetworkSettings socks4 = Fixed(psSOCKS4, u"10.0.0.1"_s, 1080, u"*.loja.com"_s);
    socks4.MaxConnectionsPerProxy = 7; // as stored by older versions: not in force, not refused
    Preset(socks4);
    TCEFConfig& config = Start();
    EXPECT_TRUE(Flags().contains("--proxy-server=socks4://10.0.0.1:1080 --proxy-bypass-list=*.loja.com"))
        << Flags().constData();
    EXPECT_EQ(config.NetworkSettings().ProxyScheme, psSOCKS4);
    // The refusal check rejects 7 connections per proxy, yet start resets the stored value to 32
    // and keeps the SOCKS4 proxy.
    EXPECT_EQ(StoredNetworkSettings().MaxConnectionsPerProxy, 32);

    // Port 99999 is refused, so start falls back to the default setting, a direct connection.
    Preset(Fixed(psSOCKS5, u"proxy.local"_s, 99999));
    EXPECT_EQ(Start().NetworkSettings(), TBrowserNetworkSettings());
    EXPECT_TRUE(Flags().contains("--no-proxy-server")) << Flags().constData();
    // "--no-proxy-server" does not contain "--proxy-server" as a substring, so this check tells
    // the two switches apart.
    EXPECT_FALSE(Flags().contains("--proxy-server")) << Flags().constData();

    Preset(OfType(2));
    Start();
    // Type 2 adds no switch; instead, start sets Qt to use the system proxy configuration.
    EXPECT_TRUE(QNetworkProxyFactory::usesSystemConfiguration());
}

// Opens the dialog, reads its note, optionally edits the server and saves.
struct DialogRun {
    QString note;
    // Empty when the dialog was cancelled.
    std::optional<TBrowserNetworkSettings> result;
};
DialogRun RunDialog(const TBrowserNetworkSettings& current, const QString& newServer) {
    DialogRun run;
    QObject context;
    // The zero-delay timer fires only once AskNetworkSettings runs its modal loop, so the lambda
    // finds the dialog as the active modal widget. Tying the timer to context drops the lambda if
    // it has not fired by return.
    QTimer::singleShot(0, &context, [&run, newServer] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        run.note = dialog->findChild<QLabel*>(u"NoteLbl"_s)->text();
        // An empty server means cancel, and AskNetworkSettings then returns no value.
        if (newServer.isEmpty()) {
            dialog->findChild<QPushButton*>(u"BntCancel"_s)->click();
            return;
        }
        dialog->findChild<QLineEdit*>(u"ProxyServerEdt"_s)->setText(newServer);
        dialog->findChild<QPushButton*>(u"BntOk"_s)->click();
    });
    run.result = AskNetworkSettings(current);
    return run;
}

// The dialog never passes a saved proxy off as the one in force.
TEST_F(NetworkStartTest, DialogSaysWhetherTheProxyIsInForce) {
    Preset(Fixed(psHTTP, u"proxy.local"_s, 3128));
    Start();
    const DialogRun first = RunDialog(StoredNetworkSettings(), u"other.local"_s);
    EXPECT_TRUE(first.note.contains(u"em vigor"_s)) << first.note.toStdString();
    ASSERT_TRUE(first.result);
    EXPECT_EQ(first.result->ProxyServer, u"other.local"_s);
    // Saving writes the "Config NetWork" section of the ini file but leaves the running app's
    // settings as they were.
    ASSERT_TRUE(StoreNetworkSettings(*first.result));
    EXPECT_EQ(TIniFile(tmp.filePath(u"ConfZAvoziz.ini"_s)).ReadString(u"Config NetWork"_s, u"ProxyServer"_s),
              u"other.local"_s);

    const DialogRun second = RunDialog(StoredNetworkSettings(), {});
    EXPECT_FALSE(second.result);
    // After the save, the stored proxy differs from the one in force, and the note uses a phrase
    // different from the first run's.
    EXPECT_TRUE(second.note.contains(u"próximo início"_s)) << second.note.toStdString();
    EXPECT_EQ(GlobalCEFApp->NetworkSettings().ProxyServer, u"proxy.local"_s) << "in force until the restart";

    // Only a new Start puts other.local in force, with the stored port 3128 kept.
    Start();
    EXPECT_TRUE(Flags().contains("--proxy-server=http://other.local:3128")) << Flags().constData();
}

} // namespace
