#include "provisioning/ini_file.h"

#include <QFile>
#include <QSaveFile>

// Only the char interface is used, so SimpleIni needs none of its wide-character converters;
// its template bodies are compiled here for our own name ordering.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

#include <string>

namespace {

// Case-insensitive ordering of UTF-8 names, accents included ("Ultima Interação" finds
// "ULTIMA INTERAÇÃO"); plain ASCII case folding would miss them.
struct Utf8NoCase {
    bool operator()(const char* left, const char* right) const {
        return QString::compare(QString::fromUtf8(left), QString::fromUtf8(right), Qt::CaseInsensitive) < 0;
    }
};

using Ini = CSimpleIniTempl<char, Utf8NoCase, SI_ConvertA<char>>;

// A line break inside a name or value would start a new line of the file when written and
// so smuggle in keys or sections of its own.
std::string ToStore(const QString& text) {
    QString flat = text;
    flat.replace(QLatin1Char('\r'), QLatin1Char(' '))
        .replace(QLatin1Char('\n'), QLatin1Char(' '))
        .replace(QChar(0), QLatin1Char(' '));
    return flat.toStdString();
}

} // namespace

struct TIniFile::Impl {
    QString fileName;
    Ini ini{/*utf8*/ true, /*multiKey*/ false, /*multiLine*/ false};

    const char* Value(const QString& section, const QString& key) const {
        return ini.GetValue(ToStore(section).c_str(), ToStore(key).c_str(), nullptr);
    }
};

TIniFile::TIniFile(const QString& fileName)
    : d(std::make_unique<Impl>()) {
    d->fileName = fileName;
    d->ini.SetSpaces(false);
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return; // a missing or unreadable file reads as empty
    const QByteArray data = file.readAll();
    if (d->ini.LoadData(data.constData(), size_t(data.size())) < 0)
        d->ini.Reset();
}

TIniFile::~TIniFile() = default;

QString TIniFile::FileName() const {
    return d->fileName;
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& def) const {
    const char* value = d->Value(section, key);
    return value ? QString::fromUtf8(value) : def;
}

int TIniFile::ReadInteger(const QString& section, const QString& key, int def) const {
    bool ok = false;
    const int value = ReadString(section, key).trimmed().toInt(&ok);
    return ok ? value : def;
}

bool TIniFile::ReadBool(const QString& section, const QString& key, bool def) const {
    const QString text = ReadString(section, key).trimmed();
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value != 0 : def;
}

bool TIniFile::ValueExists(const QString& section, const QString& key) const {
    return d->Value(section, key) != nullptr;
}

bool TIniFile::SectionExists(const QString& section) const {
    return d->ini.GetSection(ToStore(section).c_str()) != nullptr;
}

QStringList TIniFile::ReadSection(const QString& section) const {
    Ini::TNamesDepend keys;
    d->ini.GetAllKeys(ToStore(section).c_str(), keys);
    keys.sort(Ini::Entry::LoadOrder());
    QStringList names;
    for (const Ini::Entry& entry : keys)
        names << QString::fromUtf8(entry.pItem);
    return names;
}

void TIniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    d->ini.SetValue(ToStore(section).c_str(), ToStore(key).c_str(), ToStore(value).c_str());
}

void TIniFile::WriteInteger(const QString& section, const QString& key, int value) {
    WriteString(section, key, QString::number(value));
}

void TIniFile::WriteBool(const QString& section, const QString& key, bool value) {
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TIniFile::DeleteKey(const QString& section, const QString& key) {
    d->ini.Delete(ToStore(section).c_str(), ToStore(key).c_str(), /*removeEmptySection*/ false);
}

bool TIniFile::UpdateFile() {
    std::string text;
    if (d->ini.Save(text, /*addSignature*/ false) < 0)
        return false;
    // Written whole to a temporary file and renamed, so a failure never leaves half a file.
    QSaveFile file(d->fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(text.data(), qint64(text.size()));
    return file.commit();
}
