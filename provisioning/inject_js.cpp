#include "provisioning/inject_js.h"

#include <QWidget> // config_cef.h needs the complete type

#include "provisioning/config_cef.h"
#include "provisioning/csv_import.h"
#include "provisioning/exe_path.h"
#include "provisioning/program_dir.h"
#include "provisioning/script_download.h"
#include "support/dialogs.h"
#include "support/diversos.h"
#include "support/languages.h"
#include "support/zavoziz_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>
#include <QScopedValueRollback>
#include <QTextStream>
#include <optional>
#include <utility>

namespace {
const QString kTempFileName = QStringLiteral("GetZAvoziz.tmp");
const QStringList kMarkers = {QStringLiteral("!window.Store"), QStringLiteral("window.WAPI"),
                              QStringLiteral("window.Store.Chat.")};

QString BrowserRuntimeVersion() {
    return QStringLiteral("%1.%2.%3")
        .arg(ZAvozizJS::VersaoMinima_CF4_Major)
        .arg(ZAvozizJS::VersaoMinima_CF4_Minor)
        .arg(ZAvozizJS::VersaoMinima_CF4_Release);
}

// Fills the "%s" placeholders from the left; inserted values are never searched again.
QString FillPlaceholders(QString PText, const QStringList& PValues) {
    qsizetype from = 0;
    for (const QString& value : PValues) {
        const qsizetype at = PText.indexOf(QStringLiteral("%s"), from);
        if (at < 0)
            break;
        PText.replace(at, 2, value);
        from = at + value.size();
    }
    return PText;
}

QStringList ReadLines(const QString& PPath) {
    QFile file(PPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QTextStream stream(&file); // UTF-8, byte-order marks recognised
    return TextToLines(stream.readAll());
}

// Written whole or not at all, so a failed write never leaves half a script behind.
bool WriteUtf8WithBom(const QString& PPath, const QStringList& PLines) {
    QSaveFile file(PPath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray data("\xEF\xBB\xBF");
    for (const QString& line : PLines)
        data += line.toUtf8() + '\n';
    return file.write(data) == data.size() && file.commit();
}
} // namespace

ZAvozizJS::ZAvozizJS(QObject* POwner, bool PDesigning)
    : QObject(POwner)
    , FDesigning(PDesigning)
    , FJSURL(GlobalCEFApp ? GlobalCEFApp->Script() : QString()) {
    UpdateNow();
}

ZAvozizJS::~ZAvozizJS() {
    DelFileTemp();
}

QString ZAvozizJS::TempFilePath() {
    return QDir::temp().filePath(kTempFileName);
}

bool ZAvozizJS::UpdateNow() {
    // A download keeps events running, so a timer may ask again meanwhile: that call
    // leaves the load in progress alone.
    if (FUpdating)
        return false;
    const QScopedValueRollback updating(FUpdating, true);
    bool loaded = false;
    // Without a download address the operator's file is the one source.
    if (!FAutoUpdate || (!FDesigning && FJSURL.isEmpty())) {
        loaded = AtualizarInternamente(Tup_Local);
    } else if (GlobalCEFApp && !GlobalCEFApp->PathJsOverdue() && QFileInfo::exists(GlobalCEFApp->PathJs())) {
        loaded = AtualizarInternamente(Tup_Local);
    } else {
        loaded = AtualizarInternamente(Tup_Web) || AtualizarInternamente(Tup_Local);
    }
    FReady = FJSScript.size() >= ZAvozizJS_JSLinhasMInimas;
    return loaded;
}

bool ZAvozizJS::AtualizarInternamente(TFormaUpdate PSource) {
    const QString pathJs = GlobalCEFApp ? GlobalCEFApp->PathJs() : QString();
    QString path = pathJs;
    if (PSource == Tup_Web)
        path = FDesigning ? PegarLocalJS_Designer() : PegarLocalJS_Web();
    else if (!QFileInfo(pathJs).isFile())
        path = InstalledDataDirectory() + QStringLiteral("js.abr");
    // A web load that brought nothing must not put the copy held in memory over the file on
    // disk, which may be newer: the local load that follows reads that file.
    if (path.isEmpty() && QFileInfo::exists(pathJs))
        return false;

    if (!path.isEmpty() && QFileInfo(path).isFile()) {
        FJSScript = ReadLines(path);
        const bool valid = ValidaJs(FJSScript);
        if (valid)
            FVersionJS = FInjectJSDefine.Version_JS();
        if (!valid || FVersionJS.isEmpty())
            FJSScript.clear();
    }

    if (FJSScript.size() < ZAvozizJS_JSLinhasMInimas || !GlobalCEFApp) {
        ClearScript();
        return false;
    }
    GlobalCEFApp->UpdateDateIniFile();
    // A fetched script is kept in PathJs; the installed one is read where it is, so a newer
    // installation is never hidden behind an old copy.
    if (PSource == Tup_Web && path.compare(pathJs, Qt::CaseInsensitive) != 0 &&
        !WriteUtf8WithBom(pathJs, FJSScript))
        LogAdd(QStringLiteral("Nao foi possivel gravar ") + pathJs, QStringLiteral("ERROR ZAvozizJS"));
    if (OnUpdateJS)
        OnUpdateJS(this);
    return true;
}

QString ZAvozizJS::PegarLocalJS_Web() {
    DelFileTemp();
    if (FJSURL.isEmpty())
        return {};
    TUrlIndy downloader;
    downloader.SetTimeOut(FAutoUpdateTimeOut);
    downloader.SetNetworkSettings(GlobalCEFApp ? GlobalCEFApp->NetworkSettings() : TBrowserNetworkSettings());
    // The download lands in the temporary file and only replaces PathJs once validated.
    return downloader.DownLoadInternetFile(FJSURL, TempFilePath()) ? TempFilePath() : QString();
}

QString ZAvozizJS::PegarLocalJS_Designer() {
    return TDadosApp(nullptr, true).PathFound();
}

bool ZAvozizJS::ValidaJs(const QStringList& PValue) {
    if (GlobalCEFApp && GlobalCEFApp->ErrorInt())
        return false;
    if (PValue.size() < ZAvozizJS_JSLinhasMInimas || !PValue.first().contains(QLatin1Char(';')))
        return false;
    if (!ReadCSV(PValue.at(0), PValue.at(1)))
        return false;
    const QString text = PValue.join(QLatin1Char('\n'));
    for (const QString& marker : kMarkers)
        if (!text.contains(marker, Qt::CaseInsensitive))
            return false;
    if (!VersionsAccepted())
        return false;
    LogAdd(QStringLiteral("Versao ZAvoziz: ") + QLatin1String(ZAvozizVersion));
    LogAdd(QStringLiteral("Versao  JS.ABR: ") + FInjectJSDefine.Version_JS());
    LogAdd(QStringLiteral("Versao     CEF: ") + BrowserRuntimeVersion());
    LogAdd(QStringLiteral(" "));
    return true;
}

bool ZAvozizJS::VersionsAccepted() {
    if (!VerificaCompatibilidadeVersao(FInjectJSDefine.Version_ZAvozizMin(), QLatin1String(ZAvozizVersion))) {
        RejectVersion(Txt(Txt_Script_EngineVersion));
        return false;
    }
    const QString runtimeVersion = BrowserRuntimeVersion();
    if (!VerificaCompatibilidadeVersao(FInjectJSDefine.Version_CEF4Min(), runtimeVersion)) {
        RejectVersion(FillPlaceholders(Txt(Txt_Runtime_BrowserVersion),
                                       {FInjectJSDefine.Version_CEF4Min(), runtimeVersion}));
        return false;
    }
    return true;
}

// Disables the engine until the program restarts; the user is told only once the engine
// has wired its error handler (not while it is being constructed).
void ZAvozizJS::RejectVersion(const QString& PMessage) {
    if (GlobalCEFApp)
        GlobalCEFApp->SetError();
    if (OnErrorInternal)
        Dialogs().ShowMessage(QGuiApplication::applicationDisplayName(), PMessage,
                              TDialogService::Icon::Error);
}

bool ZAvozizJS::ReadCSV(const QString& PLineCab, const QString& PLineValues) {
    TCSVImport csv;
    const QString text =
        PLineCab.mid(2, MaxHeaderChars) + QStringLiteral("\r\n") + PLineValues.mid(2, MaxHeaderChars);
    if (!csv.ImportarCSV_viaTexto(text) || csv.RecordCount() < 1)
        return false;
    // Copied in this order; a missing column stops the copy and rejects the header.
    const std::pair<const char*, QString ZAvozizJSDefine::*> columns[] = {
        {"Version_JS", &ZAvozizJSDefine::FVersion_JS},
        {"Version_ZAvozizMin", &ZAvozizJSDefine::FVersion_ZAvozizMin},
        {"Version_CEF4Min", &ZAvozizJSDefine::FVersion_CEF4Min}};
    for (const auto& [name, field] : columns) {
        const std::optional<QString> value = csv.FieldByName(0, QLatin1String(name));
        if (!value)
            return false;
        FInjectJSDefine.*field = *value;
    }
    return true;
}

void ZAvozizJS::SezAvozizScript(const QStringList& Value) {
    if (FDesigning && Value.join(QLatin1Char('\n')) != FJSScript.join(QLatin1Char('\n')))
        throw EZAvozizError(Txt(Txt_Script_DesignMode));
    FJSScript = Value;
}

void ZAvozizJS::ClearScript() {
    FJSScript.clear();
    FVersionJS.clear();
}

void ZAvozizJS::DelFileTemp() {
    QFile::remove(TempFilePath());
}
