// Check Character's list while the character changes: an edit of one item
// and the list brought up to date and painted, on characters of 50, 200,
// 1,000 and 65,535 items (the most a file can count) that give about one and
// a half findings each; opening the list on the largest, with the memory the
// open list holds; and the check alone, without a window.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <malloc.h>

#include <QApplication>

#include <benchmark/benchmark.h>

#include "CharacterCheck.h"
#include "CharacterDocument.h"
#include "CharacterFile.h"
#include "session/CharacterSession.h"
#include "character/CheckCharacterDialog.h"
#include "BenchSupport.h"
#include "OffscreenStart.h"

using namespace quillet;

namespace {

using bench::benchFolder;

constexpr unsigned Emerald = 333; // 1 x 1

// Items stacked in the stash (all but the first 24 overlap another), every
// other one worn past its maximum durability, every tenth outside the grid.
std::string characterFile(int items)
{
    const std::string path = (benchFolder() / ("check" + std::to_string(items) + ".vks")).string();
    if (std::filesystem::exists(path))
        return path;
    CharacterDocument doc;
    doc.SetLevel(1);
    doc.SetSelectScreenLevel(1);
    for (int i = 0; i < items; ++i) {
        VarkanItem item;
        item.SetBaseType(Emerald);
        item.SetPosition(ItemContainer::Stash, i % 4, i % 10 == 9 ? 12 : (i / 4) % 6);
        item.SetMaxDurability(10);
        item.SetCurrentDurability(i % 2 == 0 ? 10 : 11);
        doc.appendItem(item);
    }
    doc.SetItemCount(static_cast<std::uint16_t>(items));
    if (!CharacterFile().save(doc, path).ok())
        std::abort();
    return path;
}

void settle()
{
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

// One edit per iteration, alternately adding and taking away a finding in
// the middle of the list, then whatever the event loop does before the
// next input: the list refreshed and painted.
void BM_CheckListEdit(benchmark::State& state)
{
    const int items = static_cast<int>(state.range(0));
    ui::CharacterSession session;
    if (session.load(characterFile(items)) != LoadResult::Loaded) {
        state.SkipWithError("open failed");
        return;
    }
    auto* dialog = new ui::CheckCharacterDialog(&session, QStringLiteral("Check Character"));
    dialog->show();
    settle();
    const std::size_t middle = static_cast<std::size_t>(items / 2);
    std::uint8_t durability = session.document().Item(middle).GetCurrentDurability();
    for (auto _ : state) {
        durability = durability == 10 ? 11 : 10;
        session.edit(QStringLiteral("Durability"),
                     [&](CharacterDocument& d) { d.Item(middle).SetCurrentDurability(durability); });
        settle();
    }
    state.counters["findings"] = static_cast<double>(checkCharacter(session.document()).size());
    if (dialog->lines().size() != static_cast<qsizetype>(state.counters["findings"]))
        state.SkipWithError("the list does not show the character's findings");
    delete dialog;
    settle();
}

// Opens, shows and paints the list; the memory it holds open is counted.
void BM_CheckListOpenLargest(benchmark::State& state)
{
    ui::CharacterSession session;
    if (session.load(characterFile(65535)) != LoadResult::Loaded) {
        state.SkipWithError("open failed");
        return;
    }
    double heldMiB = 0;
    for (auto _ : state) {
        const std::size_t before = mallinfo2().uordblks;
        auto* dialog = new ui::CheckCharacterDialog(&session, QStringLiteral("Check Character"));
        dialog->show();
        settle();
        heldMiB = static_cast<double>(mallinfo2().uordblks - before) / (1024.0 * 1024.0);
        state.PauseTiming();
        delete dialog;
        settle();
        state.ResumeTiming();
    }
    state.counters["heldMiB"] = heldMiB;
    state.counters["findings"] = static_cast<double>(checkCharacter(session.document()).size());
}

// The check alone, without a window: it should grow with the items, no faster.
void BM_CheckOnly(benchmark::State& state)
{
    ui::CharacterSession session;
    if (session.load(characterFile(static_cast<int>(state.range(0)))) != LoadResult::Loaded) {
        state.SkipWithError("open failed");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(checkCharacter(session.document()));
    state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_CheckOnly)->Arg(1000)->Arg(8000)->Arg(65535)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_CheckListEdit)->Arg(50)->Arg(200)->Arg(1000)->Arg(65535)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CheckListOpenLargest)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    quillet::bench::startOffscreen();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(benchFolder(), ec);
    return 0;
}
