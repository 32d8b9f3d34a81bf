/*
 * Holds the process-wide runtime settings. Starting the main process reads an INI file in the
 * settings directory, checks and applies its paths, flags and network settings to the runtime,
 * writes the resulting values back and saves the file once. Path setters go through TestaOk, which
 * throws EZAvozizError for a changed path after initialisation or for a folder that does not
 * exist; SetPathFromIni adds the file, section and key to that message. UpdateIniFile sets
 * FAltered only for values that differ ignoring case, and saves at once only after the start has
 * switched to write-through. The date of the last script update, read through an injectable clock,
 * drives PathJsOverdue.
 */
#include "provisioning/config_cef.h"

#include "provisioning/network_settings.h"
#include "provisioning/program_dir.h"
#include "support/languages.h"
#include "support/zavoziz_error.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QVersionNumber>
#include <QWidget>

std::unique_ptr<TCEFConfig> GlobalCEFApp;

namespace {

const QString IniFileName = QStringLiteral("ConfZAvoziz.ini");
const QString SecInformacao = QStringLiteral("Informacao");
const QString SecPathDefines = QStringLiteral("Path Defines");
const QString SecZavozizComp = QStringLiteral("Zavoziz Comp");
const QString SecServico = QStringLiteral("Servico");
const QString KeyUltimaInteracao = QStringLiteral("Ultima interação");

const QString ZAvozizVersion = QStringLiteral("4.0.3.4");
const QString RuntimeLibraries = QStringLiteral("libQt6WebEngineCore.so.6 / QtWebEngineProcess");
const QString DisabledFeatures = QStringLiteral("NetworkService,OutOfBlinkCors");
const QString DefaultPagina = QStringLiteral("https://web.whatsapp.com/");
// Read as 01/01/1500 05:00: a file without the key counts as overdue.
const QString DefaultUltimaInteracao = QStringLiteral("01/01/1500 05:00:00");
const QVersionNumber LowestChromium(78, 3, 0);

// Stands for a missing or unreadable date, placed centuries back so the gap PathJsOverdue measures
// from it is very large.
QDateTime UnreadableDate() {
    return QDateTime(QDate(1500, 1, 1), QTime(0, 0));
}

// Up to and including the last separator; empty when there is none.
QString DirectoryPart(const QString& path) {
    // Example: "logs/app/x.log" gives "logs/app/"; with no slash, lastIndexOf's -1 becomes
    // left(0).
    return path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// The runtime resolves relative names against the program's directory, so checks do too.
QString InProgramDirectory(const QString& path) {
    return QDir::isAbsolutePath(path) ? path : ProgramDirectory() + path;
}

void CreateFolder(const QString& dir) {
    // mkpath also succeeds when the folder already exists; a failure is only logged, so TestaOk's
    // isDir check is what later refuses the path.
    if (!QDir().mkpath(dir))
        qCWarning(lcRuntime) << "cannot create folder" << dir;
}

} // namespace

QString FormatUltimaInteracao(const QDateTime& value) {
    // The year has two digits, so ParseUltimaInteracao must place the century again with its
    // fifty-year window.
    return value.toString(QStringLiteral("dd/MM/yy HH:mm:ss"));
}

QDateTime ParseUltimaInteracao(const QString& text, const QDateTime& now) {
    // Day/month/year with a four- or two-digit year, optionally followed by hours:minutes and
    // optional seconds; surrounding whitespace is allowed.
    static const QRegularExpression format(QStringLiteral(
        R"(^\s*(\d{1,2})/(\d{1,2})/(\d{4}|\d{2})(?:\s+(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?\s*$)"));
    const QRegularExpressionMatch match = format.match(text);
    if (!match.hasMatch())
        return {};
    int year = match.captured(3).toInt();
    // A two-digit year lands in the hundred years that start fifty years before now. With now in
    // 2025 the pivot is 1975: "24" becomes 1924, which is below the pivot, so 2024; "80" becomes
    // 1980 and stays.
    if (match.capturedLength(3) == 2) {
        const int pivot = now.date().year() - 50;
        year += pivot / 100 * 100;
        if (year < pivot)
            year += 100;
    }
    const QDate date(year, match.captured(2).toInt(), match.captured(1).toInt());
    // Missing time groups are empty and toInt gives 0, so "3/4/2020" means midnight; parts out of
    // range, such as 31/02 or 25:00, give an invalid QDateTime.
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt());
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time);
}

// A null clock falls back to the current local time; the engine log goes to this object from
// construction on.
TCEFConfig::TCEFConfig(TClock clock)
    : FClock(clock ? std::move(clock) : TClock([] { return QDateTime::currentDateTime(); }))
    , FPathJsUpdate(UnreadableDate()) {
    SetEngineLogTarget(this);
}

TCEFConfig::~TCEFConfig() {
    // Clears the target only while it still points here, so a target set later by another object
    // stays.
    if (EngineLogTarget() == this)
        SetEngineLogTarget(nullptr);
}

QDateTime TCEFConfig::Now() const {
    // Every time this class reads goes through the clock, so tests can fix it.
    return FClock();
}

bool TCEFConfig::StartMainProcess() {
    // A second call after the runtime is up reads no file and changes nothing.
    if (Initialized())
        return true;
    FDesigning = false;
    const QString dir = ProgramDirectory();
    // An empty FDirINI falls back to SettingsDirectory(); a given one gets a trailing '/' so the
    // file name can be appended.
    if (FDirINI.isEmpty())
        FDirINI = SettingsDirectory();
    else if (!FDirINI.endsWith(QLatin1Char('/')))
        FDirINI += QLatin1Char('/');
    FIniFile = std::make_unique<TIniFile>(FDirINI + IniFileName);
    FAltered = false;
    // Until the end of the start, writes stay in memory; the scope guard below saves them in one
    // go.
    FWriteThrough = false;

    const QString ultima = FIniFile->ReadString(SecZavozizComp, KeyUltimaInteracao, DefaultUltimaInteracao);
    FPathJs = dir + QStringLiteral("js.abr");
    FErrorInt = false;
    const QDateTime update = ParseUltimaInteracao(ultima, Now());
    // An unreadable stored date becomes the far-past date instead of staying invalid.
    FPathJsUpdate = update.isValid() ? update : UnreadableDate();

    {
        // The settings are saved in one go, also when a bad directory stops the start.
        const auto saveAtEnd = qScopeGuard([this] {
            SaveIniFile();
            // From here on UpdateIniFile saves each change at once. An exception from SetDefault
            // still propagates, but only after this save.
            FWriteThrough = true;
        });
        SetDefault();
        ReadServico();
        if (!VersaoCEF4Aceita()) {
            qCCritical(lcRuntime) << "Chromium" << ChromiumVersion() << "is older than" << LowestChromium;
            // An old runtime only raises the error flag; the start goes on and the settings are
            // still written.
            SetError();
        }
        // Applying before WriteBack lets the file record the values the runtime then reports,
        // including those for paths left empty here.
        ApplyToRuntime();
        WriteBack();
        // A first start, or any changed value, counts as a fresh script update.
        if (FAltered)
            UpdateDateIniFile();
    }
    // Reached only after the file has been saved and write-through switched on.
    return TWebEngineRuntime::StartMainProcess();
}

void TCEFConfig::SetDefault() {
    if (FDesigning)
        return;
    FIniFile->WriteString(SecInformacao, QStringLiteral("Aplicativo vinculado"), ProgramFilePath());
    FIniFile->WriteBool(SecInformacao, QStringLiteral("Valor True"), true);
    FIniFile->WriteBool(SecInformacao, QStringLiteral("Valor False"), false);

    FDisableFeatures = DisabledFeatures;
    // These flags are written back by WriteBack directly, without counting as changes.
    FGPU = FIniFile->ReadBool(SecPathDefines, QStringLiteral("GPU"), true);
    FLogSeverity = FIniFile->ReadBool(SecPathDefines, QStringLiteral("Log Severity"), false);
    SetLogConsoleActive(FIniFile->ReadBool(SecPathDefines, QStringLiteral("Log Console Active"), false));

    // Each setter may throw through TestaOk. An empty stored value equals an empty field and
    // passes without any check.
    SetPathFromIni("FrameWork", &TCEFConfig::SetPathFrameworkDirPath);
    SetPathFromIni("Binary", &TCEFConfig::SetPathResourcesDirPath);
    SetPathFromIni("Locales", &TCEFConfig::SetPathLocalesDirPath);
    SetPathFromIni("Cache", &TCEFConfig::SetPathCache);
    SetPathFromIni("Data User", &TCEFConfig::SetPathUserDataPath);
    SetPathFromIni("Log File", &TCEFConfig::SetPathLogFile);
    SetPathFromIni("Log Console", &TCEFConfig::SetLogConsole);
    // Through the setter, so the default folder exists from the first start on.
    if (FLogConsole.isEmpty())
        SetLogConsole(ProgramDirectory() + QStringLiteral("LogZavoziz/"));
}

// The operator must learn which file and key hold the value that stops the start.
void TCEFConfig::SetPathFromIni(const char* PKey, void (TCEFConfig::*PSetter)(const QString&)) {
    const QString key = QLatin1String(PKey);
    const QString value = FIniFile->ReadString(SecPathDefines, key);
    try {
        (this->*PSetter)(value);
    } catch (const EZAvozizError& error) {
        // The message holds the INI path in native separators, then for example "[Path Defines]
        // Cache=x/y: ", then the setter's own text.
        throw EZAvozizError(QStringLiteral("%1, [%2] %3=%4: %5")
                                .arg(QDir::toNativeSeparators(FIniFile->FileName()), SecPathDefines, key,
                                     value, error.message()));
    }
}

void TCEFConfig::ReadServico() {
    const auto readOrAdd = [this](const QString& key, const QString& def) {
        // Added without counting as a change, so a file from before these keys keeps its date.
        if (!FIniFile->ValueExists(SecServico, key))
            FIniFile->WriteString(SecServico, key, def);
        return FIniFile->ReadString(SecServico, key, def);
    };
    FPagina = readOrAdd(QStringLiteral("Pagina"), DefaultPagina);
    // A page of only spaces also falls back to the default; the script name is kept trimmed.
    if (FPagina.trimmed().isEmpty())
        FPagina = DefaultPagina;
    FScript = readOrAdd(QStringLiteral("Script"), QString()).trimmed();
}

void TCEFConfig::ApplyToRuntime() {
    SetEnableGPU(FGPU);
    SetDisableFeatures(FDisableFeatures);
    if (!FPathFrameworkDirPath.isEmpty())
        SetFrameworkDirPath(FPathFrameworkDirPath);
    if (!FPathResourcesDirPath.isEmpty())
        SetResourcesDirPath(FPathResourcesDirPath);
    if (!FPathLocalesDirPath.isEmpty())
        SetLocalesDirPath(FPathLocalesDirPath);
    if (!FPathCache.isEmpty())
        SetCache(FPathCache);
    if (!FPathUserDataPath.isEmpty())
        SetUserDataPath(FPathUserDataPath);
    if (!FPathLogFile.isEmpty())
        SetLogFile(FPathLogFile);
    if (FLogSeverity)
        SetLogSeverity(2);
    ApplyNetworkSettings();
}

// Stored settings the browser cannot put in force leave it on a direct connection, which is
// what the network dialog then says.
void TCEFConfig::ApplyNetworkSettings() {
    const TBrowserNetworkSettings stored = ReadNetworkSettings(*FIniFile);
    const QString refusal = NetworkSettingsRefusal(stored);
    if (refusal.isEmpty()) {
        SetNetworkSettings(stored);
        return;
    }
    qCWarning(lcRuntime).noquote() << FIniFile->FileName()
                                   << "[Config NetWork] not applied, direct connection:" << refusal;
    SetNetworkSettings(TBrowserNetworkSettings());
}

void TCEFConfig::WriteBack() {
    // Strings go through UpdateIniFile, so only a real change sets FAltered; the three flags below
    // are written directly and never do.
    UpdateIniFile(SecPathDefines, QStringLiteral("FrameWork"), FrameworkDirPath());
    UpdateIniFile(SecPathDefines, QStringLiteral("Binary"), ResourcesDirPath());
    UpdateIniFile(SecPathDefines, QStringLiteral("Locales"), LocalesDirPath());
    UpdateIniFile(SecPathDefines, QStringLiteral("Cache"), Cache());
    UpdateIniFile(SecPathDefines, QStringLiteral("Data User"), UserDataPath());
    UpdateIniFile(SecPathDefines, QStringLiteral("Log File"), LogFile());
    UpdateIniFile(SecPathDefines, QStringLiteral("Log Console"), FLogConsole);
    FIniFile->WriteBool(SecPathDefines, QStringLiteral("GPU"), FGPU);
    FIniFile->WriteBool(SecPathDefines, QStringLiteral("Log Severity"), FLogSeverity);
    FIniFile->WriteBool(SecPathDefines, QStringLiteral("Log Console Active"), FLogConsoleActive);
    // The version entries are compared on each start, so a new program or runtime version marks
    // the file altered and so refreshes the script update date.
    UpdateIniFile(SecZavozizComp, QStringLiteral("ZAvoziz Versão"), ZAvozizVersion);
    UpdateIniFile(SecZavozizComp, QStringLiteral("Caminho JS"), FScript);
    UpdateIniFile(SecZavozizComp, QStringLiteral("CEF4 Versão"), RuntimeVersion());
    UpdateIniFile(SecZavozizComp, QStringLiteral("CHROME Versão"), ChromiumVersion());
    UpdateIniFile(SecZavozizComp, QStringLiteral("Dlls"), RuntimeLibraries);
}

void TCEFConfig::SaveIniFile() {
    // A failed write is only logged; the values stay in memory and the start continues.
    if (!FIniFile->UpdateFile())
        qCWarning(lcRuntime) << "cannot write" << FIniFile->FileName();
}

void TCEFConfig::UpdateIniFile(const QString& PSection, const QString& PKey, const QString& PValue) {
    // Nothing is written while designing or before StartMainProcess has created the file object.
    if (FDesigning || !FIniFile)
        return;
    // Values equal ignoring case count as unchanged. A missing key is always written, even an
    // empty value, which is how a first start sets FAltered.
    if (FIniFile->ValueExists(PSection, PKey) &&
        FIniFile->ReadString(PSection, PKey).compare(PValue, Qt::CaseInsensitive) == 0)
        return;
    FIniFile->WriteString(PSection, PKey, PValue);
    FAltered = true;
    if (FWriteThrough)
        SaveIniFile();
}

void TCEFConfig::UpdateDateIniFile() {
    const QDateTime now = Now();
    // Also moves the date in memory, so PathJsOverdue measures from this moment.
    FPathJsUpdate = now;
    UpdateIniFile(SecZavozizComp, KeyUltimaInteracao, FormatUltimaInteracao(now));
}

bool TCEFConfig::PathJsOverdue() const {
    // Whole minutes in either direction, so a stored date in the future also counts as far off.
    // Example: 90 minutes and 59 seconds ago gives 90, compared with
    // MinutosCOnsideradoObsoletooJS.
    return qAbs(FPathJsUpdate.secsTo(Now())) / 60 > MinutosCOnsideradoObsoletooJS;
}

bool TCEFConfig::VersaoCEF4Aceita() const {
    // A version string that does not parse gives an empty version, which compares below
    // LowestChromium and is refused.
    return QVersionNumber::fromString(ChromiumVersion()) >= LowestChromium;
}

bool TCEFConfig::TestaOk(const QString& old, const QString& value) const {
    // An unchanged value returns false before any check, so setting the same path again after
    // initialisation does not throw.
    if (old.compare(value, Qt::CaseInsensitive) == 0)
        return false;
    const QString dir = DirectoryPart(value);
    if (Initialized())
        throw EZAvozizError(Txt(Txt_Runtime_AfterInit));
    // Example: "Cache/data" needs the folder "Cache/" in the program directory; a bare "data" has
    // no folder part and is refused.
    if (dir.isEmpty() || !QFileInfo(InProgramDirectory(dir)).isDir())
        throw EZAvozizError(Txt(Txt_Path_Invalid).replace(QStringLiteral("%s"), dir));
    return true;
}

void TCEFConfig::SetPath(QString& field, const QString& value) {
    if (TestaOk(field, value))
        field = value;
}

void TCEFConfig::SetPathFrameworkDirPath(const QString& value) {
    SetPath(FPathFrameworkDirPath, value);
}
void TCEFConfig::SetPathResourcesDirPath(const QString& value) {
    SetPath(FPathResourcesDirPath, value);
}
void TCEFConfig::SetPathLocalesDirPath(const QString& value) {
    SetPath(FPathLocalesDirPath, value);
}
void TCEFConfig::SetPathUserDataPath(const QString& value) {
    SetPath(FPathUserDataPath, value);
}
void TCEFConfig::SetPathLogFile(const QString& value) {
    SetPath(FPathLogFile, value);
}

void TCEFConfig::SetPathCache(const QString& value) {
    const QString dir = DirectoryPart(value);
    // The folder is created before SetPath so TestaOk's existence check passes for a new cache
    // location; it is created even when SetPath then throws.
    if (value.compare(FPathCache, Qt::CaseInsensitive) != 0 && !dir.isEmpty())
        CreateFolder(InProgramDirectory(dir));
    SetPath(FPathCache, value);
}

void TCEFConfig::SetLogConsole(const QString& value) {
    // A bare name has no folder part; it is left empty so the default folder applies.
    const QString dir = DirectoryPart(value);
    FLogConsole = dir.isEmpty() ? QString() : InProgramDirectory(dir);
    if (!FLogConsole.isEmpty())
        CreateFolder(FLogConsole);
}

void TCEFConfig::SetLogConsoleActive(bool value) {
    FLogConsoleActive = value;
    // SetDefault calls this before SetLogConsole, while FLogConsole may still be empty;
    // SetLogConsole then creates the folder itself.
    if (value && !FLogConsole.isEmpty())
        CreateFolder(FLogConsole);
}

void TCEFConfig::SetChromium(QObject* value) {
    // Setting the same object again keeps the stored form.
    if (value == FChromium)
        return;
    FChromium = value;
    FChromiumForm = nullptr;
    // Walks up the parents to the first widget that is a top-level window; with none,
    // FChromiumForm stays null.
    for (QObject* owner = value ? value->parent() : nullptr; owner; owner = owner->parent()) {
        auto* window = qobject_cast<QWidget*>(owner);
        if (window && window->isWindow()) {
            FChromiumForm = window;
            return;
        }
    }
}

TCEFConfig* CreateGlobalCEFApp(TCEFConfig::TClock clock) {
    // Only the first call builds the object; later calls return it and ignore their clock.
    if (!GlobalCEFApp)
        GlobalCEFApp = std::make_unique<TCEFConfig>(std::move(clock));
    return GlobalCEFApp.get();
}

void DestroyGlobalCEFApp() {
    // The destructor runs here and frees the engine log target if it still points at this object;
    // the next CreateGlobalCEFApp starts afresh.
    GlobalCEFApp.reset();
}
