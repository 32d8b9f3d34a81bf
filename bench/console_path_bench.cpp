// The console path: page console lines of a realistic mix (number checks, unread lists, group
// lists, plain script notes and empty answers) through the filter, the envelope and payload
// decoding and the engine's dispatch to its events.

#include "console/console_protocol.h"
#include "engine/zavoziz.h"
#include "provisioning/config_cef.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QWidget> // config_cef.h returns a QPointer<QWidget>
#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

QString Envelope(const QString& name, const QJsonObject& payload) {
    const QString text = QString::fromUtf8(QJsonDocument(payload).toJson(QJsonDocument::Compact));
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{"name"_L1, name}, {"result"_L1, text}}).toJson(QJsonDocument::Compact));
}

QString Number(int i) {
    return u"55119%1@c.us"_s.arg(i, 8, 10, QChar(u'0'));
}

QJsonObject UnreadChat(int chat) {
    QJsonArray messages;
    for (int m = 0; m < 3; ++m)
        messages.append(QJsonObject{
            {"id"_L1, u"false_%1_3EB0%2"_s.arg(Number(chat)).arg(m)},
            {"body"_L1, u"Olá, tudo bem? Pedido %1 chegou."_s.arg(chat * 10 + m)},
            {"type"_L1, u"chat"_s},
            {"t"_L1, 1700000000 + m},
            {"from"_L1, Number(chat)},
            {"sender"_L1, QJsonObject{{"id"_L1, Number(chat)}, {"pushname"_L1, u"Cliente %1"_s.arg(chat)}}},
        });
    return QJsonObject{
        {"id"_L1, Number(chat)}, {"kind"_L1, u"chat"_s}, {"unreadCount"_L1, 3}, {"messages"_L1, messages}};
}

// One batch of the mix a dispatching program sees: mostly number checks, then unread lists
// from the monitor, group lists, and lines that the filter drops.
const QStringList& Lines() {
    static const QStringList lines = [] {
        QStringList mix;
        for (int i = 0; i < 10; ++i)
            mix << Envelope(
                u"NewCheckIsValidNumber"_s,
                QJsonObject{{"result"_L1, QJsonObject{{"id"_L1, Number(i)}, {"valid"_L1, i % 4 != 0}}}});
        for (int i = 0; i < 5; ++i)
            mix << Envelope(u"getUnreadMessages"_s,
                            QJsonObject{{"result"_L1, QJsonArray{UnreadChat(i), UnreadChat(i + 1)}}});
        QJsonArray groups;
        for (int g = 0; g < 20; ++g)
            groups.append(u"1203630%1@g.us"_s.arg(g, 11, 10, QChar(u'0')));
        for (int i = 0; i < 2; ++i)
            mix << Envelope(u"getAllGroups"_s, QJsonObject{{"result"_L1, groups}});
        mix << u"WAPI: a note of the script"_s << QString::fromLatin1(ConsoleEmptyUnreadLine)
            << QString::fromLatin1(ConsoleEmptyResult);
        return mix;
    }();
    return lines;
}

// The console side of the path, handing every notification to the engine as the console does.
class BenchConsole final : public TConsoleProtocolHost {
public:
    explicit BenchConsole(ZAvoziz& engine)
        : m_engine(engine) {}
    void Notify(TTypeHeader PValor, TJsonRecord* PSender) override {
        m_engine.Int_OnNotificationCenter(PValor, QString(), PSender);
        QCoreApplication::processEvents();
    }
    bool HasNotificationCenter() const override { return true; }
    void CallBack(TTypeHeader PTypeHeader, const QString& PValue, TJsonRecord* PReturnClass) override {
        m_engine.Int_OnNotificationCenter(PTypeHeader, PValue, PReturnClass);
    }
    void SetChatList(std::unique_ptr<TChatList> value) override { m_chats = std::move(value); }
    void ClearGettingChats() override {}
    void HideQrCodeForm() override {}
    void ProcessQrCode(TClassPadrao*) override {}
    void StopTimers() override {}
    void ResetEvents() override {}

private:
    ZAvoziz& m_engine;
    std::unique_ptr<TChatList> m_chats;
};

// The engine with its events counted.
struct EngineUnderTest {
    ZAvoziz engine;
    BenchConsole console{engine};
    qint64 events = 0;

    EngineUnderTest() {
        engine.OnNewGetNumber = [this](TReturnCheckNumber*) { ++events; };
        engine.OnGetUnReadMessages = [this](TChatList*) { ++events; };
        engine.OnGetAllGroupList = [this](TRetornoAllGroups*) { ++events; };
    }
    void RunBatch() {
        for (const QString& line : Lines())
            Chromium1ConsoleMessage(line, &engine, console);
    }
};

// Events a batch must raise: one per decoded answer.
constexpr qint64 kEventsPerBatch = 10 + 5 + 2;

void Report(benchmark::State& state, const EngineUnderTest& path) {
    state.SetItemsProcessed(state.iterations() * Lines().size());
    if (path.events != state.iterations() * kEventsPerBatch)
        state.SkipWithError("the lines did not raise their events");
}

void BM_ConsolePath(benchmark::State& state) {
    EngineUnderTest path;
    for (auto _ : state)
        path.RunBatch();
    Report(state, path);
}
BENCHMARK(BM_ConsolePath)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The engine needs a configured runtime; its files go to a folder of their own.
    QTemporaryDir home;
    qputenv("MENSORA_HOME", home.path().toUtf8());
    CreateGlobalCEFApp()->SetDirINI(home.path() + u'/');
    // Only the settings file matters here: no browser is created.
    GlobalCEFApp->StartMainProcess();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    DestroyGlobalCEFApp();
    return 0;
}
