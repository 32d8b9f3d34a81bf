/*
 * Tests the process-wide text catalogue filled by TTranslatorInject and read through Txt. The
 * tests cover exact texts per language, fallback to Portuguese, placeholder counts, one-entry
 * overrides, key names and reads while another thread switches languages. Each test sets the
 * language it needs, because the catalogue state persists between tests.
 */
#include "support/languages.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::array kLanguages = {TL_Portugues_BR, TL_English, TL_Espanol, TL_Farsi};

std::string Text(TTextKey key) {
    return Txt(key).toStdString();
}
std::string Name(TTextKey key) {
    return TextKeyName(key).toStdString();
}

// Reads every key in enum order, so index i of the result holds the text of the key whose value is
// i.
std::vector<std::string> Snapshot() {
    std::vector<std::string> texts;
    for (int i = 0; i < TextKeyCount; ++i) {
        texts.push_back(Text(static_cast<TTextKey>(i)));
    }
    return texts;
}

// Applies a language and returns the whole catalogue as it stands afterwards.
std::vector<std::string> TextsAfter(TLanguageInject language) {
    TTranslatorInject().SetTranslator(language);
    return Snapshot();
}

struct TextCase {
    TLanguageInject language;
    TTextKey key;
    const char* expected;
};

// Accents, quotes, leading and trailing blanks and placeholders must survive exactly.
constexpr TextCase kTextCases[] = {
    {TL_Portugues_BR, Txt_Number_Invalid, "Número inválido"},
    {TL_Portugues_BR, Txt_Status_Disconnecting, "Desconectado do Servidor de serviço e ZAvoziz "},
    {TL_Portugues_BR, Txt_Network_HeaderName, "Nome \"Variável\":"},
    {TL_Portugues_BR, Txt_Memory_Load, "Mémoria Carregada: "},
    {TL_Portugues_BR, Txt_Console_Caption, "Componente ZAvoziz Brasil"},
    {TL_Portugues_BR, Txt_QrCode_PointPhone, "Aponte seu celular agora!"},
    {TL_English, Txt_Status_TimeOut, "Unabke to connect (TimeOut)"},
    {TL_English, Txt_Attachment_Folder, "ZAvozizAttachment"},
    {TL_English, Txt_Network_Headers, " Custom header: "},
    {TL_English, Txt_Contacts_SaveError, "Unable to save contacts to %s"},
    {TL_Espanol, Txt_Network_Port, "Port:"},
    {TL_Espanol, Txt_Attachment_Folder, "ZAvozizAnexos"},
    {TL_Espanol, Txt_Engine_ConfirmClose, "¿Quieres terminar la aplicación?"},
    {TL_Espanol, Txt_Network_Headers, " Cabeceras personalizadas: "},
    {TL_Farsi, Txt_Status_TimeOut, "Erro ao conectar (TimeOut)"},
    {TL_Farsi, Txt_Attachment_Folder, "ZAvozizAnexos"},
};

} // namespace

// Every switch starts from Portuguese, so the result must not depend on the language before.
TEST(Languages, ExactTextsWhateverTheLanguageBefore) {
    // Each of the 16 cases is checked after each of the 4 languages, 64 checks in all. This would
    // catch text left over from the language before.
    TTranslatorInject translator;
    for (const TextCase& c : kTextCases) {
        for (TLanguageInject previous : kLanguages) {
            translator.SetTranslator(previous);
            translator.SetTranslator(c.language);
            EXPECT_EQ(Text(c.key), c.expected)
                << Name(c.key) << " in " << c.language << " after " << previous;
        }
    }
}

TEST(Languages, PortugueseFillsEveryEntryAndEnglishReplacesEveryOne) {
    const auto portugues = TextsAfter(TL_Portugues_BR);
    const auto english = TextsAfter(TL_English);
    for (int i = 0; i < TextKeyCount; ++i) {
        const auto key = static_cast<TTextKey>(i);
        EXPECT_FALSE(portugues[i].empty()) << Name(key);
        EXPECT_NE(english[i], portugues[i]) << Name(key);
    }
}

// English is applied in between so an entry equal to Portuguese can't be a stale value. The
// previous test shows that English differs in every entry.
TEST(Languages, SpanishFallsBackToPortugueseOnlyWhereItHasNoText) {
    const auto portugues = TextsAfter(TL_Portugues_BR);
    TextsAfter(TL_English);
    const auto espanol = TextsAfter(TL_Espanol);
    std::set<int> unchanged;
    for (int i = 0; i < TextKeyCount; ++i) {
        if (espanol[i] == portugues[i]) {
            unchanged.insert(i);
        }
    }
    const std::set<int> expected = {// No Spanish text: these fall back.
                                    Txt_Attachment_Folder, Txt_Attachment_FolderError,
                                    Txt_Attachment_SaveError, Txt_Engine_RuntimeNotStarted,
                                    // Spanish text that reads the same as the Portuguese one.
                                    Txt_Number_Invalid, Txt_Console_Caption, Txt_Network_Type,
                                    Txt_Network_Protocol, Txt_Network_Server, Txt_Network_Cancel};
    // Any extra key falling back, or a listed one getting different text, changes the set.
    EXPECT_EQ(unchanged, expected);
}

TEST(Languages, FarsiLeavesTheWholeCatalogueInPortuguese) {
    const auto portugues = TextsAfter(TL_Portugues_BR);
    // Same reasoning as above: after English, an exact match means Farsi reset every entry to
    // Portuguese.
    TextsAfter(TL_English);
    EXPECT_EQ(TextsAfter(TL_Farsi), portugues);
}

TEST(Languages, PlaceholdersAndLineBreaksInEveryLanguage) {
    const std::array<std::pair<TLanguageInject, QString>, 3> versionEndings = {{
        {TL_Portugues_BR, QStringLiteral("\nVersão requerida: %s\nVersão identificada: %s")},
        {TL_English, QStringLiteral("\nRequired version: %s\nIdentified version: %s")},
        {TL_Espanol, QStringLiteral("\nVersión requerida: %s\nVersión  identificada: %s")},
    }};
    TTranslatorInject translator;
    for (const auto& [language, ending] : versionEndings) {
        translator.SetTranslator(language);
        EXPECT_TRUE(Txt(Txt_Runtime_BrowserVersion).endsWith(ending)) << Text(Txt_Runtime_BrowserVersion);
        // Two %s per language, one for the required version and one for the identified version.
        EXPECT_EQ(Txt(Txt_Runtime_BrowserVersion).count(QStringLiteral("%s")), 2);
        for (TTextKey key : {Txt_Contacts_SaveError, Txt_Path_Invalid, Txt_File_Error}) {
            EXPECT_EQ(Txt(key).count(QStringLiteral("%s")), 1) << Name(key) << " in " << language;
        }
    }
}

TEST(Languages, SetResourceStringChangesOneEntryUntilTheLanguageIsAppliedAgain) {
    TTranslatorInject translator;
    // Two separate instances are used to show that an override made through one is seen by readers
    // after another applied the language.
    TTranslatorInject other; // the catalogue is process-wide: any instance acts on it
    translator.SetTranslator(TL_English);
    const auto before = Snapshot();

    other.SetResourceString(Txt_Network_Save, QStringLiteral("Gravar"));

    auto after = Snapshot();
    EXPECT_EQ(after[Txt_Network_Save], "Gravar");
    // Putting back the single overridden entry must make the catalogue equal to before, so no
    // other entry moved.
    after[Txt_Network_Save] = before[Txt_Network_Save];
    EXPECT_EQ(after, before);

    // Applying the language already active still rewrites every text.
    translator.SetTranslator(TL_English);
    EXPECT_EQ(Snapshot(), before);
}

TEST(Languages, KeyNamesAreTheEnumeratorNames) {
    EXPECT_EQ(Name(Txt_Runtime_AfterInit), "Txt_Runtime_AfterInit");
    EXPECT_EQ(Name(Txt_Status_TimeOut), "Txt_Status_TimeOut");
    EXPECT_EQ(Name(Txt_Network_ConfirmApply), "Txt_Network_ConfirmApply");
    std::set<std::string> names;
    for (int i = 0; i < TextKeyCount; ++i) {
        names.insert(Name(static_cast<TTextKey>(i)));
    }
    // Equal size means no two keys share a name.
    EXPECT_EQ(names.size(), static_cast<std::size_t>(TextKeyCount));
}

// A reader on another thread must always get one whole text of some language, never a torn one.
TEST(Languages, ReadsWhileAnotherThreadSwitchesLanguages) {
    // Three texts are enough: Farsi shows the Portuguese one.
    const std::set<QString> valid = {QStringLiteral("Erro ao conectar (TimeOut)"),
                                     QStringLiteral("Unabke to connect (TimeOut)"),
                                     QStringLiteral("Error al conectar (TimeOut)")};
    TTranslatorInject translator;
    translator.SetTranslator(TL_Portugues_BR);
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::atomic<int> invalid{0};
    std::thread reader([&] {
        while (!stop) {
            if (!valid.contains(Txt(Txt_Status_TimeOut))) {
                ++invalid;
            }
            ++reads;
        }
    });
    // Waits until the reader has started, so the switches overlap its reads.
    while (reads == 0) {
        std::this_thread::yield();
    }
    // Each of the four languages is applied 100 times. The loop also rewrites another entry, so
    // the catalogue is written both ways while the reader runs.
    for (int i = 0; i < 400; ++i) {
        translator.SetTranslator(kLanguages[i % kLanguages.size()]);
        translator.SetResourceString(Txt_Network_Save, QString::number(i));
    }
    stop = true;
    reader.join();
    EXPECT_EQ(invalid, 0);
    // More than one read shows the reader kept running during the switches.
    EXPECT_GT(reads, 1);
}
