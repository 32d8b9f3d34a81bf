/*
 * Writes the settings a program under test reads from `home`: ERP.INI gets dispatching switched
 * on, the interval and, when asked, the keep-chats flag, and ConfZAvoziz.ini gets the simulator's
 * base URL as the page and a script URL resolved against it.
 */
#include "tests/app/mensora_settings.h"

#include "provisioning/ini_file.h"

#include <QDir>

bool WriteMensoraSettings(const QString& home, const QUrl& simBase, int interval, bool keepChats) {
    const QDir dir(home);
    TIniFile erpIni(dir.filePath(QStringLiteral("ERP.INI")));
    erpIni.WriteString(QStringLiteral("GERAL"), QStringLiteral("UTILIZAWHATSAP"), QStringLiteral("1"));
    if (keepChats)
        erpIni.WriteString(QStringLiteral("GERAL"), QStringLiteral("NAOAPAGAMENSAGENS"), QStringLiteral("1"));
    erpIni.WriteString(QStringLiteral("GERAL"), QStringLiteral("INTERVALODISPARO"),
                       QString::number(interval));
    TIniFile conf(dir.filePath(QStringLiteral("ConfZAvoziz.ini")));
    conf.WriteString(QStringLiteral("Servico"), QStringLiteral("Pagina"), simBase.toString());
    conf.WriteString(QStringLiteral("Servico"), QStringLiteral("Script"),
                     simBase.resolved(QUrl(QStringLiteral("js.abr"))).toString());
    // && short-circuits, so when ERP.INI cannot be written, UpdateFile is never called for
    // ConfZAvoziz.ini.
    return erpIni.UpdateFile() && conf.UpdateFile();
}
