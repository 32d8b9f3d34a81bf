#pragma once

#include "provisioning/ini_file.h"
#include "provisioning/webengine_runtime.h"
#include "support/diversos.h"

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class QObject;
class QWidget;

// The program-wide browser runtime object: decides the runtime's directories, log and GPU use
// from "ConfZAvoziz.ini" before the runtime starts, writes the file back, knows where the
// injected script lives and how old it is, and carries the error flag that keeps the engine
// from connecting. Nothing is read from or written to the file before StartMainProcess.
class TCEFConfig final : public TWebEngineRuntime, public TEngineLogTarget {
public:
    using TClock = std::function<QDateTime()>;

    // Minutes after which the injected script counts as due for a fresh download.
    static constexpr qint64 MinutosCOnsideradoObsoletooJS = 50;

    // clock: the local time "now" (tests set one they control); empty means the system clock.
    explicit TCEFConfig(TClock clock = {});
    ~TCEFConfig() override;

    // Reads and updates the settings file, then starts the runtime. True when it has started
    // (at once on later calls). Raises EZAvozizError for a configured directory whose parent
    // does not exist, naming the settings file, the key and its value.
    bool StartMainProcess() override;

    // Writes the value unless the key already holds it (letter case ignored); a write counts
    // as a change of the settings. Does nothing before StartMainProcess.
    void UpdateIniFile(const QString& PSection, const QString& PKey, const QString& PValue);
    // Records now as the injected script's update time.
    void UpdateDateIniFile();
    // The script is older (or newer) than MinutosCOnsideradoObsoletooJS whole minutes.
    bool PathJsOverdue() const;
    void SetError() { FErrorInt = true; }
    // The runtime's Chromium is not older than the lowest version the engine accepts.
    bool VersaoCEF4Aceita() const;

    // Folder of the settings file; empty means the program's directory.
    QString DirINI() const { return FDirINI; }
    void SetDirINI(const QString& value) { FDirINI = value; }
    // The settings file, open from StartMainProcess on; null before.
    TIniFile* IniFIle() const { return FIniFile.get(); }

    // Paths configured in the settings file, applied to the runtime when not empty. Setting a
    // different one raises EZAvozizError once the runtime has started, or when its folder
    // does not exist.
    QString PathFrameworkDirPath() const { return FPathFrameworkDirPath; }
    void SetPathFrameworkDirPath(const QString& value);
    QString PathResourcesDirPath() const { return FPathResourcesDirPath; }
    void SetPathResourcesDirPath(const QString& value);
    QString PathLocalesDirPath() const { return FPathLocalesDirPath; }
    void SetPathLocalesDirPath(const QString& value);
    QString PathCache() const { return FPathCache; }
    void SetPathCache(const QString& value);
    QString PathUserDataPath() const { return FPathUserDataPath; }
    void SetPathUserDataPath(const QString& value);
    QString PathLogFile() const { return FPathLogFile; }
    void SetPathLogFile(const QString& value);

    // The local injected script: the program's directory + "js.abr".
    QString PathJs() const { return FPathJs; }
    QDateTime PathJsUpdate() const { return FPathJsUpdate; }

    // Engine log folder, ending with '/', or empty. A value is cut to its folder part, which
    // is created.
    QString LogConsole() const override { return FLogConsole; }
    void SetLogConsole(const QString& value);
    bool LogConsoleActive() const override { return FLogConsoleActive; }
    void SetLogConsoleActive(bool value);

    // The console's browser component and the first window among its parents.
    QObject* Chromium() const { return FChromium; }
    QWidget* ChromiumForm() const { return FChromiumForm; }
    void SetChromium(QObject* value);

    bool ErrorInt() const { return FErrorInt; }

    // Section "Servico": the chat service's page and the download address of the injected
    // script (empty: no download).
    QString Pagina() const { return FPagina; }
    QString Script() const { return FScript; }

private:
    bool TestaOk(const QString& old, const QString& value) const;
    void SetPath(QString& field, const QString& value);
    void SetDefault();
    void SetPathFromIni(const char* PKey, void (TCEFConfig::*PSetter)(const QString&));
    void ReadServico();
    void ApplyToRuntime();
    void ApplyNetworkSettings();
    void WriteBack();
    void SaveIniFile();
    QDateTime Now() const;

    TClock FClock;
    bool FDesigning = true;
    bool FAltered = false;
    bool FWriteThrough = false; // each change is saved at once after the start-up batch
    QString FDirINI;
    std::unique_ptr<TIniFile> FIniFile;
    QString FPathFrameworkDirPath;
    QString FPathResourcesDirPath;
    QString FPathLocalesDirPath;
    QString FPathCache;
    QString FPathUserDataPath;
    QString FPathLogFile;
    QString FPathJs;
    QDateTime FPathJsUpdate;
    QString FLogConsole;
    bool FLogConsoleActive = false;
    bool FGPU = true;
    bool FLogSeverity = false;
    QString FDisableFeatures;
    QPointer<QObject> FChromium;
    QPointer<QWidget> FChromiumForm;
    bool FErrorInt = false;
    QString FPagina;
    QString FScript;
};

// The one runtime object, created by the program before anything else.
extern std::unique_ptr<TCEFConfig> GlobalCEFApp;

// Creates GlobalCEFApp unless it exists; returns it.
TCEFConfig* CreateGlobalCEFApp(TCEFConfig::TClock clock = {});
// Frees GlobalCEFApp, if any, and clears the variable.
void DestroyGlobalCEFApp();

// The format of "Ultima interação", day first: "dd/mm/yy hh:nn:ss".
QString FormatUltimaInteracao(const QDateTime& value);
// Reads that format (also with a four-digit year and without seconds); two-digit years fall
// within 50 years of now. An invalid QDateTime when the text cannot be read.
QDateTime ParseUltimaInteracao(const QString& text, const QDateTime& now);
