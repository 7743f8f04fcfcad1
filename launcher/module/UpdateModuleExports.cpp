// libKVLinkUpdate.so: the launcher's update run and its Qt windows behind the
// plain C functions of UpdateModuleAbi.h.

#include "launcher/LauncherNames.h"
#include "launcher/UpdateModuleAbi.h"
#include "launcher/UpdateRun.h"
#include "launcher/qt/QtLauncherUi.h"
#include "patcher/engine/BuildSettings.h"

#include <exception>
#include <iostream>

namespace {

// What the opaque session pointer stands for. Members are initialised in declaration order, so
// name must come before argv, which points into its buffer, and argv before ui, which reads it.
struct Session {
    explicit Session(const char* programName) : name(programName != nullptr ? programName : "KVLink") {}
    std::string name;
    char* argv[2] = {name.data(), nullptr};
    launcher::QtLauncherUi ui{1, argv};
};

} // namespace

extern "C" {

// Exceptions end here because the caller sees a plain C function; failure is reported as null. A
// session that was returned must be given back to KVLinkUpdateClose.
[[gnu::visibility("default")]] void* KVLinkUpdateOpen(const char* programName) {
    try {
        return new Session(programName);
    } catch (const std::exception& e) {
        std::cerr << e.what() << std::endl;
    } catch (...) {
    }
    return nullptr;
}

// The session must be a non-null result of KVLinkUpdateOpen. An exception of whatever type becomes
// the Failed outcome, and one from RunUpdate means startupArguments is not called.
[[gnu::visibility("default")]] int KVLinkUpdateRun(void* session, const char* folder,
                                                   void (*startupArguments)(void*, const char*),
                                                   void* context) {
    try {
        namespace BuildSettings = Mirava::Patcher::BuildSettings;
        platform::SteadyClock clock;
        platform::ThreadSleeper sleeper;
        launcher::UpdateRun run({
            .clock = clock,
            .sleeper = sleeper,
            .ui = static_cast<Session*>(session)->ui,
            .errors = std::cerr,
            .updateUrl = BuildSettings::EffectiveUpdateHost() + launcher::kUpdatePath,
            .publicKey = BuildSettings::EffectiveUpdatePublicKey(),
        });
        std::string arguments;
        launcher::UpdateOutcome outcome = run.RunUpdate(folder, arguments);
        // The text belongs to a local string, so the callback must copy what it wants to keep;
        // context is passed through untouched.
        startupArguments(context, arguments.c_str());
        return static_cast<int>(outcome);
    } catch (const std::exception& e) {
        std::cerr << e.what() << std::endl;
    } catch (...) {
    }
    return static_cast<int>(launcher::UpdateOutcome::Failed);
}

// When the dialog cannot be shown, the text goes to standard error so that the message is not
// lost.
[[gnu::visibility("default")]] void KVLinkUpdateShowError(void* session, const char* text) {
    try {
        static_cast<Session*>(session)->ui.ShowError(text);
    } catch (const std::exception& e) {
        std::cerr << text << "\n" << e.what() << std::endl;
    } catch (...) {
        std::cerr << text << std::endl;
    }
}

// The cast back to Session makes its destructor run, which also ends a QApplication made by the
// ui. Null does nothing.
[[gnu::visibility("default")]] void KVLinkUpdateClose(void* session) {
    delete static_cast<Session*>(session);
}

} // extern "C"
