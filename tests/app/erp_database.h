#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

// A fresh ERP database on the test MariaDB server (MENSORA_TEST_MYSQL_*), created from
// sql/erp_schema.sql and dropped again at the end.
class ErpDatabase {
public:
    // False when the test server is not configured; Reason() says why.
    static bool Available();
    static QString Reason();

    ErpDatabase();
    ~ErpDatabase();
    ErpDatabase(const ErpDatabase&) = delete;
    ErpDatabase& operator=(const ErpDatabase&) = delete;

    QString Name() const { return m_name; }
    // Command-line parameters 1 to 6 that point the monitor at this database.
    QStringList Parametros(int empresa = 1) const;

    // Runs a script of sql/ statement by statement.
    void RunScript(const QString& name);
    void Exec(const QString& sql, const QVariantList& values = {});
    QVariant Value(const QString& sql, const QVariantList& values = {});
    void AddCompany(int empresa, const QString& fantasia, const QString& fax);
    void AddCustomer(int codigo, const QString& razao, const QString& fone2);
    // A notice dated `daysAgo` days before today; returns its codigo.
    int AddNotice(int cliente, const QString& tipo, const QString& titulo, const QString& texto,
                  int daysAgo = 0, const QString& status = QStringLiteral("A"));
    void AddTemplate(const QString& tipo, const QString& titulo, const QString& mensagem);
    QString Status(int codigo);
    QVariant IdWhatsap(int cliente);

private:
    QString m_connection;
    QString m_name;
    QSqlDatabase m_db;
};
