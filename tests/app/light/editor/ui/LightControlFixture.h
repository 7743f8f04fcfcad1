#pragma once
// The light editor offscreen in an active window, over the link fake in
// virtual time, with the recording user interface and helpers that select
// and fill tracks as a user would.

#include "app/core/documents/History.h"
#include "app/light/LightProgram.h"
#include "app/light/editor/ui/KVLightControl.h"
#include "app/light/simulator/ui/KVLightSimulatorControl.h"
#include "app/light/ui/KVLightScrollableTracks.h"
#include "app/light/ui/KVLightTrack.h"
#include "testkit/link/LinkHarness.h"
#include "testkit/qt/QtTestApp.h"
#include "testkit/random/ScriptedRandom.h"

#include <QLineEdit>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

namespace lighteditortest {

// Types text into box (replacing what is there) and leaves it with Tab, as a user does.
inline void TypeAndLeave(QLineEdit* box, const QString& text) {
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Tab);
}

class LightControlTest : public testing::Test {
    struct Application {
        Application() { testkit::EnsureQApplication(); }
    } application_;

protected:
    LightControlTest() {
        editor = new app::KVLightControl(*h.link, h.ui, random, h.clock, true, &window);
        editor->SetDebugger(&h.debugger);
        window.resize(1000, 640);
        editor->resize(1000, 640);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    app::LightProgram& Program() { return editor->Model(); }
    app::History& History() { return *editor->HistoryObject(); }
    app::KVLightTrack* Track(int32_t t) { return editor->Tracks()->track(t); }
    // Selects track t and, when index is not 0, its segment index.
    void Select(int32_t t, int32_t index = 0) {
        editor->Tracks()->SetSelectedIndex(t);
        if (index != 0)
            Track(t)->SetSelectedIndex(index);
    }
    // n segments on track t, numbered by their brightness 10, 20, ... (binary tracks aside).
    void Fill(int32_t t, int32_t n) {
        for (int32_t i = 1; i <= n; ++i)
            Program().Track(t).AddTrack(0.1 * i, 10 * i);
    }
    // The brightnesses of track t's segments, in order.
    std::vector<int32_t> Levels(int32_t t) {
        std::vector<int32_t> out;
        for (int32_t i = 1; i <= Program().Track(t).GetTrackCount(); ++i)
            out.push_back(Program().Track(t).GetTrack(i).brightness());
        return out;
    }
    void ShowTab(int32_t tab) { editor->SelectTab(tab); }

    testkit::LinkHarness h;
    testkit::ScriptedRandom random;
    QWidget window;
    app::KVLightControl* editor;
};

} // namespace lighteditortest
