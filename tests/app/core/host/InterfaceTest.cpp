#include "app/core/host/IProductEditor.h"
#include "app/core/host/KVInterface.h"
#include "testkit/link/LinkHarness.h"

#include <gtest/gtest.h>

using namespace app;
using namespace testkit;

namespace {

class RecordingEditor : public IProductEditor {
public:
    void ProcessPacket(const KVPacket& packet) override { packets.push_back(packet.Channel()); }
    void UpdateReadyState(bool ready) override { readyStates.push_back(ready); }
    std::vector<int32_t> packets;
    std::vector<bool> readyStates;
};

TEST(Interface, FeedsTheEditorPacketsAndReadyChanges) {
    LinkHarness h;
    KVInterface host(*h.link);
    h.api.attached = {NativeAdapter()};
    h.link->SetMaintainConnection(true);
    h.Tick();
    h.api.Receive(0x20, {1});
    h.Tick();                           // no editor yet: the packet is dropped, and nobody is told
    EXPECT_TRUE(host.ready() == false); // no editor class chosen

    RecordingEditor editor;
    host.SetEditor(&editor, "KVLink.KVLightControl");
    EXPECT_TRUE(host.InterfaceReady());
    EXPECT_EQ(editor.readyStates, std::vector<bool>{true}); // told at once: it changed
    h.api.Receive(0x21);
    h.api.Receive(0); // identification: not for the editor
    h.api.Receive(0x22);
    h.Tick();
    EXPECT_EQ(editor.packets, (std::vector<int32_t>{0x21, 0x22}));

    // The product turns out to be a relay switch: this editor no longer suits it.
    h.api.Receive(0, Identification(2, 1));
    h.Tick();
    EXPECT_FALSE(host.InterfaceReady());
    EXPECT_EQ(editor.readyStates, (std::vector<bool>{true, false}));
    host.RefreshReadyState(); // no change: nothing told
    EXPECT_EQ(editor.readyStates.size(), 2u);
}

TEST(Interface, TellsTheEditorWhenTheLinkLosesTheProduct) {
    LinkHarness h;
    KVInterface host(*h.link);
    RecordingEditor editor;
    host.SetEditor(&editor, "KVLink.KVLightControl");
    EXPECT_TRUE(editor.readyStates.empty()); // never told false while it stays false
    h.ConnectIdentified();
    h.api.Unplug();
    h.Tick();
    EXPECT_EQ(editor.readyStates, (std::vector<bool>{true, false}));
}

// Asserts on the packets of one channel and on the first ready state it is told.
class AssertingEditor : public RecordingEditor {
public:
    void ProcessPacket(const KVPacket& packet) override {
        RecordingEditor::ProcessPacket(packet);
        KVDebug::Assert(packet.Channel() != 0x21, "bad packet");
    }
    void UpdateReadyState(bool ready) override {
        RecordingEditor::UpdateReadyState(ready);
        KVDebug::Assert(readyStates.size() > 1, "bad state");
    }
};

TEST(Interface, AnEditorsAssertionStaysOutOfTheLinksUpdate) {
    LinkHarness h;
    KVInterface host(*h.link);
    AssertingEditor editor;
    host.SetEditor(&editor, "KVLink.KVLightControl");
    h.ConnectIdentified(); // the editor asserts when told it is ready
    EXPECT_EQ(editor.readyStates, std::vector<bool>{true});
    EXPECT_TRUE(host.ready());

    h.api.Receive(0x21);
    h.api.Receive(0x22); // same update, after the abandoned packet
    h.Tick();
    h.api.Receive(0x23);
    h.Tick();
    EXPECT_EQ(editor.packets, (std::vector<int32_t>{0x21, 0x22, 0x23}));
    EXPECT_EQ(h.ui.boxes.size(), 2u);
    EXPECT_TRUE(h.link->IsConnected());
    // The abandoned ready state counts as told: nothing repeats it.
    h.Ticks(3);
    EXPECT_EQ(editor.readyStates, std::vector<bool>{true});
}

} // namespace
