/*
 * Builds a throwaway MariaDB/MySQL database for tests. The constructor opens a uniquely named Qt
 * connection from the MENSORA_TEST_MYSQL_* environment variables, creates a randomly named
 * database, switches to it and loads erp_schema.sql; the destructor drops that database and
 * removes the connection. Exec and Value run prepared statements with positional bindings and
 * throw std::runtime_error through Fail on any error. The Add* helpers insert ERP rows through
 * Exec, while Status and IdWhatsap read single values back through Value.
 */
#include "tests/app/erp_database.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <stdexcept>

namespace {
QString Env(const char* name) {
    return qEnvironmentVariable(name);
}

// Every database failure becomes an exception carrying the statement or step and the driver's
// error text, so a test stops at the first failing statement.
[[noreturn]] void Fail(const QString& what, const QSqlError& error) {
    throw std::runtime_error((what + QStringLiteral(": ") + error.text()).toStdString());
}
} // namespace

bool ErpDatabase::Available() {
    return !Env("MENSORA_TEST_MYSQL_PORT").isEmpty();
}

QString ErpDatabase::Reason() {
    return QStringLiteral("MENSORA_TEST_MYSQL_* not set: run through scripts/test");
}

// Random suffixes keep the Qt connection name and the database name distinct when several fixtures
// exist at once in one process or on one server.
ErpDatabase::ErpDatabase()
    : m_connection(QStringLiteral("fixture-%1").arg(QRandomGenerator::global()->generate()))
    , m_name(QStringLiteral("erp_test_%1").arg(QRandomGenerator::global()->generate())) {
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), m_connection);
    m_db.setHostName(Env("MENSORA_TEST_MYSQL_HOST"));
    m_db.setPort(Env("MENSORA_TEST_MYSQL_PORT").toInt());
    m_db.setUserName(Env("MENSORA_TEST_MYSQL_USER"));
    m_db.setPassword(Env("MENSORA_TEST_MYSQL_PASSWORD"));
    if (!m_db.open())
        Fail(QStringLiteral("connect"), m_db.lastError());
    // The name is spliced into the SQL because identifiers cannot be bound; it holds only
    // "erp_test_" followed by the digits of a random number.
    Exec(QStringLiteral("CREATE DATABASE %1 CHARACTER SET utf8mb4").arg(m_name));
    Exec(QStringLiteral("USE %1").arg(m_name));
    RunScript(QStringLiteral("erp_schema.sql"));
}

void ErpDatabase::RunScript(const QString& name) {
    QFile script(QStringLiteral(MENSORA_SOURCE_DIR "/sql/") + name);
    if (!script.open(QIODevice::ReadOnly))
        throw std::runtime_error(("sql/" + name + " not found").toStdString());
    // The project's scripts keep ";" out of their texts, so it ends statements.
    for (const QString& statement : QString::fromUtf8(script.readAll()).split(u';')) {
        QString sql;
        // Only whole lines whose trimmed text starts with "--" are dropped; a "--" after code on
        // the same line stays in the statement.
        for (const QString& line : statement.split(u'\n'))
            if (!line.trimmed().startsWith(QStringLiteral("--")))
                sql += line + u'\n';
        // Pieces with nothing left, such as the text after the final ';' or a stretch of only
        // comments, are skipped rather than sent.
        if (sql.trimmed().isEmpty())
            continue;
        QSqlQuery q(m_db);
        if (!q.exec(sql))
            Fail(sql, q.lastError());
    }
}

// The drop runs while the connection is still open, and its failure is ignored so the destructor
// never throws. m_db is reset to an empty handle before removeDatabase so this object no longer
// holds the connection.
ErpDatabase::~ErpDatabase() {
    QSqlQuery(m_db).exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(m_name));
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connection);
}

// The order is host, database, port, user, password, company, and the port and company are passed
// as text.
QStringList ErpDatabase::Parametros(int empresa) const {
    return {Env("MENSORA_TEST_MYSQL_HOST"),     m_name,
            Env("MENSORA_TEST_MYSQL_PORT"),     Env("MENSORA_TEST_MYSQL_USER"),
            Env("MENSORA_TEST_MYSQL_PASSWORD"), QString::number(empresa)};
}

void ErpDatabase::Exec(const QString& sql, const QVariantList& values) {
    QSqlQuery q(m_db);
    if (!q.prepare(sql))
        Fail(sql, q.lastError());
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values.at(i));
    if (!q.exec())
        Fail(sql, q.lastError());
}

QVariant ErpDatabase::Value(const QString& sql, const QVariantList& values) {
    QSqlQuery q(m_db);
    q.prepare(sql);
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values.at(i));
    if (!q.exec())
        Fail(sql, q.lastError());
    // With no row, an invalid QVariant is returned, which toInt turns into 0 and toString into an
    // empty string.
    return q.next() ? q.value(0) : QVariant();
}

void ErpDatabase::AddCompany(int empresa, const QString& fantasia, const QString& fax) {
    Exec(QStringLiteral("insert into parametros (empresa, fantasia, fax) values (?, ?, ?)"),
         {empresa, fantasia, fax});
}

void ErpDatabase::AddCustomer(int codigo, const QString& razao, const QString& fone2) {
    Exec(QStringLiteral("insert into cliente (codigo, razao, fone2) values (?, ?, ?)"),
         {codigo, razao, fone2});
}

int ErpDatabase::AddNotice(int cliente, const QString& tipo, const QString& titulo, const QString& texto,
                           int daysAgo, const QString& status) {
    // daysAgo is bound and subtracted from current_date, so 0 dates the notice today and 3 dates
    // it three days back.
    Exec(QStringLiteral("insert into whatsap_disparo (data, status, cliente, tipo, titulo, texto) "
                        "values (DATE_SUB(current_date, INTERVAL ? DAY), ?, ?, ?, ?, ?)"),
         {daysAgo, status, cliente, tipo, titulo, texto});
    // The highest codigo is returned as the new notice's, which matches the inserted row only if
    // codigo rises with each insert and nothing writes between the two statements.
    return Value(QStringLiteral("select max(codigo) from whatsap_disparo")).toInt();
}

void ErpDatabase::AddTemplate(const QString& tipo, const QString& titulo, const QString& mensagem) {
    Exec(QStringLiteral("insert into whatsap_mensagem (tipo, titulo, mensagem) values (?, ?, ?)"),
         {tipo, titulo, mensagem});
}

QString ErpDatabase::Status(int codigo) {
    return Value(QStringLiteral("select status from whatsap_disparo where codigo = ?"), {codigo}).toString();
}

QVariant ErpDatabase::IdWhatsap(int cliente) {
    return Value(QStringLiteral("select id_whatsap from cliente where codigo = ?"), {cliente});
}
