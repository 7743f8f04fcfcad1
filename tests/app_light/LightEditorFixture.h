#pragma once
// A light program with its document history as the editor sites them, the
// real libKVLib.so behind the history's files, and a text picture of the
// whole program for comparing states.

#include "testkit/random/ScriptedRandom.h"
#include "testkit/ui/RecordingUi.h"

#include "app/core/binding/KVLibBinding.h"
#include "app/core/documents/History.h"
#include "app/light/LightProgram.h"

#include <string>

namespace lighttest {

std::string OutDir();

struct LightEditor {
    LightEditor();

    testkit::ScriptedRandom random;
    testkit::RecordingUi ui;
    kvapp::KVLibBinding link{nullptr, OutDir()};
    kvapp::LightProgram program{random};
    kvapp::History history{ui, link, &program};
};

// Every segment of every track and every setting, one line per track and channel.
std::string Snapshot(const kvapp::LightProgram& program);

} // namespace lighttest
