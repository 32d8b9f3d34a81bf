/*
 * Loads Qt's own base translation for the program's language, replacing whatever a previous call
 * installed. Each call first removes and deletes the translators it installed before, then loads
 * and installs at most one new one. They are kept in a function-local static list of guarded
 * pointers, which read as null once a translator has been destroyed. Portuguese and Farsi both map
 * to the Brazilian Portuguese locale.
 */
#include "support/languages_qt.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QList>
#include <QLocale>
#include <QLoggingCategory>
#include <QPointer>
#include <QThread>
#include <QTranslator>
#include <utility>

Q_LOGGING_CATEGORY(lcQtTranslations, "mensora.languages")

namespace {

// The translators installed last, owned by the application object.
QList<QPointer<QTranslator>>& Installed() {
    static QList<QPointer<QTranslator>> installed;
    return installed;
}

void RemoveInstalled() {
    for (const QPointer<QTranslator>& translator : std::as_const(Installed())) {
        // A guarded pointer reads null once its translator is destroyed, so such entries are
        // neither removed nor deleted a second time.
        if (!translator)
            continue;
        QCoreApplication::removeTranslator(translator);
        delete translator.data();
    }
    Installed().clear();
}

QLocale LocaleOf(TLanguageInject PLanguage) {
    switch (PLanguage) {
    case TL_English:
        return QLocale(QLocale::English);
    case TL_Espanol:
        return QLocale(QLocale::Spanish, QLocale::Spain);
    case TL_Portugues_BR:
    case TL_Farsi:
        break;
    }
    return QLocale(QLocale::Portuguese, QLocale::Brazil);
}

} // namespace

bool InstallQtTranslations(TLanguageInject PLanguage) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return false;
    RemoveInstalled();
    // English needs no file: removing the old translators is enough to leave Qt's built-in texts.
    if (PLanguage == TL_English)
        return true;
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto* translator = new QTranslator(app);
    if (!translator->load(LocaleOf(PLanguage), QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
        qCWarning(lcQtTranslations) << "no Qt translation for" << LocaleOf(PLanguage).name() << "in"
                                    << folder;
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    Installed().append(translator);
    return true;
}
