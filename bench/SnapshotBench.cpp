// Background snapshots of unsaved edits against the window's time: what a
// snapshot costs the UI thread (the bytes taken and handed to the worker)
// for a played character of 200 items and for a save file near the item
// cap; what the worker then spends writing and reading it back; and a run
// of edits with snapshots on against the same run with them off. The run
// with them on takes snapshots ten times as often as the editor does
// (30 ms after the last edit, 300 ms at the longest), so the ratio is an
// upper bound. Windowless: the session and the keeper only.

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "CharacterCodec.h"
#include "CharacterDocument.h"
#include "CharacterFile.h"
#include "RatioReporter.h"
#include "SnapshotStore.h"
#include "session/CharacterSession.h"
#include "session/SnapshotKeeper.h"

using namespace quillet;
using namespace std::chrono_literals;

namespace {

constexpr int EditsPerRun = 100;

std::string savedFile(const char* name, int items)
{
    CharacterDocument doc = bench::typicalDocument();
    for (int i = 200; i < items; ++i) {
        ItemRecord record{};
        for (std::size_t b = 0; b < record.size(); ++b)
            record[b] = static_cast<std::uint8_t>(i * 7 + static_cast<int>(b));
        doc.appendItem(VarkanItem(record));
    }
    doc.SetItemCount(static_cast<std::uint16_t>(items));
    const std::string path = (bench::benchFolder() / name).string();
    if (!CharacterFile().save(doc, path).ok())
        std::abort();
    return path;
}

const std::string& typicalFile()
{
    static const std::string path = savedFile("typical.vks", 200);
    return path;
}

const std::string& largeFile()
{
    static const std::string path = savedFile("large.vks", 65500);
    return path;
}

void edit(ui::CharacterSession& session, int i)
{
    if (i % 2 == 0)
        session.edit(QStringLiteral("Level"), [i](CharacterDocument& d) { d.SetLevel(i % 98 + 1); });
    else
        session.edit(QStringLiteral("Quantity"), [i](CharacterDocument& d) {
            d.Item(static_cast<std::size_t>(i * 61) % d.itemListCount()).SetQuantity(static_cast<std::uint32_t>(i));
        });
}

// The UI thread's part of one snapshot: flush() after an edit; the edit and
// the worker's write are not counted.
void snapshotOnUiThread(benchmark::State& state, const std::string& file)
{
    ui::CharacterSession session;
    if (session.load(file) != LoadResult::Loaded) {
        state.SkipWithError("open failed");
        return;
    }
    ui::SnapshotKeeper keeper(fileio::SnapshotClaim::take());
    if (keeper.claim() == nullptr) {
        state.SkipWithError("no snapshot store");
        return;
    }
    keeper.setDelays(1h, 1h);
    keeper.watch(&session);
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        edit(session, ++i);
        state.ResumeTiming();
        keeper.flush();
        state.PauseTiming();
        keeper.waitForWrites();
        state.ResumeTiming();
    }
    state.counters["bytes"] = double(session.currentBytes().size());
    keeper.forget(&session); // closed without saving: nothing left behind
    keeper.finish();
}

void BM_SnapshotOnUiThread200Items(benchmark::State& state)
{
    snapshotOnUiThread(state, typicalFile());
}

void BM_SnapshotOnUiThreadLargeFile(benchmark::State& state)
{
    snapshotOnUiThread(state, largeFile());
}

// The worker's part: the snapshot made, written, flushed and read back.
void BM_SnapshotWrittenOnWorker200Items(benchmark::State& state)
{
    auto claim = fileio::SnapshotClaim::take();
    ui::CharacterSession session;
    if (!claim || session.load(typicalFile()) != LoadResult::Loaded) {
        state.SkipWithError("no snapshot store or open failed");
        return;
    }
    fileio::Snapshot snapshot;
    snapshot.path = typicalFile();
    snapshot.processId = claim->processId();
    snapshot.character = session.currentBytes();
    const std::string name = fileio::detail::snapshotFileName(snapshot.path, claim->processId());
    for (auto _ : state) {
        if (!claim->write(name, snapshot)) {
            state.SkipWithError("write failed");
            return;
        }
    }
    claim->removeAll();
}

void editingRun(benchmark::State& state, bool snapshots, std::chrono::milliseconds quiet = 30ms,
                std::chrono::milliseconds longest = 300ms)
{
    ui::CharacterSession session;
    if (session.load(typicalFile()) != LoadResult::Loaded) {
        state.SkipWithError("open failed");
        return;
    }
    std::unique_ptr<ui::SnapshotKeeper> keeper;
    if (snapshots) {
        keeper = std::make_unique<ui::SnapshotKeeper>(fileio::SnapshotClaim::take());
        keeper->setDelays(quiet, longest);
        keeper->watch(&session);
    }
    int i = 0;
    for (auto _ : state) {
        for (int n = 0; n < EditsPerRun; ++n) {
            edit(session, ++i);
            QCoreApplication::processEvents();
        }
    }
    if (keeper) {
        keeper->forget(&session);
        keeper->finish();
    }
}

void BM_EditingSnapshotsOff(benchmark::State& state)
{
    editingRun(state, false);
}

void BM_EditingSnapshotsOn(benchmark::State& state)
{
    editingRun(state, true);
}

// At the editor's own delays a run of edits this short takes no snapshot:
// what is left is each edit's own share.
void BM_EditingSnapshotsOnEditorDelays(benchmark::State& state)
{
    editingRun(state, true, ui::SnapshotKeeper::QuietDelay, ui::SnapshotKeeper::LongestDelay);
}

// Fixed counts: each step waits for a write flushed to disk, which the
// timing leaves out but the clock does not.
BENCHMARK(BM_SnapshotOnUiThread200Items)->Iterations(200)->Repetitions(10)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_SnapshotOnUiThreadLargeFile)->Iterations(20)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_SnapshotWrittenOnWorker200Items)->Iterations(50)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond)->UseRealTime();
// In nanoseconds, the unit the ratio line reads.
BENCHMARK(BM_EditingSnapshotsOff)->Repetitions(10)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK(BM_EditingSnapshotsOn)->Repetitions(10)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK(BM_EditingSnapshotsOnEditorDelays)->Repetitions(10)->ReportAggregatesOnly(true)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // Snapshots go to the run's own folder, never the user's.
    ::setenv("XDG_STATE_HOME", (bench::benchFolder() / "state").c_str(), 1);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    quillet::bench::RatioReporter reporter(
        {{"editing a 200-item character, snapshots on (10x their rate)", "BM_EditingSnapshotsOn", "BM_EditingSnapshotsOff",
          1.05},
         {"editing a 200-item character, snapshots on (the editor's delays)", "BM_EditingSnapshotsOnEditorDelays",
          "BM_EditingSnapshotsOff", 1.05}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(bench::benchFolder(), ec);
    return 0;
}
