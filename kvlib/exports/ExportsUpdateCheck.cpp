// Exports: the background update check of the installation in the program's own folder.

#include "kvlib/include/KVLib.h"

#include "kvlib/bytes/CharConversion.h"
#include "kvlib/exports/ExportGuard.h"
#include "kvlib/exports/LibraryState.h"
#include "patcher/check/UpdateCheck.h"
#include "patcher/engine/BuildSettings.h"
#include "platform/ProgramFolder.h"

#include <string>

using namespace kvlib;
using Mirava::Patcher::UpdateCheck;

namespace {

// This is also the value of kTrue, so a UC_GetState result has to be compared as a number, not
// tested as a truth value.
constexpr int32_t kCheckFailed = -1;

void BeginCheck() {
    LibraryState& state = State();
    // A live check or a remembered result blocks a new start, which lets PollCheck call this on
    // every poll.
    if (state.updateCheck || state.updateCheckResult != 0)
        return;
    try {
        state.updateCheck = Mirava::Patcher::CreateUpdateCheck(
            "KVLink", Mirava::Patcher::BuildSettings::EffectiveUpdateHost() + "/KVUpdate/KVLnk3",
            Mirava::Patcher::BuildSettings::EffectiveUpdatePublicKey(), platform::ProgramFolder());
    } catch (...) {
        // A check that cannot be set up reports failure until UC_Reset.
        state.updateCheckResult = kCheckFailed;
    }
}

int32_t PollCheck() {
    LibraryState& state = State();
    if (state.updateCheckResult != 0)
        return state.updateCheckResult;
    BeginCheck();
    // A failed setup leaves updateCheck null, so this test has to come before the pointer is used
    // below.
    if (state.updateCheckResult != 0)
        return state.updateCheckResult;
    int32_t remember = 0;
    switch (state.updateCheck->PollState()) {
    case UpdateCheck::UpdateAvailable:
        // Not remembered, because the check object must stay alive for UC_GetChangeLog and
        // UC_DownloadUpdate.
        return 2;
    case UpdateCheck::UpToDate:
        remember = 1;
        break;
    case UpdateCheck::Downloaded:
        remember = 3;
        break;
    case UpdateCheck::CheckFailed:
        remember = kCheckFailed;
        break;
    default:
        // No outcome yet: the check is kept and the next poll asks it again.
        return 0;
    }
    // The outcome is final, so the number replaces the object: after Downloaded, later polls
    // return 3 until UC_Reset.
    state.updateCheckResult = remember;
    state.updateCheck.reset();
    return remember;
}

} // namespace

KVLIB_EXPORT void UC_Begin(void) {
    Guarded([] { BeginCheck(); });
}

KVLIB_EXPORT int32_t UC_GetState(void) {
    return Guarded(kCheckFailed, [] { return PollCheck(); });
}

KVLIB_EXPORT void UC_GetChangeLog(OleStr* out) {
    Guarded([&] {
        const auto& check = State().updateCheck;
        // A final state has already released the check and gives an empty string here, so the
        // change log must be read before that.
        platform::OleStringAssign(out, NarrowToWide(check ? check->GetChangeLog() : std::string()));
    });
}

KVLIB_EXPORT void UC_DownloadUpdate(void) {
    Guarded([] {
        if (State().updateCheck)
            State().updateCheck->DownloadUpdate();
    });
}

KVLIB_EXPORT void UC_Reset(void) {
    Guarded([] {
        // Both have to be cleared, since either one left set would keep BeginCheck from starting
        // again.
        State().updateCheckResult = 0;
        State().updateCheck.reset();
    });
}
