// Feeds arbitrary text as an injected script to the script manager's validation, and as
// separator-delimited text to the CSV reader that parses the script's header: neither may
// crash, leak nor trip a sanitizer, and a rejected version must not open a dialog.

#include "provisioning/config_cef.h"
#include "provisioning/csv_import.h"
#include "provisioning/inject_js.h"
#include "support/dialogs.h"
#include "support/languages.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

class SilentDialogs final : public TDialogService {
public:
    void ShowMessage(const QString& title, const QString& text, Icon, QWidget*) override {
        (void)title.size();
        (void)text.size();
    }
    bool AskYesNo(const QString&, const QString&, QWidget*) override { return false; }
};

ZAvozizJS* g_manager = nullptr;

// Short inputs are padded to the minimum length with lines that carry the script's markers,
// so the header and the version check are reached too, not only the length rule.
QStringList PaddedScript(QStringList lines) {
    if (lines.size() >= ZAvozizJS::ZAvozizJS_JSLinhasMInimas)
        return lines;
    lines.append(QStringLiteral("if (!window.Store) { window.WAPI = {}; window.Store.Chat.x = 0; }"));
    while (lines.size() < ZAvozizJS::ZAvozizJS_JSLinhasMInimas)
        lines.append(QString());
    return lines;
}

void ValidateScript(const QString& text) {
    const QStringList lines = TextToLines(text);
    (void)g_manager->ValidaJs(lines);
    (void)g_manager->ValidaJs(PaddedScript(lines));
    // A rejected version disables the engine until a restart: start each input afresh.
    if (GlobalCEFApp->ErrorInt()) {
        DestroyGlobalCEFApp();
        CreateGlobalCEFApp();
    }
}

void ImportCsv(const QString& text) {
    TCSVImport csv;
    if (!csv.ImportarCSV_viaTexto(text))
        return;
    const QStringList names = csv.FieldNames();
    for (qsizetype record = 0; record < csv.RecordCount() && record < 4; ++record)
        for (const QString& name : names)
            (void)csv.FieldByName(record, name);
    (void)csv.FieldByName(csv.RecordCount(), QStringLiteral("Version_JS"));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // The program directory and the temporary folder (the download's file) are throwaway ones.
    static QTemporaryDir home;
    qputenv("MENSORA_HOME", home.path().toUtf8() + '/');
    qputenv("TMPDIR", home.path().toUtf8());
    static QCoreApplication app(*argc, *argv);
    SetDialogService(std::make_unique<SilentDialogs>());
    TTranslatorInject().SetTranslator(TL_Portugues_BR);
    CreateGlobalCEFApp();
    static ZAvozizJS manager(nullptr);
    // Assigned, so an incompatible script goes as far as telling the user.
    manager.OnErrorInternal = [](QObject*, const QString&, const QString&) {};
    g_manager = &manager;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    ValidateScript(text);
    ImportCsv(text);
    return 0;
}
