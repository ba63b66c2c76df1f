// Window figures, each beside a floor measured in the same run, offscreen so
// they do not depend on a display: opening a typical save file into a shown
// character window against an empty main window with one empty child; and
// opening and painting the item editor of a character with 200 items against
// the same editor with none (and painting it again, on its own); and paste-and-remove cycles in an open editor
// against the same number of appends and deletes on the item list alone; and
// one undo plus one redo with the item editor of 200 items open, against
// refilling both windows from the document once; and leaving a stat box
// with a new value in a shown character window, against the same typing and
// focus moves between two plain boxes.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QWidget>

#include <benchmark/benchmark.h>

#include "CharacterCodec.h"
#include "CharacterDocument.h"
#include "CharacterFile.h"
#include "session/CharacterSession.h"
#include "character/TMDIChild.h"
#include "main/TMainForm.h"
#include "main/Workspace.h"
#include "items/ItemTransfer.h"
#include "items/TItemEditForm.h"
#include "BenchSupport.h"
#include "OffscreenStart.h"
#include "RatioReporter.h"
#include "kit/CellGrid.h"
#include "kit/Dialogs.h"

using namespace quillet;

namespace {

using bench::benchFolder;

// All optional fields set and 200 items, as a played character has.
QString typicalFile()
{
    static const QString path = [] {
        CharacterDocument doc = bench::typicalDocument();
        const std::string p = (benchFolder() / "typical.vks").string();
        if (!CharacterFile().save(doc, p).ok())
            std::abort();
        return QString::fromStdString(p);
    }();
    return path;
}

void settle()
{
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void BM_EmptyChildWindow(benchmark::State& state)
{
    for (auto _ : state) {
        QMainWindow frame;
        auto* area = new QMdiArea;
        frame.setCentralWidget(area);
        frame.show();
        auto* child = new QMdiSubWindow;
        child->setWidget(new QWidget);
        child->setAttribute(Qt::WA_DeleteOnClose);
        area->addSubWindow(child);
        child->show();
        settle();
        benchmark::DoNotOptimize(child);
    }
    settle();
}

void BM_OpenCharacterWindow(benchmark::State& state)
{
    const QString path = typicalFile();
    for (auto _ : state) {
        ui::TMainForm frame;
        frame.show();
        if (frame.CreateMDIChild(path) == nullptr)
            state.SkipWithError("open failed");
        settle();
    }
    settle();
}

QString characterWithItems(int count)
{
    return QString::fromStdString(bench::characterWithItems(count, "items" + std::to_string(count) + ".vks"));
}

// Opens the item editor of an open character window, paints it once and
// closes it again.
void openItemEditor(benchmark::State& state, int items)
{
    ui::TMainForm frame;
    frame.show();
    ui::TMDIChild* character = frame.CreateMDIChild(characterWithItems(items));
    if (character == nullptr) {
        state.SkipWithError("open failed");
        return;
    }
    for (auto _ : state) {
        character->ItemEditButtonClick();
        ui::TItemEditForm* editor = frame.workspace().itemEditor(character->session());
        benchmark::DoNotOptimize(editor->grab());
        editor->close();
        settle();
    }
}

void BM_ItemEditorEmpty(benchmark::State& state)
{
    openItemEditor(state, 0);
}

void BM_ItemEditor200Items(benchmark::State& state)
{
    openItemEditor(state, 200);
}

// The item editor of a character with 200 items, opened in `frame`
// (nullptr when the character does not open).
ui::TItemEditForm* openEditorOf200(ui::TMainForm& frame)
{
    frame.show();
    ui::TMDIChild* character = frame.CreateMDIChild(characterWithItems(200));
    if (character == nullptr)
        return nullptr;
    character->ItemEditButtonClick();
    return frame.workspace().itemEditor(character->session());
}

// The open editor of 200 items painted again in full, every grid and slot:
// the drawing alone, without opening the window.
void BM_ItemEditor200ItemsRepaint(benchmark::State& state)
{
    ui::TMainForm frame;
    ui::TItemEditForm* editor = openEditorOf200(frame);
    if (editor == nullptr) {
        state.SkipWithError("open failed");
        return;
    }
    settle();
    for (auto _ : state)
        benchmark::DoNotOptimize(editor->grab());
    editor->close();
    settle();
}

constexpr int Cycles = 1000;

// The floor: the same number of appends and deletes on the item list alone.
void BM_ListAppendDelete(benchmark::State& state)
{
    CharacterDocument doc = CharacterCodec::decode({});
    for (int i = 0; i < 200; ++i)
        doc.appendItem(VarkanItem{});
    VarkanItem held;
    held.SetBaseType(333);
    for (auto _ : state) {
        for (int i = 0; i < Cycles; ++i) {
            VarkanItem& added = doc.appendItem(held);
            doc.deleteItem(doc.indexOfItem(&added));
        }
        benchmark::DoNotOptimize(doc.itemListCount());
    }
}

// Paste into an empty inventory cell, then remove, in the editor of a
// character with 200 items.
void BM_PasteAndRemove(benchmark::State& state)
{
    ui::TMainForm frame;
    ui::TItemEditForm* editor = openEditorOf200(frame);
    if (editor == nullptr) {
        state.SkipWithError("open failed");
        return;
    }
    auto* grid = editor->findChild<ui::CellGrid*>(QStringLiteral("InventoryGrid"));
    auto* remove = editor->findChild<QPushButton*>(QStringLiteral("RemoveButton"));
    emit grid->selectCell(9, 3);
    VarkanItem held;
    held.SetBaseType(333);
    held.SetRows(1);
    held.SetColumns(1);
    settle();
    for (auto _ : state) {
        for (int i = 0; i < Cycles; ++i) {
            ui::pasteItem(editor, *editor->items(), held);
            remove->click();
        }
        benchmark::DoNotOptimize(editor->session()->document().itemListCount());
    }
    if (editor->session()->document().itemListCount() != 200)
        state.SkipWithError("the list did not come back to its size");
    settle();
}

// A character of 200 items with its item editor open and one step to undo.
struct EditedCharacter {
    ui::TMainForm frame;
    ui::TMDIChild* character = nullptr;
    ui::CharacterSession* session = nullptr;

    // The step changes the level, or an item (which refills the editor too).
    bool open(bool itemStep)
    {
        frame.show();
        character = frame.CreateMDIChild(characterWithItems(200));
        if (character == nullptr)
            return false;
        character->ItemEditButtonClick();
        session = character->session();
        if (itemStep)
            session->edit(QStringLiteral("Quantity"),
                          [](CharacterDocument& d) { d.Item(0).SetQuantity(42); });
        else
            session->edit(QStringLiteral("Level"), [](CharacterDocument& d) { d.SetLevel(42); });
        settle();
        return frame.workspace().itemEditor(character->session()) != nullptr && session->history()->canUndo();
    }
};

// The floor: both windows refill everything they show, once.
void BM_RefillBothWindows(benchmark::State& state)
{
    EditedCharacter edited;
    if (!edited.open(false)) {
        state.SkipWithError("open failed");
        return;
    }
    for (auto _ : state)
        emit edited.session->changed(ui::EveryPart);
    settle();
}

void undoRedo(benchmark::State& state, bool itemStep)
{
    EditedCharacter edited;
    if (!edited.open(itemStep)) {
        state.SkipWithError("open failed");
        return;
    }
    for (auto _ : state) {
        edited.session->undo();
        edited.session->redo();
        // What the windows do after the step (a title, a mark) counts too,
        // even where it waits for the event loop.
        QCoreApplication::processEvents();
    }
    const CharacterDocument& doc = edited.session->document();
    if ((itemStep ? doc.Item(0).GetQuantity() : doc.GetLevel()) != 42)
        state.SkipWithError("redo did not put the edit back");
    settle();
}

void BM_UndoRedoLevel(benchmark::State& state)
{
    undoRedo(state, false);
}

void BM_UndoRedoItem(benchmark::State& state)
{
    undoRedo(state, true);
}

// The focus can move between boxes only in the active window.
bool activate(QWidget& window)
{
    window.show();
    window.activateWindow();
    for (int i = 0; i < 100 && !window.isActiveWindow(); ++i)
        settle();
    return window.isActiveWindow();
}

// A new value in the first box, then the focus to the second, which is where
// the first one's exit runs; the second is left as it is, back to the first.
void typeAndLeave(benchmark::State& state, QLineEdit* typed, QLineEdit* next)
{
    int value = 10;
    for (auto _ : state) {
        typed->setFocus();
        typed->setText(QString::number(++value % 1000 + 10));
        next->setFocus();
    }
}

// The floor: two plain boxes with no handler.
void BM_PlainBoxExit(benchmark::State& state)
{
    QWidget window;
    auto* first = new QLineEdit(&window);
    auto* second = new QLineEdit(&window);
    second->move(0, 40);
    if (!activate(window)) {
        state.SkipWithError("no active window");
        return;
    }
    typeAndLeave(state, first, second);
    settle();
}

void BM_StatBoxExit(benchmark::State& state)
{
    ui::TMainForm frame;
    ui::TMDIChild* character = activate(frame) ? frame.CreateMDIChild(typicalFile()) : nullptr;
    if (character == nullptr) {
        state.SkipWithError("open failed");
        return;
    }
    settle();
    auto* strength = character->findChild<QLineEdit*>(QStringLiteral("StrengthEdit"));
    auto* energy = character->findChild<QLineEdit*>(QStringLiteral("EnergyEdit"));
    typeAndLeave(state, strength, energy);
    if (character->document().GetStrength() < 10)
        state.SkipWithError("the typed strength was not applied");
    settle();
}

BENCHMARK(BM_EmptyChildWindow)->Repetitions(10)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK(BM_OpenCharacterWindow)->Repetitions(10)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK(BM_ItemEditorEmpty)->Repetitions(10)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK(BM_ItemEditor200Items)->Repetitions(10)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK(BM_ItemEditor200ItemsRepaint)->Repetitions(10)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK(BM_ListAppendDelete)->Repetitions(10)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK(BM_PasteAndRemove)->Repetitions(10)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK(BM_RefillBothWindows)->Repetitions(10)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK(BM_UndoRedoLevel)->Repetitions(10)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK(BM_UndoRedoItem)->Repetitions(10)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK(BM_PlainBoxExit)->Repetitions(10)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK(BM_StatBoxExit)->Repetitions(10)->ReportAggregatesOnly(true)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    quillet::bench::startOffscreen();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    quillet::bench::RatioReporter reporter({{"open into a shown window", "BM_OpenCharacterWindow", "BM_EmptyChildWindow"},
                                            {"item editor with 200 items", "BM_ItemEditor200Items", "BM_ItemEditorEmpty"},
                                            {"1000 paste-and-remove cycles", "BM_PasteAndRemove", "BM_ListAppendDelete"},
                                            {"undo and redo of a level, 200 items, editor open", "BM_UndoRedoLevel",
                                             "BM_RefillBothWindows", 1.5},
                                            {"undo and redo of an item, 200 items, editor open", "BM_UndoRedoItem",
                                             "BM_RefillBothWindows", 1.5},
                                            {"leaving a stat box with a new value", "BM_StatBoxExit",
                                             "BM_PlainBoxExit"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(benchFolder(), ec);
    return 0;
}
