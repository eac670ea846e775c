#pragma once

#include <functional>
#include <type_traits>

// Runs a slot's body so that whatever it throws ends in the main window's
// error boxes, which go through its dialogs: no exception reaches Qt's loop.
using SlotGuard = std::function<void(const std::function<void()>&)>;

// A slot that runs `body` through `guard`, with the signal's arguments where
// it takes them.
template <class Body> auto guardedSlot(SlotGuard guard, Body body)
{
    return [guard = std::move(guard), body](auto... args) {
        guard([&] {
            if constexpr (std::is_invocable_v<const Body&, decltype(args)...>)
                body(args...);
            else
                body();
        });
    };
}
