// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

// Runs a look that reads every process (a tenth of a second on a busy desktop) on a thread of
// its own, and returns once it is done; the window stays live meanwhile (EventWait). The thread
// touches nothing of Qt's: one byte on a pipe of the wait's own ends the wait.
void lookAside(const std::function<void()>& look);
