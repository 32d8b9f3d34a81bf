#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The program itself, before any engine has filled the message catalogue: a bad folder in
// its settings stops the start with a message that says what and where.
TEST(StartupErrorTest, BadFolderInTheSettingsIsNamedWithFileAndKey) {
    QTemporaryDir home;
    const QString ini = home.filePath(QStringLiteral("ConfZAvoziz.ini"));
    {
        QFile file(ini);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Path Defines]\nLocales=/nonexist/x\n");
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MENSORA_HOME"), home.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(MENSORA_BUILD_DIR "/app/mensora"), {});
    ASSERT_TRUE(process.waitForFinished(30000));
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    EXPECT_EQ(process.exitCode(), 1);
    for (const QString& part : {ini, QStringLiteral("[Path Defines] Locales=/nonexist/x"),
                                QStringLiteral("O caminho /nonexist/ é inválido")})
        EXPECT_TRUE(err.contains(part)) << err.toStdString();
}

} // namespace
