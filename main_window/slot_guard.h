#pragma once

#include <functional>

// Runs a slot's body so that whatever it throws ends in the main window's
// error boxes, which go through its dialogs: no exception reaches Qt's loop.
using SlotGuard = std::function<void(const std::function<void()>&)>;
