// A character's history on a save file near the item cap (65,500 items,
// about 1.77 MB): the time to record 1,000 steps of mixed edits, with the
// memory the history then holds (its own count of bytes, and the growth of
// the resident set over the same steps); and one undo plus one redo with
// those 1,000 steps behind it, of a field and of an item. Windowless: only
// the session and its history are measured.

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include <malloc.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QUndoStack>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "CharacterCodec.h"
#include "CharacterDocument.h"
#include "CharacterFile.h"
#include "session/CharacterSession.h"
#include "session/ItemEditModel.h"

using namespace quillet;

namespace {

constexpr int Items = 65500;
constexpr int Steps = 1000;
constexpr double MiB = 1024.0 * 1024.0;

// Bytes the program holds from the allocator, whether or not freed pages
// have gone back to the system.
double heapInUseMiB()
{
    const struct mallinfo2 info = ::mallinfo2();
    return double(info.uordblks + info.hblkhd) / MiB;
}

const std::string& largeFile()
{
    static const std::string path = [] {
        CharacterDocument doc = bench::typicalDocument();
        for (int i = 200; i < Items; ++i) {
            ItemRecord record{};
            for (std::size_t b = 0; b < record.size(); ++b)
                record[b] = static_cast<std::uint8_t>(i * 7 + static_cast<int>(b));
            doc.appendItem(VarkanItem(record));
        }
        doc.SetItemCount(static_cast<std::uint16_t>(Items));
        const std::string p = (bench::benchFolder() / "large.vks").string();
        if (!CharacterFile().save(doc, p).ok())
            std::abort();
        return p;
    }();
    return path;
}

struct LargeHistory {
    ui::CharacterSession session;
    std::optional<ui::ItemEditModel> items;
    VarkanItem held;

    bool open()
    {
        if (session.load(largeFile()) != LoadResult::Loaded)
            return false;
        items.emplace(session, false);
        held.SetBaseType(333);
        held.SetRows(1);
        held.SetColumns(1);
        return true;
    }

    // Fields, items changed in place, and items pasted and removed.
    void step(int i)
    {
        switch (i % 4) {
        case 0:
            session.edit(QStringLiteral("Level"),
                         [i](CharacterDocument& d) { d.SetLevel(i % 98 + 1); });
            break;
        case 1:
            session.edit(QStringLiteral("Quantity"), [i](CharacterDocument& d) {
                d.Item(static_cast<std::size_t>(i * 61) % d.itemListCount()).SetQuantity(static_cast<std::uint32_t>(i));
            });
            break;
        case 2:
            items->selectCell(ItemContainer::Inventory, 9, 3);
            items->putAtSelection(held, QStringLiteral("Paste"));
            break;
        default:
            items->selectCell(ItemContainer::Inventory, 9, 3);
            items->takeOutItem(items->selectedItem(), QStringLiteral("Remove"));
        }
    }
};

void BM_ThousandStepsOfALargeFile(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto history = std::make_unique<LargeHistory>();
        if (!history->open()) {
            state.SkipWithError("open failed");
            return;
        }
        const double residentBefore = bench::residentMiB();
        const double heapBefore = heapInUseMiB();
        state.ResumeTiming();
        for (int i = 0; i < Steps; ++i)
            history->step(i);
        state.PauseTiming();
        state.counters["steps"] = history->session.history()->count();
        state.counters["historyMiB"] = double(history->session.historyBytes()) / MiB;
        state.counters["residentGrowthMiB"] = bench::residentMiB() - residentBefore;
        state.counters["heapGrowthMiB"] = heapInUseMiB() - heapBefore;
        ::malloc_trim(0);
        state.counters["trimmedResidentGrowthMiB"] = bench::residentMiB() - residentBefore;
        history.reset();
        state.ResumeTiming();
    }
}

void undoRedo(benchmark::State& state, bool itemStep)
{
    LargeHistory history;
    if (!history.open()) {
        state.SkipWithError("open failed");
        return;
    }
    for (int i = 0; i < Steps - 1; ++i)
        history.step(i);
    history.step(itemStep ? 1 : 0);
    const std::vector<std::uint8_t> after = CharacterCodec::encode(history.session.document());
    for (auto _ : state) {
        history.session.undo();
        history.session.redo();
    }
    if (CharacterCodec::encode(history.session.document()) != after)
        state.SkipWithError("undo and redo did not come back to the same bytes");
}

void BM_UndoRedoFieldOfALargeFile(benchmark::State& state)
{
    undoRedo(state, false);
}

void BM_UndoRedoItemOfALargeFile(benchmark::State& state)
{
    undoRedo(state, true);
}

BENCHMARK(BM_ThousandStepsOfALargeFile)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UndoRedoFieldOfALargeFile)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UndoRedoItemOfALargeFile)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(bench::benchFolder(), ec);
    return 0;
}
