// How long the game takes to read its built-in level data at start-up.
#include <benchmark/benchmark.h>
#include <engine/Log.h>
#include <engine/Paths.h>
#include <engine/Preferences.h>
#include <engine/Resources.h>

#include <cstdio>
#include <filesystem>

#include "FrameCost.h"
#include "data/DataBuilder.h"
#include "data/DataContainer.h"

namespace {

double& DecodeMs() {
    static double ms = 0;
    return ms;
}

std::vector<std::uint8_t> BuiltInFile() {
    engine::Paths::SetResourceDir(TW_DEFAULT_RESOURCE_DIR);
    auto bytes = engine::Resources::LoadBytes("Data.Root.B.bin");
    return bytes ? *bytes : std::vector<std::uint8_t>();
}

// The decoder alone over the bytes of the whole file.
void BM_DecodeBuiltInFile(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes = BuiltInFile();
    if (bytes.empty()) {
        state.SkipWithError("Data.Root.B.bin is not built");
        return;
    }
    std::size_t levels = 0;
    std::vector<double> times;
    for (auto _ : state) {
        const auto t0 = benchcost::Clock::now();
        auto root = Data::DataBuilder::Deserialize<Data::Root>(std::span<const std::uint8_t>(bytes));
        times.push_back(benchcost::Ms(t0, benchcost::Clock::now()));
        levels = root && root->pack ? root->pack->levels.size() : 0;
        benchmark::DoNotOptimize(root);
    }
    DecodeMs() = benchcost::Median(std::move(times));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    state.counters["levels"] = static_cast<double>(levels);
}
BENCHMARK(BM_DecodeBuiltInFile)->Unit(benchmark::kMillisecond);

// What a launch does: find the resource, read it, decode it, register every record holder.
void BM_ReloadFromResource(benchmark::State& state) {
    if (BuiltInFile().empty()) {
        state.SkipWithError("Data.Root.B.bin is not built");
        return;
    }
    engine::Log::SetConsoleLevel(engine::LogLevel::Warning);
    const auto dir = std::filesystem::temp_directory_path() / "tw-data-bench";
    std::filesystem::create_directories(dir);
    engine::Paths::SetDataDir(dir.string());
    engine::Preferences prefs((dir / "prefs.sqlite").string());
    engine::Preferences::SetCurrent(&prefs);
    Root::SetPostfix("B");
    for (auto _ : state) {
        Root::Reload();
        benchmark::DoNotOptimize(Root::Data());
    }
    Root::ResetForTests();
    engine::Preferences::SetCurrent(nullptr);
}
BENCHMARK(BM_ReloadFromResource)->Unit(benchmark::kMillisecond);

}  // namespace

// After the benchmarks, the decode in the agreed form: its median against one screen copy.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (DecodeMs() > 0) {
        const double copy = benchcost::ScreenCopyMs();
        std::printf("data decode: %.2f ms = %.1f screen copies\n", DecodeMs(),
                    copy > 0 ? DecodeMs() / copy : 0.0);
    }
    return 0;
}
