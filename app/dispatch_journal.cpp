#include "app/dispatch_journal.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

Q_LOGGING_CATEGORY(lcJournal, "mensora.journal")

namespace {

// Closed entries are only kept for reading the log by hand.
constexpr qint64 kKeepClosedSeconds = 30LL * 24 * 3600;
// The ERP's pending notices are at most three calendar days old: a damaged journal's doubt
// older than that concerns no notice that can be sent again.
constexpr qint64 kPendingWindowSeconds = 4LL * 24 * 3600;
// SQLite's primary result codes for a file that is not (or no longer) a database.
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteNotADatabase = 26;

// One row per send attempt: fechado stays null while the outcome is unknown, and desfecho and
// mensagem_id are filled in when the row is closed.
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
// A partial index over open rows only, matching the open-row lookups in Begin, Close and
// OpenEntry.
const QString kCreateIndex = QStringLiteral(
    "create index if not exists envio_aberto on envio (erp, empresa, codigo) where fechado is null");
// Serves Unclaimed, which looks closed rows up by the service's message id.
const QString kCreateMessageIndex =
    QStringLiteral("create index if not exists envio_mensagem on envio (mensagem_id)");
// When a damaged journal was replaced: its open entries are unknown from then on.
const QString kCreateSetAside = QStringLiteral("create table if not exists descartado (em integer not null)");

// A failure is logged and returned as false; each caller decides whether to go on.
bool Exec(QSqlQuery& query) {
    if (query.exec())
        return true;
    qCWarning(lcJournal) << "journal statement failed:" << query.lastError().text();
    return false;
}

// Values are bound by position, in list order, to the statement's ? marks.
bool Exec(QSqlQuery& query, const QString& sql, const QVariantList& values) {
    if (!query.prepare(sql)) {
        qCWarning(lcJournal) << "journal statement refused:" << query.lastError().text();
        return false;
    }
    for (const QVariant& value : values)
        query.addBindValue(value);
    return Exec(query);
}

// The native code may be an extended SQLite code; masking it to the low byte gives the primary
// code, so both the plain and the extended forms of these two codes count as damage.
bool IsDamage(const QSqlError& error) {
    return (error.nativeErrorCode().toInt() & 0xff) == kSqliteCorrupt ||
           (error.nativeErrorCode().toInt() & 0xff) == kSqliteNotADatabase;
}

// A rename is durable once the folder's entry is on disk.
void SyncFolderOf(const QString& fileName) {
    // A read-only descriptor is enough to fsync a folder; when the folder cannot be opened, the
    // rename stands but is not forced to disk.
    const int fd = ::open(QFile::encodeName(QFileInfo(fileName).absolutePath()).constData(), O_RDONLY);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

// The name embeds this object's address, so two live journals in one process never share a Qt
// connection.
TDispatchJournal::TDispatchJournal(QString fileName)
    : m_fileName(std::move(fileName))
    , m_connectionName(QStringLiteral("journal-%1").arg(reinterpret_cast<quintptr>(this))) {}

// The file is closed first, then the named connection is dropped from Qt's registry.
TDispatchJournal::~TDispatchJournal() {
    CloseFile();
    QSqlDatabase::removeDatabase(m_connectionName);
}

bool TDispatchJournal::IsOpen() const {
    return QSqlDatabase::database(m_connectionName, false).isOpen();
}

bool TDispatchJournal::Open() {
    // Only Damaged leads to a replacement; Unavailable (unopenable, busy or unwritable) just fails
    // and leaves the file untouched.
    const TState state = OpenFile(m_fileName) ? Prepare() : TState::Unavailable;
    if (state != TState::Damaged)
        return state == TState::Usable;
    // After Replace the fresh file sits under the original name, so it is opened and prepared
    // again and must come out Usable.
    return Replace() && OpenFile(m_fileName) && Prepare() == TState::Usable;
}

bool TDispatchJournal::OpenFile(const QString& fileName) {
    CloseFile();
    // The named connection is created once and reused for both the main file and the .novo file;
    // only the database name changes.
    QSqlDatabase db = QSqlDatabase::contains(m_connectionName)
                          ? QSqlDatabase::database(m_connectionName, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    db.setDatabaseName(fileName);
    // A statement waits up to five seconds on another connection's lock before it fails as busy.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open()) {
        qCWarning(lcJournal) << "cannot open" << fileName << db.lastError().text();
        return false;
    }
    return true;
}

void TDispatchJournal::CloseFile() {
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    if (db.isValid())
        db.close();
}

TDispatchJournal::TState TDispatchJournal::Prepare() {
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    // A rollback journal and a full sync per commit: a kill during a commit leaves the last
    // committed state, which the next open restores.
    for (const QString& statement :
         {QStringLiteral("pragma journal_mode=DELETE"), QStringLiteral("pragma synchronous=FULL"),
          QStringLiteral("pragma quick_check"), kCreateTable, kCreateIndex, kCreateMessageIndex,
          kCreateSetAside}) {
        if (!query.exec(statement)) {
            qCWarning(lcJournal) << "journal" << m_fileName << "unusable:" << query.lastError().text();
            // Only a damaged file is replaced; a busy or unwritable one is left as it is.
            return IsDamage(query.lastError()) ? TState::Damaged : TState::Unavailable;
        }
        // quick_check returns a single row "ok" when it finds nothing wrong; any other first row,
        // or none at all, counts as damage.
        if (statement.endsWith(QLatin1String("quick_check")) &&
            (!query.next() || query.value(0).toString() != QLatin1String("ok"))) {
            qCWarning(lcJournal) << "journal" << m_fileName << "damaged";
            return TState::Damaged;
        }
    }
    // Pruning failures are only logged, because the journal stays usable with old rows in it.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // Open rows are never pruned here; for example, a row closed 31 days ago is deleted and one
    // closed 29 days ago is kept.
    Exec(query, QStringLiteral("delete from envio where fechado is not null and fechado < ?"),
         {now - kKeepClosedSeconds});
    // Once the marker is four days old it goes, and MaybeSentSince stops counting unseen notices
    // as maybe sent.
    Exec(query, QStringLiteral("delete from descartado where em < ?"), {now - kPendingWindowSeconds});
    return TState::Usable;
}

// A new journal that remembers the replacement takes the damaged one's place in one rename;
// the damaged file is kept beside it. A kill at any step leaves one of the two in place.
bool TDispatchJournal::Replace() {
    const QString fresh = m_fileName + QStringLiteral(".novo");
    // Leftovers of an interrupted earlier Replace, including their rollback journal, are cleared
    // so the fresh file starts empty.
    QFile::remove(fresh);
    QFile::remove(fresh + QStringLiteral("-journal"));
    // Prepare gives the fresh file its schema; on failure the damaged file stays where it is.
    if (!OpenFile(fresh) || Prepare() != TState::Usable) {
        CloseFile();
        return false;
    }
    bool recorded = false;
    {
        // The query lives in its own scope so that it is gone before CloseFile closes the
        // connection.
        QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
        recorded = Exec(query, QStringLiteral("insert into descartado (em) values (?)"),
                        {QDateTime::currentSecsSinceEpoch()});
    }
    CloseFile();
    // Without the marker, the new journal would not know that older entries were lost, so the swap
    // is abandoned.
    if (!recorded)
        return false;
    // The millisecond stamp keeps each set-aside copy apart from earlier ones.
    const QString aside =
        m_fileName + QStringLiteral(".damaged-") + QString::number(QDateTime::currentMSecsSinceEpoch());
    // A failed copy is only logged, and the replacement goes on without it.
    if (!QFile::copy(m_fileName, aside))
        qCWarning(lcJournal) << "could not keep the damaged journal as" << aside;
    // Its rollback journal belongs to the damaged file: left in place, it would be played
    // into the new one.
    const QString hot = m_fileName + QStringLiteral("-journal");
    // This fails only when the rollback journal can neither be moved beside the copy nor deleted.
    if (QFile::exists(hot) && !QFile::rename(hot, aside + QStringLiteral("-journal")) && !QFile::remove(hot))
        return false;
    // ::rename is used because, unlike QFile::rename, it overwrites an existing target in one
    // step.
    if (::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(m_fileName).constData()) != 0) {
        qCWarning(lcJournal) << "could not replace the damaged journal" << m_fileName;
        return false;
    }
    SyncFolderOf(m_fileName);
    qCWarning(lcJournal) << "damaged journal replaced; kept as" << aside
                         << "; notices queued before now are looked for in the chat before they are sent";
    return true;
}

// The delete and the insert share one transaction, so a notice never has two open rows, and a
// failed insert leaves the older open row in place.
bool TDispatchJournal::Begin(const Entry& entry) {
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    // A closed journal refuses the entry, and the caller then must not send.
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
    // A failed commit is rolled back too, which keeps any previous open entry.
    if (ok && db.commit())
        return true;
    db.rollback();
    return false;
}

// Closes every open row of the notice; when there is none, nothing is updated and the result is
// still true.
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
    // A failed query and a missing row both read as no open entry.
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
    // A failed query counts as zero open entries.
    if (!query.exec(QStringLiteral("select count(*) from envio where fechado is null")) || !query.next())
        return 0;
    return query.value(0).toInt();
}

QString TDispatchJournal::TextHash(const QString& text) {
    // Hex of SHA-256 over the UTF-8 bytes: 64 lowercase characters, identical for identical texts.
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

std::optional<qint64> TDispatchJournal::SetAsideAt() const {
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    // max(em) is null on an empty table, meaning no replacement within the kept four days.
    if (!query.exec(QStringLiteral("select max(em) from descartado")) || !query.next() || query.isNull(0))
        return std::nullopt;
    return query.value(0).toLongLong();
}

std::optional<qint64> TDispatchJournal::MaybeSentSince(const QString& erp, int empresa, int codigo,
                                                       qint64 queuedSince) const {
    // An open entry wins: its time is when the send may have left.
    if (const auto open = OpenEntry(erp, empresa, codigo))
        return open->time;
    const auto setAside = SetAsideAt();
    // A notice queued after the replacement cannot have been in the lost file; for example, set
    // aside at 1000 and queued at 1200 gives none, while queued at 900 goes on to the check below.
    if (!setAside || queuedSince > *setAside)
        return std::nullopt;
    // Any entry since the replacement, open or closed, tells this notice's story instead.
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    // An unreadable journal answers maybe sent, from queuedSince.
    if (!Exec(query,
              QStringLiteral("select 1 from envio where erp = ? and empresa = ? and codigo = ? limit 1"),
              {erp, empresa, codigo}))
        return queuedSince;
    // Any row of the notice means the new journal tracks it; no row means its fate was in the lost
    // file.
    return query.next() ? std::nullopt : std::optional<qint64>(queuedSince);
}

std::optional<QString> TDispatchJournal::Unclaimed(const QStringList& messageIds) const {
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    // Ids are checked in order; an empty list, or one where every id is claimed, gives none.
    for (const QString& id : messageIds) {
        // A message without an id cannot be told from another notice's: counted as this one's.
        if (id.isEmpty())
            return id;
        if (!Exec(query,
                  QStringLiteral("select 1 from envio where mensagem_id = ? and desfecho = 'F' limit 1"),
                  {id}))
            return messageIds.first();
        // No closed row with outcome 'F' holds this id, so it is unclaimed.
        if (!query.next())
            return id;
    }
    return std::nullopt;
}

bool TDispatchJournal::HasOpenEntryFor(const QString& number) const {
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    // Unreadable: keep the chat, as for an open entry.
    if (!Exec(query, QStringLiteral("select 1 from envio where numero = ? and fechado is null limit 1"),
              {number}))
        return true;
    // Any open row for the chat keeps the chat.
    return query.next();
}
