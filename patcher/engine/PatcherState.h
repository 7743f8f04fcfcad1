#pragma once
// The stages of one update run, in the order a successful run passes them.

#include <cstdint>

namespace Mirava::Patcher {

enum PatcherState : int32_t {
    StateIdle = 0,
    StateGettingVersion = 1,
    StateGettingPatchData = 2,
    StateGettingChangeLog = 3,
    StateCheckingFiles = 4,
    StateDownloading = 5,
    StateInstalling = 6,
    StateCheckingInstallation = 7,
    StateCleaningUp = 8,
    StateUpdatingVersion = 9,
    StateFinished = 10,
    StateFailed = 11,
};

inline bool IsFinalState(PatcherState state) {
    return state == StateFinished || state == StateFailed;
}

} // namespace Mirava::Patcher
