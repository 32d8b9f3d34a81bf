/*
 * Forwards to QTest::qWaitFor, which processes events between checks.
 */
#include "tests/common/wait.h"

#include <QTest>

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
    return QTest::qWaitFor(condition, timeoutMs);
}
