#pragma once

#include <QString>
#include <stdexcept>

// The engine's one error type: contract violations raise it with a catalogue text, which
// callers show or log as it stands.
class EZAvozizError : public std::runtime_error {
public:
    explicit EZAvozizError(const QString& message)
        : std::runtime_error(message.toStdString())
        , m_message(message) {}

    QString message() const { return m_message; }

private:
    QString m_message;
};
