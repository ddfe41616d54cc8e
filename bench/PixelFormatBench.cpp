// ConvertTo8Bit against ConvertTo24Bit on the same 4096 x 4096 picture of 256 colours,
// scattered at random so that neither conversion gains from runs of one colour.
// ConvertTo8Bit is expected to take at most 3 times as long as ConvertTo24Bit.
#include "model/images/PCXImage.h"
#include "platform/Streams.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

using varnholt::THMM3PCXImage;
using varnholt::TMemoryStream;

constexpr int32_t kSide = 4096;

// The PCX file image of the 24-bit picture, made once.
TMemoryStream& Picture24() {
    static TMemoryStream Stream = [] {
        std::mt19937 Random(20240601);
        uint8_t Colors[256][3];
        for (int i = 0; i < 256; ++i) { // 256 distinct colours: the number sits in the red byte
            Colors[i][0] = static_cast<uint8_t>(i);
            Colors[i][1] = static_cast<uint8_t>(Random());
            Colors[i][2] = static_cast<uint8_t>(Random());
        }
        const int64_t N = int64_t{kSide} * kSide;
        TMemoryStream S;
        S.WriteInt32(static_cast<int32_t>(3 * N));
        S.WriteInt32(kSide);
        S.WriteInt32(kSide);
        std::vector<uint8_t> Pixels(static_cast<size_t>(3 * N));
        for (int64_t p = 0; p < N; ++p) {
            const uint8_t* C = Colors[Random() & 255];
            std::copy(C, C + 3, Pixels.begin() + 3 * p);
        }
        S.WriteBuffer(Pixels.data(), static_cast<int64_t>(Pixels.size()));
        return S;
    }();
    return Stream;
}

void Load(THMM3PCXImage& Image, bool As8Bit) {
    TMemoryStream& Source = Picture24();
    TMemoryStream Copy;
    Copy.WriteBuffer(Source.Memory(), Source.Size());
    Copy.SetPosition(0);
    Image.LoadFromStream(Copy);
    if (As8Bit)
        Image.ConvertTo8Bit();
}

void BM_ConvertTo8Bit(benchmark::State& State) {
    THMM3PCXImage Image;
    for (auto _ : State) {
        State.PauseTiming();
        Load(Image, false);
        State.ResumeTiming();
        benchmark::DoNotOptimize(Image.ConvertTo8Bit());
    }
    State.SetItemsProcessed(State.iterations() * int64_t{kSide} * kSide);
}

void BM_ConvertTo24Bit(benchmark::State& State) {
    THMM3PCXImage Image;
    for (auto _ : State) {
        State.PauseTiming();
        Load(Image, true);
        State.ResumeTiming();
        benchmark::DoNotOptimize(Image.ConvertTo24Bit());
    }
    State.SetItemsProcessed(State.iterations() * int64_t{kSide} * kSide);
}

BENCHMARK(BM_ConvertTo8Bit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertTo24Bit)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
