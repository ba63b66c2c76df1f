// Repainting the item editor of a character with 200 items while an item is
// dragged over its inventory, against repainting the same editor with no
// drag, in the same run: each drag step judges the cell, marks the item's
// footprint, says why it does not fit where it does not, and repaints. A
// frame at 60 Hz is 16 ms.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>

#include <benchmark/benchmark.h>

#include "CharacterDocument.h"
#include "CharacterFile.h"
#include "BenchSupport.h"
#include "OffscreenStart.h"
#include "RatioReporter.h"
#include "character/TMDIChild.h"
#include "items/ItemDrag.h"
#include "items/TItemEditForm.h"
#include "kit/CellGrid.h"
#include "main/TMainForm.h"
#include "main/Workspace.h"

using namespace quillet;

namespace {

using bench::benchFolder;

void settle()
{
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QString characterWithItems(int count)
{
    return QString::fromStdString(bench::characterWithItems(count, "drag" + std::to_string(count) + ".vks"));
}

struct OpenEditor {
    ui::TMainForm frame;
    ui::TItemEditForm* editor = nullptr;
    ui::CellGrid* inventory = nullptr;

    bool open()
    {
        frame.show();
        ui::TMDIChild* character = frame.CreateMDIChild(characterWithItems(200));
        if (character == nullptr)
            return false;
        character->ItemEditButtonClick();
        editor = frame.workspace().itemEditor(character->session());
        if (editor == nullptr)
            return false;
        inventory = editor->findChild<ui::CellGrid*>(QStringLiteral("InventoryGrid"));
        settle();
        return inventory != nullptr;
    }
};

void BM_EditorRepaint(benchmark::State& state)
{
    OpenEditor open;
    if (!open.open()) {
        state.SkipWithError("open failed");
        return;
    }
    for (auto _ : state)
        open.editor->repaint();
    settle();
}

void BM_EditorRepaintDragOver(benchmark::State& state)
{
    OpenEditor open;
    if (!open.open()) {
        state.SkipWithError("open failed");
        return;
    }
    // An item of this character, dragged from the stash's first cell.
    auto* drag = open.editor->findChild<ui::ItemDrag*>();
    std::unique_ptr<QMimeData> data(drag->beginDrag(ItemContainer::Stash, 0, 0));
    if (data == nullptr) {
        state.SkipWithError("nothing to drag");
        return;
    }
    const QPoint start = open.inventory->cellRect(0, 0).center();
    QDragEnterEvent enter(start, Qt::MoveAction | Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(open.inventory, &enter);
    int step = 0;
    int marked = 0;
    for (auto _ : state) {
        // Across every cell, over items and empty cells, in and out of the grid's edge.
        const int cell = step++ % (InventorySize.columns * InventorySize.rows);
        const QPoint at = open.inventory->cellRect(cell % InventorySize.columns, cell / InventorySize.columns).center();
        QDragMoveEvent move(at, Qt::MoveAction | Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(open.inventory, &move);
        open.editor->repaint();
        marked += open.inventory->dropMark().isNull() ? 0 : 1;
    }
    if (marked == 0)
        state.SkipWithError("the drag marked no cell");
    QDragLeaveEvent leave;
    QApplication::sendEvent(open.inventory, &leave);
    ui::ItemDrag::finishDrag();
    settle();
}

BENCHMARK(BM_EditorRepaint)->Repetitions(10)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK(BM_EditorRepaintDragOver)->Repetitions(10)->ReportAggregatesOnly(true)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    quillet::bench::startOffscreen();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    quillet::bench::RatioReporter reporter(
        {{"repaint of the item editor (200 items) during a drag", "BM_EditorRepaintDragOver", "BM_EditorRepaint"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(benchFolder(), ec);
    return 0;
}
