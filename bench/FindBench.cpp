// Finding items over a folder of 1,000 save files with 50 items each: the
// first search with an empty cache, a repeated search from the cache, and
// the results filtered again for a query one character longer, as when the
// player types. The files are written once; the system's page cache holds
// them by the time the first search is measured, so that figure leaves out
// the disk itself.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "ItemSearch.h"
#include "MuleFolder.h"

using namespace quillet;

namespace {

constexpr int Files = 1000;
constexpr int ItemsPerFile = 50;

std::string saveFolder()
{
    return bench::muleFolder(Files, ItemsPerFile);
}

ItemQuery textQuery(const char* text)
{
    ItemQuery query;
    query.text = text;
    return query;
}

void check(benchmark::State& state, const ItemSearchResult& result)
{
    if (result.files.size() != Files || !result.unreadable.empty())
        state.SkipWithError("not every file was searched");
}

void BM_FirstSearch(benchmark::State& state)
{
    const std::string folder = saveFolder();
    std::size_t hits = 0;
    for (auto _ : state) {
        ItemSearchCache cache;
        const ItemSearchResult result = searchItems({folder}, textQuery("ring"), cache);
        check(state, result);
        if (result.filesRead != Files)
            state.SkipWithError("a file came from nowhere");
        hits = result.hits.size();
    }
    state.counters["hits"] = static_cast<double>(hits);
}

void BM_CachedSearch(benchmark::State& state)
{
    const std::string folder = saveFolder();
    ItemSearchCache cache;
    searchItems({folder}, textQuery("ring"), cache);
    std::size_t hits = 0;
    for (auto _ : state) {
        const ItemSearchResult result = searchItems({folder}, textQuery("ring"), cache);
        check(state, result);
        if (result.filesRead != 0)
            state.SkipWithError("a file was read again");
        hits = result.hits.size();
    }
    state.counters["hits"] = static_cast<double>(hits);
}

// The query after one more typed character: "a" to "ax" finds many items,
// "rin" to "ring" few; both go over all 50,000.
void BM_Refilter(benchmark::State& state, const char* text)
{
    ItemSearchCache cache;
    const ItemSearchResult searched = searchItems({saveFolder()}, ItemQuery{}, cache);
    check(state, searched);
    if (searched.hits.size() != static_cast<std::size_t>(Files) * ItemsPerFile)
        state.SkipWithError("not every item was listed");
    std::size_t hits = 0;
    for (auto _ : state) {
        const std::vector<SearchHit> found = filterItems(searched.files, textQuery(text));
        hits = found.size();
        benchmark::DoNotOptimize(found.data());
    }
    state.counters["hits"] = static_cast<double>(hits);
}

BENCHMARK(BM_FirstSearch)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CachedSearch)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Refilter, ax, "ax")
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Refilter, ring, "ring")
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (std::FILE* load = std::fopen("/proc/loadavg", "r")) {
        char line[128] = {};
        if (std::fgets(line, sizeof line, load) != nullptr)
            std::printf("Load average: %s", line);
        std::fclose(load);
    }
    std::printf("Goals: first search <= 1000 ms, cached search <= 50 ms, refilter <= 16 ms.\n");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(bench::benchFolder(), ec);
    return 0;
}
