// The packet link over a pseudo-terminal with the simulated product:
// request/reply round trips (unpaced, and paced at the 19200-baud 8N2 wire
// rate against the wire time of the same bytes), the CPU a receive loop at
// the 50 ms tick uses on an idle line, and the reset pulse's timing.
// The paced round trip is the goal's figure: each trip (the request queued
// and sent, the product's paced reply received and decoded) timed on its
// own against the wire time of the bytes both ways, the median reported as
// "x wire time". Goal: <= 1.12x.

#include "kvlib/link/LinkState.h"
#include "testkit/sim/SimulatedAdapter.h"
#include "testkit/sim/transports/WirePacer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace kvlib;

namespace {

struct Rig {
    explicit Rig(bool paced) : adapter(Options(paced)) {
        adapter.Export();
        port = OpenPort({PortKind::Native, adapter.Nodes().hidPath, adapter.Nodes().portName, 0});
        if (port.Kind() != PortKind::Native)
            throw std::runtime_error("the simulated adapter does not open");
        link = LinkState(port);
    }
    ~Rig() {
        link = LinkState();
        ClosePort(port);
    }
    static testkit::SimOptions Options(bool paced) {
        testkit::SimOptions o;
        o.paced = paced;
        return o;
    }
    testkit::SimulatedAdapter adapter;
    PortHandle port;
    LinkState link;
};

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// One EEPROM read of 8 bytes: request 7E D0 10 00 08 BD 7E, reply on 0x50.
void BM_RoundTrip(benchmark::State& state) {
    const bool paced = state.range(0) != 0;
    Rig rig(paced);
    const uint8_t request[] = {0x10, 0x00, 0x08};
    size_t wireBytes = 0;
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        rig.link.QueuePacket(0xD0, request, sizeof request);
        uint32_t queued = rig.link.QueuedBytes();
        Packet reply;
        while (!rig.link.ReceiveFrame(reply)) {
        }
        testkit::SimPacket sim{reply.channel,
                               {reply.payload.Data(), reply.payload.Data() + reply.payload.Size()}};
        wireBytes += queued + testkit::SimulatedProduct::EncodeFrame(sim).size();
    }
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double wireSeconds = testkit::WireSeconds(wireBytes);
    double iterations = static_cast<double>(state.iterations());
    state.counters["round_trips_per_s"] = iterations / elapsed;
    state.counters["wire_limit_per_s"] = iterations / wireSeconds;
    // Measured rate over the line's limit for the same bytes (1.0: the wire is never idle).
    state.counters["ratio_to_wire_limit"] = wireSeconds / elapsed;
}
BENCHMARK(BM_RoundTrip)->Arg(0)->Name("RoundTrip/unpaced")->UseRealTime();

// The paced round trips, one at a time against their own wire time.
void PrintPacedRoundTrip(int trips) {
    Rig rig(true);
    const uint8_t request[] = {0x10, 0x00, 0x08};
    std::vector<double> ratios;
    double elapsedTotal = 0, wireTotal = 0;
    for (int i = 0; i < trips + 1; ++i) {
        auto start = std::chrono::steady_clock::now();
        rig.link.QueuePacket(0xD0, request, sizeof request);
        uint32_t queued = rig.link.QueuedBytes();
        Packet reply;
        while (!rig.link.ReceiveFrame(reply)) {
        }
        double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        testkit::SimPacket sim{reply.channel,
                               {reply.payload.Data(), reply.payload.Data() + reply.payload.Size()}};
        size_t bytes = queued + testkit::SimulatedProduct::EncodeFrame(sim).size();
        double wire = testkit::WireSeconds(bytes);
        if (i == 0)
            continue; // warm-up
        ratios.push_back(elapsed / wire);
        elapsedTotal += elapsed;
        wireTotal += wire;
    }
    std::sort(ratios.begin(), ratios.end());
    const double median = ratios[ratios.size() / 2];
    std::printf("Link round trip paced at 19200 baud 8N2 (an 8-byte EEPROM read: request out, reply in), "
                "median of %d trips\n",
                trips);
    std::printf("  %-52s %9.2f ms\n", "round trip", 1000 * elapsedTotal / trips);
    std::printf("  %-52s %9.2f ms\n", "wire time of the bytes both ways", 1000 * wireTotal / trips);
    std::printf("  %-52s %9.2fx wire time  (goal <= 1.12x) %s\n", "round trip / wire time", median,
                median <= 1.12 ? "met" : "MISSED");
}

// Twenty ticks of a receive step every 50 ms on an idle line: the share of
// one core the calling thread used.
void BM_IdleReceiveLoop(benchmark::State& state) {
    Rig rig(false);
    for (auto _ : state) {
        double cpu0 = ThreadCpuSeconds();
        auto wall0 = std::chrono::steady_clock::now();
        for (int tick = 0; tick < 20; ++tick) {
            Packet packet;
            rig.link.ReceiveFrame(packet);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
        state.counters["cpu_percent"] = 100.0 * (ThreadCpuSeconds() - cpu0) / wall;
    }
}
BENCHMARK(BM_IdleReceiveLoop)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// The reset pulse in real time, as the product sees the reset-line reports.
void BM_ResetPulse(benchmark::State& state) {
    Rig rig(false);
    for (auto _ : state) {
        rig.adapter.Product().ClearRecords();
        auto start = std::chrono::steady_clock::now();
        rig.link.ResetDevice();
        auto end = std::chrono::steady_clock::now();
        rig.adapter.Product().WaitUntil([](const auto& p) { return p.ResetReports().size() >= 2; });
        auto times = rig.adapter.Product().ResetReportTimes();
        if (times.size() >= 2)
            state.counters["low_ms"] = std::chrono::duration<double, std::milli>(times[1] - times[0]).count();
        state.counters["pulse_ms"] = std::chrono::duration<double, std::milli>(end - start).count();
    }
}
BENCHMARK(BM_ResetPulse)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintPacedRoundTrip(61);
    return 0;
}
