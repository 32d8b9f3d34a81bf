// Feeds arbitrary text as one browser console line through the console protocol: the filter,
// the engine log, the name-to-header mapping, the record decoding and the dispatch to the
// console and the engine must neither crash, leak nor trip a sanitizer on any line.

#include "console/console_owner.h"
#include "console/console_protocol.h"
#include "support/diversos.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

// Every record handed out is read in full, as the engine's handlers would, so a record that
// died too early or was decoded half-way shows up here.
void Read(const TJsonRecord* record) {
    if (record)
        (void)record->ToJsonString();
}

class FuzzOwner final : public TConsoleOwner {
public:
    TStatusType Status() const override { return Inject_Initialized; }
    QString InjectScriptText() const override { return {}; }
    bool InjectScriptReady() const override { return true; }
    int SecondsMonitor() const override { return 3; }
    int Zoom() const override { return 0; }

    void DoAfterInjectJS() override {}
    bool HasOnGetQrCode() const override { return true; }
    void DoGetQrCode(QObject*, TResultQRCodeClass* qrCode) override { Read(qrCode); }
    void DoGetAllContactList(TRetornoAllContacts* contacts) override { Read(contacts); }
    void DoGetInviteGroup(const QString& link) override { (void)link.size(); }
};

class FuzzHost final : public TConsoleProtocolHost {
public:
    void Notify(TTypeHeader, TJsonRecord* PSender) override { Read(PSender); }
    bool HasNotificationCenter() const override { return true; }
    void CallBack(TTypeHeader, const QString& PValue, TJsonRecord* PReturnClass) override {
        (void)PValue.size();
        Read(PReturnClass);
    }

    void SetChatList(std::unique_ptr<TChatList> value) override { m_chatList = std::move(value); }
    void ClearGettingChats() override {}

    void HideQrCodeForm() override {}
    // What the console's QR login reads of the record, without its window.
    void ProcessQrCode(TClassPadrao* pClass) override {
        const auto* qrCode = dynamic_cast<TQrCodeClass*>(pClass);
        if (!qrCode || (qrCode->Tags() & (TQR_Http | TQR_Img)))
            return;
        if (const TResultQRCodeClass* result = qrCode->Result(); result && result->AImageDif())
            (void)result->AQrCodeImage().size();
    }
    void StopTimers() override {}
    void ResetEvents() override {}

private:
    std::unique_ptr<TChatList> m_chatList;
};

// The engine log is written, as in the product, into a folder of its own that is emptied
// now and then so a long run cannot fill the disk.
class FuzzLog final : public TEngineLogTarget {
public:
    FuzzLog() { SetEngineLogTarget(this); }
    QString LogConsole() const override { return m_dir.path() + QLatin1Char('/'); }
    bool LogConsoleActive() const override { return true; }

    void Trim() {
        if (++m_entries % 1024 != 0)
            return;
        QDir dir(m_dir.path());
        for (const QString& name : dir.entryList(QDir::Files))
            dir.remove(name);
    }

private:
    QTemporaryDir m_dir;
    unsigned m_entries = 0;
};

FuzzLog* g_log = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    static FuzzLog log;
    g_log = &log;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString line = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    // Each line is judged on its own: a QR code seen in an earlier input is no "last code".
    ClearLastQrcodeCtr();
    FuzzOwner owner;
    FuzzHost host;
    Chromium1ConsoleMessage(line, &owner, host);
    Chromium1ConsoleMessage(line, nullptr, host);
    g_log->Trim();
    return 0;
}
