#pragma once

#include <QString>
#include <functional>

// Decides which error notices reach the desktop, so that an error repeated at every tick is
// shown once: again only when its text changes or after a quiet period, and once more when it
// is solved.
class ErrorNoticeGate final {
public:
    // Milliseconds from any fixed origin; tests pass their own.
    using Clock = std::function<qint64()>;
    static constexpr qint64 kDefaultQuietMs = 30 * 60 * 1000;

    explicit ErrorNoticeGate(Clock clock = {}, qint64 quietMs = kDefaultQuietMs);

    // The error happened (again): true when it is to be shown.
    bool Show(const QString& error);
    // The work went through: true once after an error had been shown.
    bool Solved();

private:
    Clock m_clock;
    qint64 m_quietMs;
    bool m_active = false;
    QString m_shown;
    qint64 m_shownAt = 0;
};
