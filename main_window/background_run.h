#pragma once

#include <functional>

// Runs `job` on a thread of its own while the window's event loop goes on, so
// that the windows repaint and answer, and returns once the job has ended.
// What the job throws is thrown here, on the window's thread.
void runInBackground(const std::function<void()>& job);
