/*
 * Tests the global runtime configuration made by CreateGlobalCEFApp. It covers how
 * StartMainProcess writes and rereads the settings file in the folder named by MENSORA_HOME, when
 * the recorded script time is kept or replaced and when the script counts as overdue, how the path
 * setters check folders, and how the settings turn into Chromium switches and a web engine
 * profile. The fixture passes a clock to the creation call, so a test moves `now` instead of
 * waiting. Preset writes keys to disk before a start, and Stored reads them back afterwards.
 */
#include "provisioning/config_cef.h"

#include "provisioning/program_dir.h"
#include "support/languages.h"
#include "support/zavoziz_error.h"

#include <QDir>
#include <QTemporaryDir>
#include <QWebEngineProfile>
#include <QWidget>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// These section and key names are shared by several tests; a wrong name makes Stored return
// "<absent>", so the comparisons fail loudly instead of matching by chance.
const QString Comp = u"Zavoziz Comp"_s;
const QString Paths = u"Path Defines"_s;
const QString Ultima = u"Ultima interação"_s;

// One setting, addressed by section and key, used both to preset the file and to list what a start
// must leave in it.
struct Entry {
    QString section;
    QString key;
    QString value;
};

// Each test has its own program directory (MENSORA_HOME) and a clock it moves by hand.
class ConfigCefTest : public ::testing::Test {
protected:
    // `home` keeps a trailing slash so paths are built by plain concatenation, for example home +
    // "locales". MENSORA_HOME is set before any Create so the configuration resolves its files
    // inside this temporary folder.
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        home = tmp.path() + u'/';
        qputenv("MENSORA_HOME", QFile::encodeName(tmp.path()));
    }
    // Destroying the global instance also clears EngineLogTarget, so the next test never sees a
    // pointer to a dead configuration.
    void TearDown() override { DestroyGlobalCEFApp(); }

    // Any earlier global instance is destroyed first, so a test may call this repeatedly. The
    // clock lambda captures `this`, so the instance sees every later change to `now` whenever it
    // reads the time.
    TCEFConfig& Create() {
        DestroyGlobalCEFApp();
        return *CreateGlobalCEFApp([this] { return now; });
    }
    // EXPECT rather than ASSERT: a failed start is reported, but the reference still comes back
    // for the remaining checks.
    TCEFConfig& Start() {
        TCEFConfig& config = Create();
        EXPECT_TRUE(config.StartMainProcess());
        return config;
    }

    QString IniPath() const { return home + u"ConfZAvoziz.ini"_s; }
    // An ASSERT inside a void helper only leaves the helper, so a failed write ends Preset without
    // ending the test.
    void Preset(std::initializer_list<Entry> entries) const {
        TIniFile ini(IniPath());
        for (const Entry& e : entries)
            ini.WriteString(e.section, e.key, e.value);
        ASSERT_TRUE(ini.UpdateFile());
    }
    // A new TIniFile is opened on each call, so the result reflects what is on disk now;
    // "<absent>" separates a missing key from one stored empty.
    QString Stored(const QString& section, const QString& key) const {
        return TIniFile(IniPath()).ReadString(section, key, u"<absent>"_s);
    }

    QTemporaryDir tmp;
    QString home;
    // Written day first, t0 becomes "05/03/25 10:00:00", the text expected under the Ultima key.
    const QDateTime t0{QDate(2025, 3, 5), QTime(10, 0, 0)};
    QDateTime now = t0;
};

TEST_F(ConfigCefTest, FirstStartWritesEveryKeyAndCountsAsFreshScript) {
    TCEFConfig& config = Start();
    // An empty QString marks a key that must be present with no value, which is different from a
    // key that is missing.
    const Entry expected[] = {
        {u"Informacao"_s, u"Aplicativo vinculado"_s, ProgramFilePath()},
        {u"Informacao"_s, u"Valor True"_s, u"1"_s},
        {u"Informacao"_s, u"Valor False"_s, u"0"_s},
        {Paths, u"GPU"_s, u"1"_s},
        {Paths, u"Log Severity"_s, u"0"_s},
        {Paths, u"Log Console Active"_s, u"0"_s},
        {Paths, u"FrameWork"_s, QString()},
        {Paths, u"Binary"_s, QString()},
        {Paths, u"Locales"_s, home + u"locales"_s},
        {Paths, u"Cache"_s, home + u"cache"_s},
        {Paths, u"Data User"_s, home + u"User Data"_s},
        {Paths, u"Log File"_s, QString()},
        {Paths, u"Log Console"_s, home + u"LogZavoziz/"_s},
        {Comp, Ultima, u"05/03/25 10:00:00"_s},
        {Comp, u"ZAvoziz Versão"_s, u"4.0.3.4"_s},
        {Comp, u"Caminho JS"_s, QString()},
        {Comp, u"CEF4 Versão"_s, TWebEngineRuntime::RuntimeVersion()},
        {Comp, u"CHROME Versão"_s, TWebEngineRuntime::ChromiumVersion()},
        {Comp, u"Dlls"_s, u"libQt6WebEngineCore.so.6 / QtWebEngineProcess"_s},
        {u"Servico"_s, u"Pagina"_s, u"https://web.whatsapp.com/"_s},
        {u"Servico"_s, u"Script"_s, QString()},
    };
    // The section and key go into the failure message, so a mismatch names the exact setting.
    for (const Entry& e : expected)
        EXPECT_EQ(Stored(e.section, e.key), e.value) << qPrintable(e.section + u'/' + e.key);
    const TIniFile ini(IniPath());
    // Ten keys means exactly the Path Defines entries listed above; later tests show that keys
    // such as "Auto Receiver attached" only appear once something writes them.
    EXPECT_EQ(ini.ReadSection(Paths).size(), 10); // no attachment keys yet
    EXPECT_FALSE(ini.SectionExists(u"Config NetWork"_s));

    EXPECT_TRUE(config.Initialized());
    // The script path is derived from home even though "Caminho JS" is stored empty.
    EXPECT_EQ(config.PathJs(), home + u"js.abr"_s);
    // On a fresh file the recorded time equals the start time, so its age is zero minutes and the
    // script is not overdue.
    EXPECT_EQ(config.PathJsUpdate(), t0);
    EXPECT_FALSE(config.PathJsOverdue());
    EXPECT_FALSE(config.ErrorInt());
    EXPECT_TRUE(QDir(home + u"LogZavoziz"_s).exists());
    EXPECT_EQ(config.Pagina(), u"https://web.whatsapp.com/"_s);
    EXPECT_TRUE(config.Script().isEmpty());
    // With GPU=1 and logging off, the features switch is the only flag.
    EXPECT_EQ(config.ChromiumFlags(), QStringList{u"--disable-features=NetworkService,OutOfBlinkCors"_s});

    // A second call after a successful start leaves the file alone.
    now = t0.addSecs(3 * 3600);
    // The file is deleted to prove the second call does not touch it; if it rewrote the file,
    // QFile::exists would turn true.
    QFile::remove(IniPath());
    EXPECT_TRUE(config.StartMainProcess());
    EXPECT_FALSE(QFile::exists(IniPath()));
}

// Builds each case from a missing file at t0, applies one change, then starts again two hours
// later.
TEST_F(ConfigCefTest, LaterStartKeepsTheScriptDateUnlessSomethingChanged) {
    // Gives the relative "other/cache" case an existing folder under home to resolve into.
    QDir(home).mkpath(u"other"_s);
    struct Case {
        const char* name;
        std::function<void()> change;
        bool dateKept;
    };
    // A stored engine version that differs from the running one, or a cache path that differs from
    // the absolute form the runtime reports, counts as a change; either one makes the second start
    // record the new time.
    const Case cases[] = {
        {"nothing changed", [] {}, true},
        {"new engine version",
         [this] {
             Preset({{Comp, u"ZAvoziz Versão"_s, u"4.0.3.3"_s}});
         },
         false},
        // reported back by the runtime as an absolute path
        {"relative cache",
         [this] {
             Preset({{Paths, u"Cache"_s, u"other/cache"_s}});
         },
         false},
    };
    // Removing the file each time makes the first start write everything with t0, whatever the
    // previous case left behind.
    for (const Case& c : cases) {
        QFile::remove(IniPath());
        now = t0;
        Start();
        c.change();
        now = t0.addSecs(2 * 3600);
        TCEFConfig& config = Start();
        // Worked example: at t0 + 120 minutes, a kept date is 120 minutes old and therefore
        // overdue, while a replaced date equals `now` and is not. That is why PathJsOverdue is
        // expected to equal dateKept.
        const QDateTime expected = c.dateKept ? t0 : now;
        EXPECT_EQ(Stored(Comp, Ultima), FormatUltimaInteracao(expected)) << c.name;
        EXPECT_EQ(config.PathJsUpdate(), expected) << c.name;
        EXPECT_EQ(config.PathJsOverdue(), c.dateKept) << c.name;
    }
}

TEST_F(ConfigCefTest, ScriptIsOverdueAfterMoreThanFiftyWholeMinutesEitherWay) {
    Start(); // records t0
    // Age is counted in whole minutes, in either direction. 50 min 59 s rounds down to 50 and is
    // still fresh, and 51 minutes is overdue. A clock moved 51 minutes back is overdue too.
    const struct {
        qint64 secondsLater;
        bool overdue;
    } cases[] = {
        {50 * 60, false},  {50 * 60 + 59, false}, {51 * 60, true},
        {-50 * 60, false}, {-51 * 60, true},      {0, false},
    };
    for (const auto& c : cases) {
        // Nothing in the file changes between starts, so each start keeps t0 and only the clock
        // differs.
        now = t0.addSecs(c.secondsLater);
        TCEFConfig& config = Start();
        EXPECT_EQ(config.PathJsUpdate(), t0) << c.secondsLater;
        EXPECT_EQ(config.PathJsOverdue(), c.overdue) << c.secondsLater;
    }
}

TEST_F(ConfigCefTest, UnreadableScriptDateCountsAsOverdue) {
    Start();
    // PathJsUpdate returns this date in year 1500 when the stored text cannot be read.
    const QDateTime unreadable(QDate(1500, 1, 1), QTime(0, 0));
    const struct {
        const char* stored;
        QDateTime read;
    } cases[] = {
        {"13/01/25 09:00:00", QDateTime(QDate(2025, 1, 13), QTime(9, 0))}, // day first, always
        {"31/02/25 10:00:00", unreadable},
        {"05/13/25 10:00:00", unreadable},
        {"05/03/25 25:00:00", unreadable},
        {"garbage", unreadable},
        {"", unreadable},
    };
    // Every case is overdue, including the readable one from January, which is weeks older than
    // t0.
    for (const auto& c : cases) {
        Preset({{Comp, Ultima, QString::fromLatin1(c.stored)}});
        TCEFConfig& config = Start();
        EXPECT_EQ(config.PathJsUpdate(), c.read) << c.stored;
        EXPECT_TRUE(config.PathJsOverdue()) << c.stored;
        // Since nothing else changed, the start keeps the stored text as it is, even when that
        // text cannot be read.
        EXPECT_EQ(Stored(Comp, Ultima), QString::fromLatin1(c.stored)) << "nothing else changed";
    }
}

TEST(UltimaInteracao, ReadsTwoDigitYearsWithinFiftyYearsOfNow) {
    const QDateTime now(QDate(2025, 3, 5), QTime(10, 0));
    // Two-digit years go to the century that keeps them within fifty years of 2025: 99 becomes
    // 1999; 75 becomes 1975, exactly fifty years back; 74 becomes 2074, forty-nine years ahead.
    // Four-digit years are taken as written. Blanks around the text and single-digit fields are
    // accepted, and a missing time means midnight. Dashes or a three-digit year give an invalid
    // QDateTime.
    const struct {
        const char* text;
        QDateTime read;
    } cases[] = {
        {"01/01/1500 05:00:00", QDateTime(QDate(1500, 1, 1), QTime(5, 0))},
        {"05/03/99 08:00:00", QDateTime(QDate(1999, 3, 5), QTime(8, 0))},
        {"05/03/75 08:00:00", QDateTime(QDate(1975, 3, 5), QTime(8, 0))},
        {"05/03/74 08:00:00", QDateTime(QDate(2074, 3, 5), QTime(8, 0))},
        {" 5/3/2024 8:07 ", QDateTime(QDate(2024, 3, 5), QTime(8, 7))},
        {"05/03/2025", QDateTime(QDate(2025, 3, 5), QTime(0, 0))},
        {"05-03-25 08:00:00", QDateTime()},
        {"05/03/125 08:00:00", QDateTime()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseUltimaInteracao(QString::fromLatin1(c.text), now), c.read) << c.text;
    // Formatting always writes a two-digit year and seconds, the form the configuration test
    // expects in the file.
    EXPECT_EQ(FormatUltimaInteracao(now), u"05/03/25 10:00:00"_s);
}

TEST_F(ConfigCefTest, LogConsoleKeepsOnlyTheFolderPart) {
    TCEFConfig& config = Create();
    // A value ending in a slash is kept whole; otherwise the last segment is dropped, so
    // "logs/today" becomes "logs/". A relative value resolves against home. A bare name or an
    // empty value leaves no folder.
    const struct {
        QString value;
        QString folder;
    } cases[] = {
        {home + u"logs/today"_s, home + u"logs/"_s},
        {home + u"logs/today/"_s, home + u"logs/today/"_s},
        {u"relative/x"_s, home + u"relative/"_s},
        {u"bare"_s, QString()},
        {QString(), QString()},
    };
    for (const auto& c : cases) {
        config.SetLogConsole(c.value);
        EXPECT_EQ(config.LogConsole(), c.folder) << qPrintable(c.value);
        // Whenever a folder results, the setter has also created it on disk.
        EXPECT_TRUE(c.folder.isEmpty() || QDir(c.folder).exists()) << qPrintable(c.folder);
    }

    // At start, the file value "mylogs/today" is cut to its folder and written back to the file.
    Preset({{Paths, u"Log Console"_s, home + u"mylogs/today"_s}, {Paths, u"Log Console Active"_s, u"1"_s}});
    TCEFConfig& started = Start();
    EXPECT_EQ(started.LogConsole(), home + u"mylogs/"_s);
    EXPECT_TRUE(started.LogConsoleActive());
    EXPECT_EQ(Stored(Paths, u"Log Console"_s), home + u"mylogs/"_s);
    // While the log console is active, EngineLogTarget points at the started instance; destroying
    // the instance resets it to null.
    EXPECT_EQ(EngineLogTarget(), &started);
    DestroyGlobalCEFApp();
    EXPECT_EQ(EngineLogTarget(), nullptr);
}

// A settings folder chosen before the start moves the file there, while the script path stays
// under home.
TEST_F(ConfigCefTest, SettingsFolderMayBeChosenBeforeTheStart) {
    const QString conf = home + u"conf"_s;
    QDir().mkpath(conf);
    TCEFConfig& config = Create();
    config.SetDirINI(conf);
    config.UpdateIniFile(Comp, u"Caminho JS"_s, u"x"_s); // nothing is written before the start
    EXPECT_FALSE(QFile::exists(conf + u"/ConfZAvoziz.ini"_s));
    ASSERT_TRUE(config.StartMainProcess());
    EXPECT_TRUE(QFile::exists(conf + u"/ConfZAvoziz.ini"_s));
    EXPECT_FALSE(QFile::exists(IniPath()));
    // The stored name joins the folder and the file name with '/'.
    EXPECT_EQ(config.IniFIle()->FileName(), conf + u"/ConfZAvoziz.ini"_s);
    EXPECT_EQ(config.PathJs(), home + u"js.abr"_s);

    // After the start each change reaches the file at once.
    config.UpdateIniFile(u"Path Defines"_s, u"Auto Receiver attached"_s, u"0"_s);
    EXPECT_EQ(TIniFile(config.IniFIle()->FileName()).ReadString(Paths, u"Auto Receiver attached"_s), u"0"_s);
}

TEST_F(ConfigCefTest, PathSettersCheckTheFolderAndRefuseChangesOnceStarted) {
    using Getter = QString (TCEFConfig::*)() const;
    using Setter = void (TCEFConfig::*)(const QString&);
    // Member pointers let every path getter and setter pair go through the same checks.
    const std::pair<Getter, Setter> paths[] = {
        {&TCEFConfig::PathFrameworkDirPath, &TCEFConfig::SetPathFrameworkDirPath},
        {&TCEFConfig::PathResourcesDirPath, &TCEFConfig::SetPathResourcesDirPath},
        {&TCEFConfig::PathLocalesDirPath, &TCEFConfig::SetPathLocalesDirPath},
        {&TCEFConfig::PathCache, &TCEFConfig::SetPathCache},
        {&TCEFConfig::PathUserDataPath, &TCEFConfig::SetPathUserDataPath},
        {&TCEFConfig::PathLogFile, &TCEFConfig::SetPathLogFile},
    };
    // Returns the message of an EZAvozizError, or an empty string when the call throws nothing.
    const auto message = [](auto&& call) {
        try {
            call();
        } catch (const EZAvozizError& e) {
            return e.message();
        }
        return QString();
    };
    // The expected text names the parent folder with a trailing slash, because the check is made
    // on the folder that would hold the path.
    QString invalid = Txt(Txt_Path_Invalid);
    invalid.replace(u"%s"_s, home + u"missing/"_s);

    TCEFConfig& config = Create();
    for (const auto& [get, set] : paths) {
        if (set != &TCEFConfig::SetPathCache) { // which creates its folder first
            EXPECT_EQ(message([&] { (config.*set)(home + u"missing/x"_s); }), invalid);
        }
        // "home/x" need not exist: its parent home does, so the setter accepts it and the getter
        // returns it unchanged.
        EXPECT_EQ(message([&] { (config.*set)(home + u"x"_s); }), QString());
        EXPECT_EQ((config.*get)(), home + u"x"_s);
    }

    // The started instance replaces `config`, whose paths were set in the loop above.
    TCEFConfig& started = Start();
    for (const auto& [get, set] : paths) {
        const QString current = (started.*get)();
        // The comparison ignores letter case, so the upper-cased current path counts as the same
        // path and is accepted silently. A different path throws Txt_Runtime_AfterInit and leaves
        // the value unchanged.
        EXPECT_EQ(message([&] { (started.*set)(current.toUpper()); }), QString())
            << "same path: nothing to do";
        EXPECT_EQ(message([&] { (started.*set)(home + u"y"_s); }), Txt(Txt_Runtime_AfterInit));
        EXPECT_EQ((started.*get)(), current);
    }
}

// The operator reads the error at start-up: it names the file, the key and the bad value.
TEST_F(ConfigCefTest, StartUpErrorNamesTheFileAndTheKey) {
    // The translator is set so that Txt gives the same language the start-up error uses.
    TTranslatorInject().SetTranslator(TL_Portugues_BR);
    // Below a plain file: no folder can exist or be created there (the cache folder is made).
    QFile(home + u"file"_s).open(QIODevice::WriteOnly);
    // The parent of this path is a plain file, so the folder check fails for every key.
    const QString bad = home + u"file/x"_s;
    // Each key gets a fresh file holding only that one bad value, so the error can only come from
    // that key.
    for (const char* key : {"FrameWork", "Binary", "Locales", "Cache", "Data User", "Log File"}) {
        const QString name = QString::fromLatin1(key);
        QFile::remove(IniPath());
        Preset({{Paths, name, bad}});
        QString message;
        try {
            Create().StartMainProcess();
        } catch (const EZAvozizError& e) {
            message = e.message();
        }
        // The message must name the settings file in native separators, the key as "[Path Defines]
        // key=value", and the invalid-path text naming "file/".
        for (const QString& part :
             {QDir::toNativeSeparators(IniPath()), u"[Path Defines] "_s + name + u'=' + bad,
              Txt(Txt_Path_Invalid).replace(u"%s"_s, home + u"file/"_s)})
            EXPECT_TRUE(message.contains(part)) << key << ": " << message.toStdString();
    }
}

// A folder whose parent is missing makes the start throw, yet "Valor True" is already stored,
// which shows the file is written before the paths are checked.
TEST_F(ConfigCefTest, ConfiguredFolderWithoutParentStopsTheStartButKeepsTheFile) {
    Preset({{Paths, u"Data User"_s, home + u"missing/User Data"_s}});
    TCEFConfig& config = Create();
    EXPECT_THROW(config.StartMainProcess(), EZAvozizError);
    EXPECT_FALSE(config.Initialized());
    EXPECT_EQ(Stored(u"Informacao"_s, u"Valor True"_s), u"1"_s);
}

// These settings must show up as switches in the flags list and the environment variable, and as
// paths in the profile.
TEST_F(ConfigCefTest, SettingsBecomeChromiumSwitchesAndProfilePaths) {
    Preset({{Paths, u"GPU"_s, u"0"_s},
            {Paths, u"Log Severity"_s, u"1"_s},
            {Paths, u"Log File"_s, home + u"my logs.log"_s},
            {Paths, u"Data User"_s, home + u"profile"_s}});
    TCEFConfig& config = Create();
    EXPECT_EQ(config.Profile(), nullptr); // not before the start
    ASSERT_TRUE(config.StartMainProcess());
    // GPU=0 puts --disable-gpu first. Log severity 1 adds logging, the log file and a level
    // switch.
    EXPECT_EQ(
        config.ChromiumFlags(),
        (QStringList{u"--disable-gpu"_s, u"--disable-features=NetworkService,OutOfBlinkCors"_s,
                     u"--enable-logging"_s, u"--log-file="_s + home + u"my logs.log"_s, u"--log-level=0"_s}));
    // The environment variable carries the same switches, joined by blanks, without the log file
    // switch.
    const QByteArray variable = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    EXPECT_TRUE(
        variable.contains("--disable-gpu --disable-features=NetworkService,OutOfBlinkCors --enable-logging "
                          "--log-level=0"))
        << variable.constData();
    EXPECT_FALSE(variable.contains("my logs")) << "a switch with blanks would fall apart";
    // The stored value 1 reads back as 2 here.
    EXPECT_EQ(config.LogSeverity(), 2);
    EXPECT_EQ(Stored(Paths, u"Data User"_s), home + u"profile"_s);

    // The profile exists only after the start; a repeated call returns the same pointer.
    QWebEngineProfile* profile = config.Profile();
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(config.Profile(), profile);
    EXPECT_FALSE(profile->isOffTheRecord());
    // The persistent storage path comes from "Data User", and the cache path from the default
    // cache folder under home.
    EXPECT_EQ(profile->persistentStoragePath(), home + u"profile"_s);
    EXPECT_EQ(profile->cachePath(), home + u"cache"_s);
    EXPECT_EQ(profile->persistentCookiesPolicy(), QWebEngineProfile::ForcePersistentCookies);
    // The chat service refuses unknown browsers: the page must look like the Chrome it runs on.
    EXPECT_EQ(profile->httpUserAgent(),
              u"Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/"_s +
                  QString::fromLatin1(qWebEngineChromiumVersion()) + u" Safari/537.36"_s);
}

TEST_F(ConfigCefTest, RuntimeWithoutItsHelperDoesNotStart) {
    const QByteArray old = qgetenv("QTWEBENGINEPROCESS_PATH");
    // The helper process path points at a file that does not exist.
    qputenv("QTWEBENGINEPROCESS_PATH", QFile::encodeName(home + u"no-helper"_s));
    TCEFConfig& config = Create();
    // A missing helper makes the start return false instead of throwing, no profile is created,
    // and the settings file is still written.
    EXPECT_FALSE(config.StartMainProcess());
    EXPECT_FALSE(config.Initialized());
    EXPECT_EQ(config.Profile(), nullptr);
    EXPECT_EQ(Stored(u"Informacao"_s, u"Valor True"_s), u"1"_s);
    // Restores the variable: unset it if it was empty, otherwise put back the old value, so later
    // tests find the real helper.
    if (old.isEmpty())
        qunsetenv("QTWEBENGINEPROCESS_PATH");
    else
        qputenv("QTWEBENGINEPROCESS_PATH", old);
}

// Service addresses come from [Servico], and the Script address is also copied into "Caminho JS".
TEST_F(ConfigCefTest, ServiceAddressesAreReadAndAddedWithoutRefreshingTheScriptDate) {
    Preset({{u"Servico"_s, u"Pagina"_s, u"http://127.0.0.1:8080/chat"_s},
            {u"Servico"_s, u"Script"_s, u"http://127.0.0.1:8080/js.abr"_s}});
    TCEFConfig& config = Start();
    EXPECT_EQ(config.Pagina(), u"http://127.0.0.1:8080/chat"_s);
    EXPECT_EQ(config.Script(), u"http://127.0.0.1:8080/js.abr"_s);
    EXPECT_EQ(Stored(Comp, u"Caminho JS"_s), u"http://127.0.0.1:8080/js.abr"_s);

    // A file written before the section existed gets it without counting as a change.
    {
        // Removes both service keys and clears the copied address, leaving a file without the
        // service section.
        TIniFile ini(IniPath());
        ini.DeleteKey(u"Servico"_s, u"Pagina"_s);
        ini.DeleteKey(u"Servico"_s, u"Script"_s);
        ini.WriteString(Comp, u"Caminho JS"_s, QString());
        ASSERT_TRUE(ini.UpdateFile());
    }
    // One hour later the date would be overdue if it were kept, so a replaced date here would show
    // the missing section counted as a change.
    now = t0.addSecs(3600);
    TCEFConfig& later = Start();
    EXPECT_EQ(later.Pagina(), u"https://web.whatsapp.com/"_s);
    EXPECT_EQ(Stored(u"Servico"_s, u"Script"_s), QString());
    // The start adds the default page and an empty Script, yet keeps t0 as the recorded time.
    EXPECT_EQ(Stored(Comp, Ultima), FormatUltimaInteracao(t0));
}

// The browser object sits under a child widget, which sits under a top-level widget; ChromiumForm
// walks up the parents and returns the first widget that is a window.
TEST_F(ConfigCefTest, ChromiumFormIsTheFirstWindowAmongTheComponentsParents) {
    TCEFConfig& config = Create();
    QWidget window;
    QWidget host(&window);
    auto* browser = new QObject(&host);
    config.SetChromium(browser);
    EXPECT_EQ(config.Chromium(), browser);
    // `host` has a parent widget, so it is no window, and the search goes on to `window`. Clearing
    // the object with null clears both answers.
    EXPECT_EQ(config.ChromiumForm(), &window);
    config.SetChromium(nullptr);
    EXPECT_EQ(config.Chromium(), nullptr);
    EXPECT_EQ(config.ChromiumForm(), nullptr);
}

} // namespace
