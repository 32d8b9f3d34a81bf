#include "app/dispatch_journal.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QLoggingCategory>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

Q_LOGGING_CATEGORY(lcJournal, "mensora.journal")

namespace {

// Closed entries are only kept for reading the log by hand.
constexpr qint64 kKeepClosedSeconds = 30LL * 24 * 3600;

const QString kCreateTable = QStringLiteral("create table if not exists envio (\n"
                                            " id integer primary key,\n"
                                            " erp text not null,\n"
                                            " empresa integer not null,\n"
                                            " codigo integer not null,\n"
                                            " numero text not null,\n"
                                            " hash text not null,\n"
                                            " criado integer not null,\n"
                                            " fechado integer,\n"
                                            " desfecho text,\n"
                                            " mensagem_id text)");
const QString kCreateIndex = QStringLiteral(
    "create index if not exists envio_aberto on envio (erp, empresa, codigo) where fechado is null");

bool Exec(QSqlQuery& query) {
    if (query.exec())
        return true;
    qCWarning(lcJournal) << "journal statement failed:" << query.lastError().text();
    return false;
}

} // namespace

TDispatchJournal::TDispatchJournal(QString fileName)
    : m_fileName(std::move(fileName))
    , m_connectionName(QStringLiteral("journal-%1").arg(reinterpret_cast<quintptr>(this))) {}

TDispatchJournal::~TDispatchJournal() {
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

bool TDispatchJournal::IsOpen() const {
    return QSqlDatabase::database(m_connectionName, false).isOpen();
}

bool TDispatchJournal::Open() {
    if (OpenFile() && Prepare())
        return true;
    // Unreadable (garbage, a foreign file): kept for inspection, never a reason not to start.
    SetAside();
    return OpenFile() && Prepare();
}

bool TDispatchJournal::OpenFile() {
    QSqlDatabase db = QSqlDatabase::contains(m_connectionName)
                          ? QSqlDatabase::database(m_connectionName, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    db.setDatabaseName(m_fileName);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open()) {
        qCWarning(lcJournal) << "cannot open" << m_fileName << db.lastError().text();
        return false;
    }
    return true;
}

bool TDispatchJournal::Prepare() {
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    // A rollback journal and a full sync per commit: a kill during a commit leaves the last
    // committed state, which the next open restores.
    for (const QString& statement :
         {QStringLiteral("pragma journal_mode=DELETE"), QStringLiteral("pragma synchronous=FULL"),
          QStringLiteral("pragma quick_check"), kCreateTable, kCreateIndex}) {
        if (!query.exec(statement)) {
            qCWarning(lcJournal) << "journal" << m_fileName << "unusable:" << query.lastError().text();
            return false;
        }
        if (statement.endsWith(QLatin1String("quick_check")) &&
            (!query.next() || query.value(0).toString() != QLatin1String("ok"))) {
            qCWarning(lcJournal) << "journal" << m_fileName << "damaged";
            return false;
        }
    }
    query.prepare(QStringLiteral("delete from envio where fechado is not null and fechado < ?"));
    query.addBindValue(QDateTime::currentSecsSinceEpoch() - kKeepClosedSeconds);
    Exec(query);
    return true;
}

void TDispatchJournal::SetAside() {
    QSqlDatabase::database(m_connectionName, false).close();
    const QString aside =
        m_fileName + QStringLiteral(".damaged-") + QString::number(QDateTime::currentMSecsSinceEpoch());
    if (QFile::exists(m_fileName) && QFile::rename(m_fileName, aside))
        qCWarning(lcJournal) << "unreadable journal set aside as" << aside;
    QFile::remove(m_fileName + QStringLiteral("-journal"));
}

bool TDispatchJournal::Begin(const Entry& entry) {
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    if (!db.isOpen() || !db.transaction())
        return false;
    QSqlQuery query(db);
    query.prepare(
        QStringLiteral("delete from envio where erp = ? and empresa = ? and codigo = ? and fechado is null"));
    query.addBindValue(entry.erp);
    query.addBindValue(entry.empresa);
    query.addBindValue(entry.codigo);
    bool ok = Exec(query);
    query.prepare(QStringLiteral(
        "insert into envio (erp, empresa, codigo, numero, hash, criado) values (?, ?, ?, ?, ?, ?)"));
    for (const QVariant& value : {QVariant(entry.erp), QVariant(entry.empresa), QVariant(entry.codigo),
                                  QVariant(entry.number), QVariant(entry.textHash), QVariant(entry.time)})
        query.addBindValue(value);
    ok = ok && Exec(query);
    if (ok && db.commit())
        return true;
    db.rollback();
    return false;
}

bool TDispatchJournal::Close(const QString& erp, int empresa, int codigo, const QString& outcome,
                             const QString& messageId) {
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    query.prepare(QStringLiteral("update envio set fechado = ?, desfecho = ?, mensagem_id = ? "
                                 "where erp = ? and empresa = ? and codigo = ? and fechado is null"));
    for (const QVariant& value : {QVariant(QDateTime::currentSecsSinceEpoch()), QVariant(outcome),
                                  QVariant(messageId), QVariant(erp), QVariant(empresa), QVariant(codigo)})
        query.addBindValue(value);
    return Exec(query);
}

std::optional<TDispatchJournal::Entry> TDispatchJournal::OpenEntry(const QString& erp, int empresa,
                                                                   int codigo) const {
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    query.prepare(QStringLiteral("select numero, hash, criado from envio "
                                 "where erp = ? and empresa = ? and codigo = ? and fechado is null "
                                 "order by id desc limit 1"));
    query.addBindValue(erp);
    query.addBindValue(empresa);
    query.addBindValue(codigo);
    if (!Exec(query) || !query.next())
        return std::nullopt;
    return Entry{erp,
                 empresa,
                 codigo,
                 query.value(0).toString(),
                 query.value(1).toString(),
                 query.value(2).toLongLong()};
}

int TDispatchJournal::OpenCount() const {
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    if (!query.exec(QStringLiteral("select count(*) from envio where fechado is null")) || !query.next())
        return 0;
    return query.value(0).toInt();
}

QString TDispatchJournal::TextHash(const QString& text) {
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}
