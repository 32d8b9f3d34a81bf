#pragma once

#include <functional>

// Processes events until the condition holds or timeoutMs runs out; true if it held. Tests
// wait on conditions this way instead of sleeping for a fixed time.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs);
