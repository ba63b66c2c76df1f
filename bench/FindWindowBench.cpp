// The Find Items window over a folder of 1,000 save files with 50 items
// each: the time on the UI thread from one typed character to the results
// shown again (the key, the refilter of the 50,000 items read, the view's
// model reset and its layout), in the order found and sorted by a column.
// The folder is searched once in the worker before the measuring starts.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>

#include <benchmark/benchmark.h>

#include "MuleFolder.h"
#include "OffscreenStart.h"
#include "find/FindItemsForm.h"
#include "find/FindResultsModel.h"
#include "main/TMainForm.h"

using namespace quillet;

namespace {

constexpr int Files = 1000;
constexpr int ItemsPerFile = 50;

std::string saveFolder()
{
    return bench::muleFolder(Files, ItemsPerFile);
}

struct Window {
    ui::TMainForm form;
    ui::FindItemsForm* find = nullptr;
    QLineEdit* text = nullptr;
};

Window& window()
{
    static Window* shown = [] {
        auto* w = new Window;
        w->form.show();
        w->form.findChild<QAction*>(QStringLiteral("EditFindItem"))->trigger();
        w->find = w->form.findChild<ui::FindItemsForm*>();
        w->text = w->find->findChild<QLineEdit*>(QStringLiteral("FindText"));
        w->find->addFolder(QString::fromStdString(saveFolder()));
        while (w->find->isSearching())
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        QApplication::processEvents();
        return w;
    }();
    return *shown;
}

void key(QLineEdit* box, Qt::Key code, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
    QApplication::sendEvent(box, &press);
    QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, text);
    QApplication::sendEvent(box, &release);
}

// From `before` to `before` + `typed`, then back with Backspace unmeasured.
void BM_TypeOneCharacter(benchmark::State& state, const char* before, const char* typed, int sortColumn)
{
    Window& w = window();
    if (w.find->results().sources().size() < Files)
        state.SkipWithError("the folder was not searched");
    w.find->findChild<QTableView*>(QStringLiteral("FindResults"))->sortByColumn(sortColumn, Qt::AscendingOrder);
    // The query typed so far, and its results shown.
    w.text->setFocus();
    w.text->setText(QStringLiteral("z"));
    w.text->selectAll();
    key(w.text, Qt::Key_Delete, QString());
    for (const QChar c : QString::fromLatin1(before))
        key(w.text, Qt::Key_unknown, QString(c));
    QApplication::processEvents();
    int hits = 0;
    for (auto _ : state) {
        QElapsedTimer took;
        took.start();
        key(w.text, Qt::Key_unknown, QString::fromLatin1(typed));
        // Until the view has laid out and painted the new rows: its layout
        // waits for a timer, and the paint for the next turn after it.
        QApplication::processEvents();
        QApplication::processEvents();
        w.find->repaint();
        state.SetIterationTime(double(took.nsecsElapsed()) / 1e9);
        hits = w.find->results().rowCount();
        key(w.text, Qt::Key_Backspace, QString());
        QApplication::processEvents();
    }
    state.counters["hits"] = hits;
    state.counters["items"] = double(Files) * ItemsPerFile;
}

BENCHMARK_CAPTURE(BM_TypeOneCharacter, a_to_ax, "a", "x", -1)
    ->Repetitions(5)->ReportAggregatesOnly(true)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TypeOneCharacter, rin_to_ring, "rin", "g", -1)
    ->Repetitions(5)->ReportAggregatesOnly(true)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TypeOneCharacter, empty_to_a, "", "a", -1)
    ->Repetitions(5)->ReportAggregatesOnly(true)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TypeOneCharacter, a_to_ax_sorted_by_type, "a", "x", ui::FindResultsModel::TypeColumn)
    ->Repetitions(5)->ReportAggregatesOnly(true)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TypeOneCharacter, empty_to_a_sorted_by_type, "", "a", ui::FindResultsModel::TypeColumn)
    ->Repetitions(5)->ReportAggregatesOnly(true)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TypeOneCharacter, a_to_ax_sorted_by_durability, "a", "x", ui::FindResultsModel::DurabilityColumn)
    ->Repetitions(5)->ReportAggregatesOnly(true)->UseManualTime()->Unit(benchmark::kMillisecond);
// Character, file and place sort by their texts.
BENCHMARK_CAPTURE(BM_TypeOneCharacter, empty_to_a_sorted_by_character, "", "a", ui::FindResultsModel::CharacterColumn)
    ->Repetitions(5)->ReportAggregatesOnly(true)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TypeOneCharacter, empty_to_a_sorted_by_place, "", "a", ui::FindResultsModel::PlaceColumn)
    ->Repetitions(5)->ReportAggregatesOnly(true)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    bench::startOffscreen();
    // The remembered folders and the vault of this run stay in its own folder.
    setenv("XDG_STATE_HOME", (bench::benchFolder() / "state").c_str(), 1);
    setenv("XDG_DATA_HOME", (bench::benchFolder() / "data").c_str(), 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (std::FILE* load = std::fopen("/proc/loadavg", "r")) {
        char line[128] = {};
        if (std::fgets(line, sizeof line, load) != nullptr)
            std::printf("Load average: %s", line);
        std::fclose(load);
    }
    std::printf("Goal: one typed character over 50,000 items shown again <= 16 ms.\n");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(bench::benchFolder(), ec);
    return 0;
}
