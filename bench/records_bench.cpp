// Decoding a large chat list (about 10 MB) into records, beside the bare JSON parse of the
// same text.

#include "console/classes.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

QJsonObject Sender(int chat) {
    return QJsonObject{
        {"id"_L1, u"55119%1@c.us"_s.arg(chat, 8, 10, QChar(u'0'))},
        {"formattedName"_L1, u"+55 11 9%1"_s.arg(chat)},
        {"pushname"_L1, u"Contato %1"_s.arg(chat)},
        {"isBusiness"_L1, false},
        {"isUser"_L1, true},
        {"isMyContact"_L1, chat % 2 == 0},
        {"isWAContact"_L1, true},
        {"labels"_L1, QJsonArray{u"cliente"_s}},
        {"profilePicThumbObj"_L1, QJsonObject{{"eurl"_L1, u"https://pps.example/v/t61/%1.jpg"_s.arg(chat)},
                                              {"tag"_L1, u"1699%1"_s.arg(chat)}}},
    };
}

// Every message gets this media description, even the ones typed "chat"; only the size changes, by
// one byte per message index.
QJsonObject MediaData(int message) {
    return QJsonObject{
        {"type"_L1, u"image"_s},
        {"mediaStage"_L1, u"RESOLVED"_s},
        {"size"_L1, 48213 + message},
        {"filehash"_L1, u"n0B7c1uLhQ9xg2yTnUq6cM5KqM1r2hR5YlQm0b3pJ8A="_s},
        {"mimetype"_L1, u"image/jpeg"_s},
        {"fullHeight"_L1, 1280},
        {"fullWidth"_L1, 960},
        {"aspectRatio"_L1, 0.75},
        {"animationDuration"_L1, 0},
        {"_swStreamingSupported"_L1, false},
        {"preview"_L1,
         QJsonObject{{"_retainCount"_L1, 1}, {"released"_L1, false}, {"body"_L1, u"/9j/4AAQSkZJRgABAQ"_s}}},
    };
}

// Two of each chat's six messages are images (indices 0 and 3), and timestamps run a minute apart.
// The id packs message and chat into twelve zero-padded hex digits: chat 1, message 2 gives 15839,
// written "000000003ddf".
QJsonObject Message(int chat, int message) {
    const QString from = u"55119%1@c.us"_s.arg(chat, 8, 10, QChar(u'0'));
    return QJsonObject{
        {"id"_L1, u"false_%1_3EB0%2"_s.arg(from).arg(message * 7919 + chat, 12, 16, QChar(u'0'))},
        {"body"_L1,
         u"Olá! Seu pedido número %1 foi enviado e chega em até 3 dias úteis."_s.arg(message + chat)},
        {"type"_L1, message % 3 == 0 ? u"image"_s : u"chat"_s},
        {"t"_L1, 1700000000 + message * 60},
        {"notifyName"_L1, u"Contato %1"_s.arg(chat)},
        {"from"_L1, from},
        {"to"_L1, u"5511900000000@c.us"_s},
        {"self"_L1, u"in"_s},
        {"ack"_L1, 3},
        {"invis"_L1, false},
        {"isNewMsg"_L1, true},
        {"star"_L1, false},
        {"recvFresh"_L1, true},
        {"broadcast"_L1, false},
        {"mentionedJidList"_L1, QJsonArray()},
        {"isForwarded"_L1, false},
        {"labels"_L1, QJsonArray()},
        {"sender"_L1, Sender(chat)},
        {"timestamp"_L1, 1700000000 + message * 60},
        {"isGroupMsg"_L1, false},
        {"isMedia"_L1, message % 3 == 0},
        {"isNotification"_L1, false},
        {"chatId"_L1, from},
        {"mediaData"_L1, MediaData(message)},
    };
}

QJsonObject Chat(int chat, int messages) {
    QJsonArray list;
    for (int m = 0; m < messages; ++m)
        list.append(Message(chat, m));
    // The same padded id as in Sender, so the chat, its last key and its contact all agree.
    const QString id = u"55119%1@c.us"_s.arg(chat, 8, 10, QChar(u'0'));
    return QJsonObject{
        {"id"_L1, id},
        {"pendingMsgs"_L1, false},
        {"lastReceivedKey"_L1, QJsonObject{{"fromMe"_L1, false},
                                           {"remote"_L1, id},
                                           {"id"_L1, u"3EB0%1"_s.arg(chat)},
                                           {"_serialized"_L1, id}}},
        {"t"_L1, 1700000000 + chat},
        {"unreadCount"_L1, chat % 4},
        {"archive"_L1, false},
        {"isReadOnly"_L1, false},
        {"muteExpiration"_L1, 0},
        {"notSpam"_L1, true},
        {"pin"_L1, 0},
        {"kind"_L1, u"chat"_s},
        {"isGroup"_L1, false},
        {"contact"_L1, Sender(chat)},
        {"messages"_L1, list},
    };
}

// About 10 MB: 1400 chats of 6 messages, each with its sender and media description.
const QString& ChatListText() {
    // Built once, on the first call, and shared by both benchmarks. Each benchmark fetches it
    // before its timed loop, so generating the list is never timed.
    static const QString text = [] {
        QJsonArray chats;
        for (int c = 0; c < 1400; ++c)
            chats.append(Chat(c, 6));
        const QJsonObject list{{"result"_L1, chats}};
        // Kept as a QString. The bare parse therefore converts to UTF-8 inside its loop, while
        // TChatList is handed the QString itself.
        return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
    }();
    return text;
}

void SetBytes(benchmark::State& state) {
    // Throughput counts UTF-8 bytes, which exceed the QString length because every body has
    // accented letters. MB reports one copy of the text in decimal megabytes.
    state.SetBytesProcessed(int64_t(state.iterations()) * ChatListText().toUtf8().size());
    state.counters["MB"] = double(ChatListText().toUtf8().size()) / 1e6;
}

void BM_BareJsonParse(benchmark::State& state) {
    const QString& text = ChatListText();
    for (auto _ : state) {
        const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
        // Using the result keeps the parse from being optimised away.
        benchmark::DoNotOptimize(document.object().size());
    }
    SetBytes(state);
}
BENCHMARK(BM_BareJsonParse)->Unit(benchmark::kMillisecond);

void BM_DecodeChatList(benchmark::State& state) {
    const QString& text = ChatListText();
    for (auto _ : state) {
        const TChatList list(text);
        benchmark::DoNotOptimize(list.result().size());
    }
    // One untimed decode after the loop checks that all 1400 chats came through, so a decode that
    // fails quickly cannot pass for a fast one.
    if (TChatList(text).result().size() != 1400)
        state.SkipWithError("the chat list did not decode");
    SetBytes(state);
}
BENCHMARK(BM_DecodeChatList)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // An unknown flag ends the program with 1 before any benchmark runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
