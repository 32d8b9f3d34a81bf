/*
 * Tests the engine settings against a settings file in a temporary home. It covers the defaults a
 * new object has and how the attachments folder is created, named per language and stored. It also
 * covers how zoom, low battery, send control time and monitor seconds are corrected, refused or
 * notified. Each test starts a fresh global runtime for that home and reads the file back from
 * disk to see what was written.
 */
#include "engine/config.h"

#include <QWidget> // config_cef.h needs the complete type

#include "provisioning/config_cef.h"
#include "support/languages.h"
#include "support/zavoziz_error.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

namespace {

// Keys under the Path Defines section of ConfZAvoziz.ini, holding the attachments base folder and
// the automatic receive switch.
const QString kPathKey = QStringLiteral("Auto Receiver attached Path");
const QString kAutoKey = QStringLiteral("Auto Receiver attached");

class Config : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_home.isValid());
        // MENSORA_HOME points the settings at the temporary folder, so no test touches a real
        // home.
        qputenv("MENSORA_HOME", m_home.path().toUtf8());
        TTranslatorInject().SetTranslator(TL_Portugues_BR);
        // Destroying first ensures that no runtime from an earlier test remains when a new one
        // starts.
        DestroyGlobalCEFApp();
        CreateGlobalCEFApp()->StartMainProcess();
    }
    void TearDown() override {
        DestroyGlobalCEFApp();
        qunsetenv("MENSORA_HOME");
        TTranslatorInject().SetTranslator(TL_Portugues_BR);
    }

    // What the settings file on disk holds.
    QString Stored(const QString& key) const {
        // A new TIniFile on each call reads the file as it is on disk at that moment.
        return TIniFile(m_home.filePath(QStringLiteral("ConfZAvoziz.ini")))
            .ReadString(QStringLiteral("Path Defines"), key);
    }
    // The home with a trailing slash, the form in which paths are compared.
    QString Home() const { return m_home.path() + QLatin1Char('/'); }

    // The message of the error the call raises, if any.
    template <typename F> static std::optional<QString> ErrorOf(F call) {
        try {
            call();
        } catch (const EZAvozizError& error) {
            return error.message();
        }
        return std::nullopt;
    }

    QTemporaryDir m_home;
};

TEST_F(Config, CreationSetsTheInitialValuesAndTheAttachmentsFolder) {
    ZAvozizConfig config;
    EXPECT_TRUE(config.ControlSend());
    EXPECT_EQ(config.ControlSendTimeSec(), 8);
    EXPECT_FALSE(config.AutoStart());
    EXPECT_EQ(config.AutoDelay(), 2500);
    EXPECT_FALSE(config.AutoDelete());
    EXPECT_EQ(config.Zoom(), -1);
    EXPECT_EQ(config.LowBatteryIs(), 30);
    EXPECT_EQ(config.SecondsMonitor(), 3);
    EXPECT_TRUE(config.SyncContacts());
    EXPECT_TRUE(config.ShowRandom());

    EXPECT_TRUE(config.ReceiveAttachmentAuto());
    // The stored path is the bare home. The object reports it with the language's folder name and
    // a slash appended.
    EXPECT_EQ(config.ReceiveAttachmentPath(), Home() + QStringLiteral("ZAvozizAnexos/"));
    EXPECT_TRUE(QDir(Home() + QStringLiteral("ZAvozizAnexos")).exists());
    EXPECT_EQ(Stored(kPathKey), Home());
    // True is stored as -1 and false as 0.
    EXPECT_EQ(Stored(kAutoKey), QStringLiteral("-1"));
}

TEST_F(Config, AttachmentSwitchKeepsThePathAndTheFolder) {
    ZAvozizConfig config;
    const QString other = m_home.filePath(QStringLiteral("other"));
    config.SetReceiveAttachmentPath(other);
    // Setting the path creates the folder under it but stores only the base path.
    EXPECT_EQ(config.ReceiveAttachmentPath(), other + QStringLiteral("/ZAvozizAnexos/"));
    EXPECT_EQ(Stored(kPathKey), other);

    config.SetReceiveAttachmentAuto(false);
    EXPECT_EQ(Stored(kAutoKey), QStringLiteral("0"));
    // Switching automatic receive off and on rewrites only its own key, and the path and folder
    // stay.
    config.SetReceiveAttachmentAuto(true);
    EXPECT_EQ(Stored(kAutoKey), QStringLiteral("-1"));
    EXPECT_EQ(config.ReceiveAttachmentPath(), other + QStringLiteral("/ZAvozizAnexos/"));
    EXPECT_EQ(Stored(kPathKey), other);
    EXPECT_TRUE(QDir(Home() + QStringLiteral("ZAvozizAnexos")).exists());
}

TEST_F(Config, AttachmentsFolderTakesTheCurrentLanguagesName) {
    ZAvozizConfig config;
    TTranslatorInject().SetTranslator(TL_English);
    config.SetReceiveAttachmentPath(m_home.filePath(QStringLiteral("en")));
    // The folder is named when the path is set, from the language active then, so English gives
    // ZAvozizAttachment.
    EXPECT_TRUE(QDir(m_home.filePath(QStringLiteral("en/ZAvozizAttachment"))).exists());
}

TEST_F(Config, UncreatableAttachmentsFolderIsAnErrorAndNothingIsStored) {
    ZAvozizConfig config;
    const QString file = m_home.filePath(QStringLiteral("plain-file"));
    // A plain file where the base folder should be makes the attachments folder impossible to
    // create.
    QFile(file).open(QIODevice::WriteOnly);
    const QString before = config.ReceiveAttachmentPath();

    EXPECT_EQ(ErrorOf([&] { config.SetReceiveAttachmentPath(file); }),
              QStringLiteral("Erro ao criar diretório em ") + file + QStringLiteral("/ZAvozizAnexos"));
    EXPECT_EQ(config.ReceiveAttachmentPath(), before);
    // After the error both the object and the file keep the old path.
    EXPECT_EQ(Stored(kPathKey), Home());
}

TEST_F(Config, ZoomIsCorrectedAndEachChangeNotified) {
    ZAvozizConfig config;
    QList<TTypeHeader> notified;
    config.OnNotificationCenter = [&](TTypeHeader header, const QString& value, TJsonRecord* record) {
        // Each change notifies with an empty text and no record.
        EXPECT_TRUE(value.isEmpty());
        EXPECT_EQ(record, nullptr);
        notified.append(header);
    };
    const struct {
        qint16 set;
        qint16 stored;
        bool notifies;
    } steps[] = {
        {-1, -1, false},                 // the stored value again
        {2, -2, true},                   // the sign is dropped
        {2, -2, true},                   // 2 differs from the stored -2
        {-2, -2, false}, {-9, -5, true}, // at most five steps
        {0, 0, true},
    };
    for (const auto& step : steps) {
        const qsizetype before = notified.size();
        // Stored values are zero or negative and no lower than -5.
        config.SetZoom(step.set);
        EXPECT_EQ(config.Zoom(), step.stored) << step.set;
        EXPECT_EQ(notified.size() - before, step.notifies ? 1 : 0) << step.set;
    }
    // Four of the six steps changed something, and each of them notified Th_AlterConfig once.
    EXPECT_EQ(notified, QList<TTypeHeader>(4, Th_AlterConfig));
}

TEST_F(Config, LowBatteryRangeAndSilentCorrections) {
    ZAvozizConfig config;
    // 5 and 90 are the accepted ends of the range.
    for (qint16 accepted : {5, 90}) {
        config.SetLowBattery(accepted);
        EXPECT_EQ(config.LowBatteryIs(), accepted);
    }
    for (qint16 refused : {4, 91}) {
        EXPECT_EQ(ErrorOf([&] { config.SetLowBattery(refused); }),
                  QStringLiteral("O valor deve estar entre 5 e 90"));
        // A refused value raises and keeps 90, the last accepted one.
        EXPECT_EQ(config.LowBatteryIs(), 90);
    }

    const struct {
        int set;
        int stored;
    } timeSec[] = {{1, 3}, {3, 3}, {10, 10}}, monitor[] = {{0, 3}, {-1, 3}, {1, 1}};
    // A send control time below 3 becomes 3, while 3 and 10 are kept. Monitor seconds of zero or
    // less become 3, while 1 is kept.
    for (const auto& c : timeSec) {
        config.SetControlSendTimeSec(qint16(c.set));
        EXPECT_EQ(config.ControlSendTimeSec(), c.stored) << c.set;
    }
    for (const auto& c : monitor) {
        config.SetSecondsMonitor(c.set);
        EXPECT_EQ(config.SecondsMonitor(), c.stored) << c.set;
    }
}

} // namespace
