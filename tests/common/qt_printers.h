#pragma once

#include <QString>
#include <QStringList>

#include <ostream>

// Readable GoogleTest failure messages for Qt texts (instead of a dump of UTF-16 code units).
// Include it in every test file that compares QStrings.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList& texts, std::ostream* os) {
    *os << '{';
    for (const QString& text : texts) {
        PrintTo(text, os);
        *os << (&text == &texts.last() ? "" : ", ");
    }
    *os << '}';
}
