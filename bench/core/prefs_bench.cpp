// What opening the preference store costs the first frame (the last good copy is written on a
// worker and is measured apart), and what a batch of a reward and its mark costs to commit.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/Log.h"
#include "engine/Preferences.h"

namespace {

namespace fs = std::filesystem;

// A store of a played game: a few hundred keys, records of a few hundred bytes.
std::string MakeStore() {
    std::string pattern = (fs::temp_directory_path() / "tw-prefs-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return {};
    const std::string path = pattern + "/preferences.sqlite";
    engine::Preferences p(path);
    for (int i = 0; i < 300; ++i) p.StoreText("record" + std::to_string(i), std::string(300, 'r'));
    return path;
}

void OpenUntilUsable(benchmark::State& state) {
    engine::Log::SetConsoleLevel(engine::LogLevel::Exception);
    const std::string path = MakeStore();
    for (auto _ : state) {
        auto p = std::make_unique<engine::Preferences>(path);
        benchmark::DoNotOptimize(p->IntValue("record1"));
        state.PauseTiming();  // the copy and the close are not the first frame's
        p->WaitForLastGoodCopy();
        p.reset();
        state.ResumeTiming();
    }
    fs::remove_all(fs::path(path).parent_path());
}
BENCHMARK(OpenUntilUsable)->Unit(benchmark::kMillisecond);

void LastGoodCopy(benchmark::State& state) {
    engine::Log::SetConsoleLevel(engine::LogLevel::Exception);
    const std::string path = MakeStore();
    for (auto _ : state) {
        state.PauseTiming();
        auto p = std::make_unique<engine::Preferences>(path);
        state.ResumeTiming();
        p->WaitForLastGoodCopy();
        state.PauseTiming();
        p.reset();
        state.ResumeTiming();
    }
    fs::remove_all(fs::path(path).parent_path());
}
BENCHMARK(LastGoodCopy)->Unit(benchmark::kMillisecond);

void RewardBatch(benchmark::State& state) {
    engine::Log::SetConsoleLevel(engine::LogLevel::Exception);
    const std::string path = MakeStore();
    engine::Preferences p(path);
    int n = 0;
    for (auto _ : state) {
        engine::Preferences::Batch batch(&p);
        p.StoreInt("mark", ++n);
        p.StoreText("wallet_inventory", "[\"coin\", " + std::to_string(n) + "]");
    }
    fs::remove_all(fs::path(path).parent_path());
}
BENCHMARK(RewardBatch)->Unit(benchmark::kMillisecond);

}  // namespace
