/*
 * Loads separator-delimited text, from a string or from a UTF-8 file, into a header of column
 * names and a list of records. Each import first clears all state, splits the text into lines,
 * takes the first line as the header and every later line as one record. Any rejected line makes
 * the whole import fail. FieldByName then reads a value by record number and column name.
 */
#include "provisioning/csv_import.h"

#include <QFile>
#include <QRegularExpression>

namespace {
// Drops only the leading whitespace, so a piece made of blanks alone becomes empty and Split then
// discards it.
QString SkipLeadingBlanks(const QString& PText) {
    qsizetype first = 0;
    while (first < PText.size() && PText.at(first).isSpace())
        ++first;
    return PText.sliced(first);
}
} // namespace

QStringList TextToLines(const QString& PText) {
    // CR LF comes first in the pattern so that it counts as one break rather than two.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = PText.split(lineBreak);
    // Example: "a\r\nb\n" splits to a, b and an empty last item, which is dropped; empty text
    // gives no lines, so the import then fails.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

TCSVImport::TCSVImport()
    : FSeparator(QLatin1Char(';')) {
    ZerarTudo();
}

bool TCSVImport::ImportarCSV_viaTexto(const QString& PConteudo) {
    ZerarTudo();
    FLines = TextToLines(PConteudo);
    return ProcessarCriacaoCSV();
}

bool TCSVImport::ImportarCSV_viaArquivo(const QString& PArquivo) {
    ZerarTudo();
    QFile file(PArquivo);
    // An unreadable file leaves the importer empty and reports failure.
    if (!file.open(QIODevice::ReadOnly))
        return false;
    FLines = TextToLines(QString::fromUtf8(file.readAll()));
    return ProcessarCriacaoCSV();
}

std::optional<QString> TCSVImport::FieldByName(qsizetype PRecord, const QString& PName) const {
    if (PRecord < 0 || PRecord >= FRecords.size())
        return std::nullopt;
    for (qsizetype column = 0; column < FFields.size(); ++column)
        if (FFields.at(column).compare(PName, Qt::CaseInsensitive) == 0)
            return FRecords.at(PRecord).at(column);
    return std::nullopt;
}

bool TCSVImport::ProcessarCriacaoCSV() {
    if (FLines.isEmpty() || !CriarCampos())
        return false;
    for (qsizetype i = 1; i < FLines.size(); ++i) {
        if (!CriarValor(FLines.at(i))) {
            ZerarTudo();
            return false;
        }
    }
    return true;
}

bool TCSVImport::CriarCampos() {
    const QStringList names = Split(FLines.first(), true);
    if (names.isEmpty())
        return false;
    for (const QString& name : names) {
        // A name repeated in any letter case rejects the whole header, so FieldByName's first
        // match is the only one.
        if (FFields.contains(name, Qt::CaseInsensitive)) {
            FFields.clear();
            return false;
        }
        FFields.append(name);
    }
    return true;
}

bool TCSVImport::CriarValor(QString PLinha) {
    // A blank between two separators keeps an empty field in its place.
    const QString twoSeparators = QString(2, FSeparator);
    const QString withBlank = QString(FSeparator) + QLatin1Char(' ') + FSeparator;
    // Repeated because replace works on non-overlapping matches: ";;;" first becomes "; ;;", and
    // only the second pass gives "; ; ;". Example: "a;;b" splits to a, " ", b and is stored as a,
    // empty, b.
    while (PLinha.contains(twoSeparators))
        PLinha.replace(twoSeparators, withBlank);
    // Empty parts are skipped, so a separator at the very start or end adds no piece and values
    // fill the columns from the left.
    const QStringList pieces = Split(PLinha, false);
    if (pieces.isEmpty())
        return false;
    // Pieces beyond the column count are ignored; columns without a piece stay as null strings.
    QStringList record(FFields.size());
    for (qsizetype i = 0; i < pieces.size() && i < FFields.size(); ++i)
        record[i] = pieces.at(i).trimmed().left(ColumnWidth);
    FRecords.append(record);
    return true;
}

void TCSVImport::ZerarTudo() {
    FLines.clear();
    FFields.clear();
    FRecords.clear();
}

QStringList TCSVImport::Split(const QString& PLinha, bool PSkipLeadingBlanks) const {
    QStringList pieces;
    for (const QString& piece : PLinha.split(FSeparator, Qt::SkipEmptyParts)) {
        const QString kept = PSkipLeadingBlanks ? SkipLeadingBlanks(piece) : piece;
        if (!kept.isEmpty())
            pieces.append(kept);
    }
    return pieces;
}
