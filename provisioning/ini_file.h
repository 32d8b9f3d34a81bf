#pragma once

#include <QString>
#include <QStringList>
#include <memory>

// An INI file read whole on construction and written back by UpdateFile(). Plain INI text
// (keys and sections may hold spaces and accents); section and key lookups ignore letter case.
// Booleans are written as 1/0 and read as true for any non-zero integer or "true".
class TIniFile final {
public:
    explicit TIniFile(const QString& fileName);
    ~TIniFile();
    TIniFile(const TIniFile&) = delete;
    TIniFile& operator=(const TIniFile&) = delete;

    QString FileName() const;

    QString ReadString(const QString& section, const QString& key, const QString& def = QString()) const;
    int ReadInteger(const QString& section, const QString& key, int def = 0) const;
    bool ReadBool(const QString& section, const QString& key, bool def = false) const;
    bool ValueExists(const QString& section, const QString& key) const;
    bool SectionExists(const QString& section) const;
    QStringList ReadSection(const QString& section) const; // key names

    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);
    void WriteBool(const QString& section, const QString& key, bool value);
    void DeleteKey(const QString& section, const QString& key);

    // Writes the file (UTF-8). Returns false when it cannot be written.
    bool UpdateFile();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
