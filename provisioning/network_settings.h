#pragma once

#include "provisioning/browser.h"
#include "support/frm_config_network.h"

#include <QString>
#include <QStringList>
#include <optional>

class TIniFile;

// Chromium opens at most this many connections per proxy and has no way to change it.
inline constexpr int ChromiumConnectionsPerProxy = 32;

// The browser's proxy is decided once, when the runtime starts, by Chromium switches made from
// the section "Config NetWork" of the runtime's settings file; a saved change takes effect at
// the next start. The custom header is applied to the running page at once.

// The stored settings; a missing key keeps the browser's default (direct connection). The
// connections per proxy are always Chromium's fixed number, the one in force.
TBrowserNetworkSettings ReadNetworkSettings(const TIniFile& ini);
// Writes the section's eleven keys (the file is not saved).
void WriteNetworkSettings(TIniFile& ini, const TBrowserNetworkSettings& settings);

// Why the browser cannot put the settings in force, for the operator; empty when it can.
QString NetworkSettingsRefusal(const TBrowserNetworkSettings& settings);
// The Chromium switches that put accepted settings in force.
QStringList ProxySwitches(const TBrowserNetworkSettings& settings);
// The entries of a bypass list, which may be separated by semicolons, commas or blanks.
QStringList BypassEntries(const QString& list);

// The dialog's view of the settings, and back: empty when the port is no number.
TNetWorkDialogValues DialogValues(const TBrowserNetworkSettings& settings);
std::optional<TBrowserNetworkSettings> SettingsFromDialog(const TNetWorkDialogValues& values,
                                                          TBrowserNetworkSettings base);

// The stored settings of the running program (defaults before the runtime has started).
TBrowserNetworkSettings StoredNetworkSettings();
// Shows the network dialog with current and says whether they are in force; refuses what the
// browser cannot put in force. The edited settings when saved.
std::optional<TBrowserNetworkSettings> AskNetworkSettings(const TBrowserNetworkSettings& current);
// Writes the settings to the runtime's settings file; false when that failed.
bool StoreNetworkSettings(const TBrowserNetworkSettings& settings);
