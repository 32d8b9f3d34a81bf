#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QUrl>
#include <gtest/gtest.h>

// The simulator program, started for a test program and stopped with it: found in the build
// folder CTest names (MENSORA_BUILD_DIR), listening on a free loopback port. Its face comes
// from MENSORA_TEST_FACE: unset or "own" for the simulator's own script, "wpp" for the
// library stand-in driven by the real-service script, so one suite runs against both.
class ChatSimProcess final {
public:
    // "own" or "wpp".
    static QString Face();
    // The injected script of the face, as a file.
    static QString ScriptFile();

    ChatSimProcess() = default;
    ~ChatSimProcess();
    ChatSimProcess(const ChatSimProcess&) = delete;
    ChatSimProcess& operator=(const ChatSimProcess&) = delete;

    // Starts the program with `arguments` besides the port; false (with the reason in Error())
    // when it does not come up.
    bool Start(const QStringList& arguments = {});
    QUrl BaseUrl() const { return m_baseUrl; }
    QString Error() const { return m_error; }

    // Control API calls; they wait (processing events) up to 10 s. Status 0: no answer.
    struct Reply {
        int status = 0;
        QByteArray body;
        QJsonObject Object() const;
        QJsonArray Array() const;
    };
    Reply Get(const QString& path) const;
    Reply Post(const QString& path, const QJsonObject& body = {}) const;

private:
    QProcess m_process;
    QUrl m_baseUrl;
    QString m_error;
};

// The one simulator of a test program, started before the browser runtime (whose settings
// take its address) and stopped at the end.
class ChatSimEnvironment final : public ::testing::Environment {
public:
    // arguments: extra command-line options of the simulator.
    explicit ChatSimEnvironment(QStringList arguments = {})
        : m_arguments(std::move(arguments)) {}
    void SetUp() override;
    void TearDown() override;
    static ChatSimProcess& Sim();
    static QString PageUrl() { return Sim().BaseUrl().toString(); }

private:
    QStringList m_arguments;
};
