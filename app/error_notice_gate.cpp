/*
 * Holds back an error that repeats with the same text inside the quiet period and reports a solved
 * state once.
 */
#include "app/error_notice_gate.h"

#include <QDateTime>
#include <utility>

ErrorNoticeGate::ErrorNoticeGate(Clock clock, qint64 quietMs)
    : m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentMSecsSinceEpoch(); }))
    , m_quietMs(quietMs) {}

bool ErrorNoticeGate::Show(const QString& error) {
    const qint64 now = m_clock();
    // With 30 minutes quiet, the same text 10 minutes after showing is held back, and at 30 it
    // shows again.
    if (m_active && error == m_shown && now - m_shownAt < m_quietMs)
        return false;
    m_active = true;
    m_shown = error;
    m_shownAt = now;
    return true;
}

bool ErrorNoticeGate::Solved() {
    const bool wasActive = m_active;
    m_active = false;
    return wasActive;
}
