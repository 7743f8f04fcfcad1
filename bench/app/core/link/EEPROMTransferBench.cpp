// EEPROM transfers of 4 KiB through the real library against the simulated
// product paced at the 19200-baud 8N2 wire rate, as the editors run them
// (writes of 60 data bytes per request, each call verified by a read-back;
// reads of up to 255 bytes per request). ratio_to_wire_time compares the
// time taken with the wire time of every frame byte that crossed the line
// in both directions (1.0: the line never idles); ratio_to_data_wire_time
// with that of the 4096 data bytes alone.

#include "app/core/base/debug/KVDebug.h"
#include "app/core/binding/KVLibBinding.h"
#include "app/core/link/EditorClasses.h"
#include "app/core/link/GenericEEPROMProgrammer.h"
#include "app/core/link/KVCommLink.h"
#include "app/core/link/KVProductList.h"
#include "app/core/startup/Startup.h"
#include "bench/LibraryFolder.h"
#include "platform/Clock.h"
#include "testkit/sim/SimulatedAdapter.h"
#include "testkit/sim/transports/WirePacer.h"
#include "testkit/ui/RecordingUi.h"

#include <benchmark/benchmark.h>

#include <QObject>

#include <algorithm>
#include <chrono>
#include <memory>
#include <stdexcept>

using namespace app;

namespace {

// Neither call size divides 4096, so both loops end on a short piece: 17 writes of 240 bytes cover
// 4080 and an 18th takes 16, while 16 reads of 255 also cover 4080 and a 17th takes 16.
constexpr int32_t kTotal = 4096;
constexpr int32_t kWriteCall = 240; // verified writes take at most 255 bytes
constexpr int32_t kReadCall = 255;

// Member order matters: programmer holds references to link and ui, and link to api, startup,
// clock and sleeper, so each is declared after what it uses and destroyed before it.
struct Rig {
    Rig() : adapter(Options()), api(nullptr, bench::LibraryFolder()) {
        adapter.Export();
        KVDebug::Attach(&ui, &startup);
        link = std::make_unique<KVCommLink>(api, KVProducts::ProductList(), startup, clock, sleeper);
        programmer = std::make_unique<GenericEEPROMProgrammer>(*link, ui);
        programmer->SetUCBufferSize(64);
        QObject::connect(link.get(), &KVCommLink::PacketReceived, programmer.get(),
                         &GenericEEPROMProgrammer::ProcessPacket);
        // Received packets arrive already decoded, so each one is encoded again to learn its
        // length on the wire, escaping included.
        QObject::connect(link.get(), &KVCommLink::PacketReceived, [this](const KVPacket& p) {
            const ByteArray payload = p.buffer().GetDataArray();
            testkit::SimPacket frame{static_cast<uint8_t>(p.Channel()), payload.Content()};
            replyBytes += testkit::SimulatedProduct::EncodeFrame(frame).size();
        });
        link->Update();
        if (!programmer->Connect(EditorClasses::kEEPROMEditorControl, "microcontroller", true)) {
            throw std::runtime_error("the simulated product does not connect");
        }
    }
    // The programmer disconnects while the device is still open, and KVDebug lets go of ui and
    // startup before these members are destroyed.
    ~Rig() {
        programmer->Disconnect(false);
        api.CloseDevice();
        KVDebug::Attach(nullptr, nullptr);
    }
    static testkit::SimOptions Options() {
        testkit::SimOptions o;
        o.paced = true;
        o.eeprom = Pattern();
        return o;
    }
    // Data whose frames need some escaping, as real settings do.
    static std::vector<uint8_t> Pattern() {
        std::vector<uint8_t> bytes(kTotal);
        for (int32_t i = 0; i < kTotal; ++i) {
            // The cast keeps the product modulo 256, so i = 20 gives 260 and stores 4. As 13 is
            // odd, every 256 consecutive bytes hold each value once, including those that need
            // escaping.
            bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 13);
        }
        return bytes;
    }
    // Call this after the constructor and just before timing, so that the connection's traffic is
    // left out. Both directions must be reset together because WireBytes adds them.
    void StartCounting() {
        adapter.Product().ClearRecords();
        replyBytes = 0;
    }
    size_t WireBytes() { return adapter.Product().RawReceived().size() + replyBytes; }

    testkit::SimulatedAdapter adapter;
    KVLibBinding api;
    platform::SteadyClock clock;
    platform::ThreadSleeper sleeper;
    testkit::RecordingUi ui;
    Startup startup;
    std::unique_ptr<KVCommLink> link;
    std::unique_ptr<GenericEEPROMProgrammer> programmer;
    size_t replyBytes = 0;
};

// The byte counts and elapsed time cover the whole run, so both are divided by the iterations. The
// data-only ratio divides by the time of 4096 bytes, about 2.35 s at 11 bits a byte.
void Report(benchmark::State& state, Rig& rig, std::chrono::steady_clock::duration elapsed) {
    const double iterations = static_cast<double>(state.iterations());
    const double seconds = std::chrono::duration<double>(elapsed).count() / iterations;
    const double wire = testkit::WireSeconds(rig.WireBytes()) / iterations;
    state.counters["seconds"] = seconds;
    state.counters["wire_seconds"] = wire;
    state.counters["ratio_to_wire_time"] = seconds / wire;
    state.counters["ratio_to_data_wire_time"] = seconds / testkit::WireSeconds(kTotal);
}

void BM_EEPROMWrite4K(benchmark::State& state) {
    Rig rig;
    KVBuffer data;
    for (uint8_t byte : Rig::Pattern()) {
        data.Append(static_cast<uint8_t>(byte + 1)); // every byte changes
    }
    rig.StartCounting();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (int32_t at = 0; at < kTotal; at += kWriteCall) {
            KVBuffer piece;
            // The bounds are 1-based and inclusive while the EEPROM address is 0-based: at = 240
            // copies bytes 241 to 480 to address 240.
            piece.AppendBuffer(data, at + 1, std::min(at + kWriteCall, kTotal));
            if (!rig.programmer->WriteEEPROM(at, piece)) {
                state.SkipWithError("write failed");
                return;
            }
        }
    }
    Report(state, rig, std::chrono::steady_clock::now() - start);
}
// One iteration only, since a second would write the values already stored. Real time is used
// because a paced transfer mostly waits.
BENCHMARK(BM_EEPROMWrite4K)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_EEPROMRead4K(benchmark::State& state) {
    Rig rig;
    rig.StartCounting();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (int32_t at = 0; at < kTotal; at += kReadCall) {
            KVBuffer piece;
            // The last argument pair is a start and a length, not an end: at = 4080 asks for
            // min(255, 16) = 16 bytes.
            if (!rig.programmer->ReadEEPROM(at, std::min(kReadCall, kTotal - at), piece)) {
                state.SkipWithError("read failed");
                return;
            }
        }
    }
    Report(state, rig, std::chrono::steady_clock::now() - start);
}
BENCHMARK(BM_EEPROMRead4K)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

// Each benchmark builds its own Rig, so the read starts from the original pattern whatever the
// write stored.
BENCHMARK_MAIN();
