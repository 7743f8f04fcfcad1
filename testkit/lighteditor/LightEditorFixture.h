#pragma once
// A light document with no widget, the real libKVLib.so behind its history's
// files and its simulator's pictures, and a text picture of the whole program
// for comparing states.

#include "testkit/clock/ManualClock.h"
#include "testkit/random/ScriptedRandom.h"
#include "testkit/ui/RecordingUi.h"

#include "app/core/binding/KVLibBinding.h"
#include "app/core/documents/History.h"
#include "app/light/LightProgram.h"
#include "app/light/document/LightDocument.h"

#include <string>

namespace testkit {

std::string OutDir();

struct LightEditor {
    // A new document's canvas colour.
    static constexpr uint32_t kBackColor = 0xC0C0C0;

    testkit::ScriptedRandom random;
    testkit::RecordingUi ui;
    testkit::ManualClock clock{1000};
    app::KVLibBinding link{nullptr, OutDir()};
    app::LightDocument document{ui, link, random, clock, kBackColor};
    app::LightProgram& program = document.Program();
    app::History& history = document.history();
};

// Every segment of every track and every setting, one line per track and channel.
std::string Snapshot(const app::LightProgram& program);

} // namespace testkit
