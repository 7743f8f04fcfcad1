// Frame encode and decode throughput in body bytes per second.
#include "kvlib/link/FrameDecoder.h"
#include "kvlib/link/LinkFrame.h"

#include <benchmark/benchmark.h>

namespace {

// Builds a body of patterned bytes, then times encoding it into a frame and feeding such a frame
// to a decoder byte by byte. Byte i is i * 37 modulo 256, so byte 7 is 259 - 256 = 3.
kvlib::ByteBuffer Body(uint32_t n) {
    kvlib::ByteBuffer b;
    for (uint32_t i = 0; i < n; ++i)
        b.AppendByte(static_cast<uint8_t>(i * 37)); // mixes in bytes that need stuffing
    return b;
}

void BM_EncodeFrame(benchmark::State& state) {
    kvlib::ByteBuffer body = Body(static_cast<uint32_t>(state.range(0)));
    kvlib::ByteBuffer frame;
    for (auto _ : state) {
        kvlib::EncodeFrame(body, frame);
        benchmark::DoNotOptimize(frame.Data());
    }
    // Counts body bytes, not frame bytes, as the decode benchmark does, so the two rates compare
    // directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * body.Size());
}

void BM_DecodeFrame(benchmark::State& state) {
    kvlib::ByteBuffer body = Body(static_cast<uint32_t>(state.range(0)));
    kvlib::ByteBuffer frame;
    // Encoded once before the loop, so only decoding is timed.
    kvlib::EncodeFrame(body, frame);
    kvlib::FrameDecoder decoder;
    for (auto _ : state) {
        for (uint32_t i = 0; i < frame.Size(); ++i)
            decoder.Feed(frame[i]);
        if (!decoder.IsComplete())
            state.SkipWithError("frame did not decode");
        // One decoder serves all iterations and must start each frame afresh.
        decoder.Reset();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * body.Size());
}

} // namespace

BENCHMARK(BM_EncodeFrame)->Arg(8)->Arg(64)->Arg(4096);
BENCHMARK(BM_DecodeFrame)->Arg(8)->Arg(64)->Arg(4096);
BENCHMARK_MAIN();
