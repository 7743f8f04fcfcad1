/*
 * Turns a false condition into a message followed by an AbandonError, and relays debug lines to a
 * registered debugger. The functions share one DebugState, filled by Attach and RegisterDebugger.
 * Its pointers are not owned, so each object must be detached with nullptr before it is destroyed.
 */
#include "app/core/base/debug/KVDebug.h"

#include "app/core/base/debug/KVDebugger.h"
#include "app/core/base/system/StartupSwitches.h"
#include "app/core/base/uiseam/IUi.h"

#include <cstdio>

namespace app {

namespace {

struct DebugState {
    KVDebugger* debugger = nullptr;
    IUi* ui = nullptr;
    const StartupSwitches* startup = nullptr;
};

// The local static is built on first use, so a call during static initialisation already finds
// valid, empty state.
DebugState& State() {
    static DebugState state;
    return state;
}

} // namespace

AbandonError::AbandonError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}

namespace KVDebug {

void Assert(bool condition, const QString& message) {
    if (condition)
        return;
    QString text = QStringLiteral("Assertion failed.");
    if (!message.isEmpty())
        text += QStringLiteral("\n\n") + message;
    if (IUi* ui = State().ui)
        ui->MessageBox(text, QString::fromLatin1(kDefaultTitle), MessageIcon::None, MessageButtons::Ok);
    else
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    // Thrown only after the message is out, because RunHandler swallows the exception without
    // reporting anything.
    throw AbandonError(text);
}

void DebugPrint(const QString& line) {
    const DebugState& state = State();
    if (state.debugger && state.startup && state.startup->IsDebugMode())
        state.debugger->WriteLine(line);
}

void RegisterDebugger(KVDebugger* debugger) {
    State().debugger = debugger;
}

KVDebugger* RegisteredDebugger() {
    return State().debugger;
}

void Attach(IUi* ui, const StartupSwitches* startup) {
    State().ui = ui;
    State().startup = startup;
}

} // namespace KVDebug

} // namespace app
