#pragma once
// Assertions and debug lines for the whole main program.
//
// The module keeps process-wide state: the registered debugger, the user
// interface that shows assertion boxes and the switches that say whether the
// program runs in debug mode. The program context attaches them at start-up;
// tests attach a recording user interface.

#include <QString>

#include <stdexcept>

namespace app {

class IUi;
class KVDebugger;
class StartupSwitches;

// Thrown after a failed assertion's box is closed: abandons the caller's
// operation. Every event handler, slot and timer catches it.
class AbandonError : public std::runtime_error {
public:
    explicit AbandonError(const QString& text);
    const QString& Text() const { return text_; }

private:
    QString text_;
};

namespace KVDebug {

// Nothing when condition holds; otherwise shows "Assertion failed." (and,
// when message is not empty, two line breaks and message) and throws
// AbandonError.
void Assert(bool condition, const QString& message = QString());

// Forwards line to the registered debugger, only in debug mode.
void DebugPrint(const QString& line);

// Replaces any earlier debugger; nullptr unregisters.
void RegisterDebugger(KVDebugger* debugger);
KVDebugger* RegisteredDebugger();

// The user interface for assertion boxes and the switches read by
// DebugPrint; nullptr detaches (boxes then go to standard error).
void Attach(IUi* ui, const StartupSwitches* startup);

// Runs an event handler's body: an operation abandoned by a failed assertion
// (whose box has been shown) ends here instead of unwinding into the event loop.
template <typename F> void RunHandler(F&& body) {
    try {
        body();
    } catch (const AbandonError&) {
    }
}

} // namespace KVDebug

} // namespace app
