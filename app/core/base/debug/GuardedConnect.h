#pragma once
// Connects a signal to a slot body that runs inside the assertion guard
// (KVDebug::RunHandler), so an operation abandoned by a failed assertion ends
// with its handler instead of unwinding into the event loop.

#include "app/core/base/debug/KVDebug.h"

#include <QObject>

#include <concepts>
#include <utility>

namespace app {

// body takes the signal's first arguments, as a lambda given to connect does;
// it runs in context's thread and the connection ends with context.
template <typename Sender, typename Signal, typename Body>
QMetaObject::Connection GuardedConnect(const Sender* sender, Signal signal, const QObject* context,
                                       Body body) {
    // Constrained so that connect finds how many of the signal's arguments
    // body takes.
    return QObject::connect(
        sender, signal, context,
        [body = std::move(body)](auto&&... args) requires std::invocable<const Body&, decltype(args)...> {
            KVDebug::RunHandler([&] { body(std::forward<decltype(args)>(args)...); });
        });
}

} // namespace app
