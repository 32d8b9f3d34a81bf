#pragma once

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The text split at its line breaks (CR, LF or CR LF); a break at the very end adds no line.
QStringList TextToLines(const QString& PText);

// Reads separator-delimited text into a table of text columns: the first line names the
// columns, every further line is one record. An empty field between two separators keeps
// its place; quotes are ordinary characters.
class TCSVImport final {
public:
    // Width of every column: longer values are cut.
    static constexpr qsizetype ColumnWidth = 100;

    TCSVImport();

    bool ImportarCSV_viaTexto(const QString& PConteudo);
    bool ImportarCSV_viaArquivo(const QString& PArquivo);

    qsizetype RecordCount() const { return FRecords.size(); }
    QStringList FieldNames() const { return FFields; }
    // The value of column PName (letter case ignored) in record PRecord (from 0); nothing
    // when there is no such column or record.
    std::optional<QString> FieldByName(qsizetype PRecord, const QString& PName) const;

private:
    bool ProcessarCriacaoCSV();
    bool CriarCampos();
    bool CriarValor(QString PLinha);
    void ZerarTudo();
    QStringList Split(const QString& PLinha, bool PSkipLeadingBlanks) const;

    QChar FSeparator;
    QStringList FLines;
    QStringList FFields;
    QList<QStringList> FRecords;
};
