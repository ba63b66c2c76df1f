/*
 * Builds the stash, inventory, cube and belt CellGrid widgets, lays them out side by side under
 * their labels, and connects each grid's callbacks to the item editor model. Painting happens in
 * two passes: drawGridCell paints the ground of empty cells only, and drawItems then draws each
 * item once as a shape over the box of cells it covers, followed by the Find Items corner marks.
 * Selection runs both ways. A grid's selectCell goes to the model's selectCell, and showSelection
 * brings the grid cursor back onto the model's selection. A change in find marks repaints all four
 * grids.
 */
#include "ItemGridsPanel.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVarLengthArray>
#include <QVBoxLayout>

#include "ItemColours.h"
#include "ItemNames.h"
#include "ItemPainter.h"
#include "session/ItemEditModel.h"
#include "session/ItemMoves.h"
#include "kit/CellGrid.h"

namespace quillet::ui {

namespace {

// The grid is created without a parent and is adopted once labelled's box is added to the panel's
// layout.
CellGrid* makeGrid(const char* name, GridSize size, const char* hint)
{
    auto* grid = new CellGrid(size.columns, size.rows);
    grid->setObjectName(QLatin1String(name));
    grid->setToolTip(QLatin1String(hint));
    return grid;
}

// The label is made the field's buddy so the two belong together, and the field keeps its own size
// at the top left instead of stretching.
QWidget* labelled(const QString& text, QWidget* field)
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* label = new QLabel(text);
    label->setBuddy(field);
    layout->addWidget(label);
    layout->addWidget(field, 0, Qt::AlignLeft | Qt::AlignTop);
    return box;
}

} // namespace

ItemGridsPanel::ItemGridsPanel(ItemEditModel* items, QWidget* parent) : QWidget(parent), m_items(items)
{
    setObjectName(QStringLiteral("ItemGrids"));
    StashGrid = makeGrid("StashGrid", StashSize, "Stash slots");
    InventoryGrid = makeGrid("InventoryGrid", InventorySize, "Inventory slots");
    CubeGrid = makeGrid("CubeGrid", CubeSize, "Horadric cube slots");
    BeltGrid = makeGrid("BeltGrid", BeltSize, "Belt slots");

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(labelled(QStringLiteral("Stash:"), StashGrid), 0, Qt::AlignTop);
    layout->addWidget(labelled(QStringLiteral("Inventory:"), InventoryGrid), 0, Qt::AlignTop);
    layout->addWidget(labelled(QStringLiteral("Horadric Cube:"), CubeGrid), 0, Qt::AlignTop);
    layout->addWidget(labelled(QStringLiteral("Belt:"), BeltGrid), 0, Qt::AlignTop);
    layout->addStretch();

    connect(StashGrid, &CellGrid::selectCell, this, &ItemGridsPanel::StashGridSelectCell);
    connect(InventoryGrid, &CellGrid::selectCell, this, &ItemGridsPanel::InventoryGridSelectCell);
    connect(CubeGrid, &CellGrid::selectCell, this, &ItemGridsPanel::CubeGridSelectCell);
    connect(BeltGrid, &CellGrid::selectCell, this, &ItemGridsPanel::BeltGridSelectCell);
    // Each lambda binds its grid to its container, so one drawGridCell serves every grid. The belt
    // goes through BeltGridDrawCell, which forwards the same way.
    StashGrid->setDrawCell([this](QPainter& p, const QRect& r, int c, int row) {
        drawGridCell(ItemContainer::Stash, StashGrid, p, r, c, row);
    });
    InventoryGrid->setDrawCell([this](QPainter& p, const QRect& r, int c, int row) {
        drawGridCell(ItemContainer::Inventory, InventoryGrid, p, r, c, row);
    });
    CubeGrid->setDrawCell([this](QPainter& p, const QRect& r, int c, int row) {
        drawGridCell(ItemContainer::Cube, CubeGrid, p, r, c, row);
    });
    BeltGrid->setDrawCell([this](QPainter& p, const QRect& r, int c, int row) { BeltGridDrawCell(p, r, c, row); });

    // One table drives the shared wiring. Its name becomes the grid's accessible name and the
    // prefix of each spoken cell, giving, for example, "Inventory 2,0: ...".
    const struct {
        CellGrid* grid;
        ItemContainer container;
        const char* name;
    } grids[] = {{StashGrid, ItemContainer::Stash, "Stash"},
                 {InventoryGrid, ItemContainer::Inventory, "Inventory"},
                 {CubeGrid, ItemContainer::Cube, "Horadric Cube"},
                 {BeltGrid, ItemContainer::Belt, "Belt"}};
    for (const auto& g : grids) {
        // Grid and container are captured by value, so each callback keeps the pair it was made
        // with after the loop variable is gone.
        g.grid->setDrawOver([this, grid = g.grid, container = g.container](QPainter& p) {
            drawItems(container, grid, p);
        });
        g.grid->setCellToolTip([this, container = g.container](int column, int row) {
            const VarkanItem* entry = m_items->cells().At(container, column, row);
            // An empty cell gets an empty string, which leaves the cell without a tooltip.
            return entry != nullptr ? itemToolTip(*entry) : QString();
        });
        const QString name = QLatin1String(g.name);
        g.grid->setAccessibleName(name);
        g.grid->setCellName([this, name, container = g.container](int column, int row) {
            return spokenPlace(QStringLiteral("%1 %2,%3").arg(name).arg(column).arg(row),
                               m_items->cells().At(container, column, row));
        });
        connect(g.grid, &CellGrid::moveRequested, this,
                [this, grid = g.grid, container = g.container](int dColumn, int dRow) {
                    moveSelectedItem(container, grid, dColumn, dRow);
                });
        connect(g.grid, &CellGrid::menuRequested, this, &ItemGridsPanel::menuRequested);
    }
    connect(items, &ItemEditModel::findMarksChanged, this, &ItemGridsPanel::repaintGrids);
}

void ItemGridsPanel::moveSelectedItem(ItemContainer container, CellGrid* grid, int dColumn, int dRow)
{
    // Ctrl with an arrow only acts in the grid that holds the selection; in any other grid it is
    // ignored.
    if (m_items->selection().container != container)
        return;
    // The cursor goes with the item, on the same cell of it (taken before
    // the move, whose refill would put it on the item's corner).
    const int column = grid->currentColumn() + dColumn;
    const int row = grid->currentRow() + dRow;
    if (ItemMoves::step(*m_items, dColumn, dRow) == StepRefusal::None)
        grid->setCurrentCell(column, row);
}

QList<QWidget*> ItemGridsPanel::tabOrder() const
{
    return {StashGrid, InventoryGrid, CubeGrid, BeltGrid};
}

void ItemGridsPanel::repaintGrids()
{
    for (CellGrid* grid : {StashGrid, InventoryGrid, BeltGrid, CubeGrid})
        grid->update();
}

CellGrid* ItemGridsPanel::gridOf(ItemContainer container) const
{
    switch (container) {
    case ItemContainer::Stash: return StashGrid;
    case ItemContainer::Inventory: return InventoryGrid;
    case ItemContainer::Cube: return CubeGrid;
    case ItemContainer::Belt: return BeltGrid;
    // Containers without a grid give nullptr, and callers must check for it.
    default: return nullptr;
    }
}

void ItemGridsPanel::showSelection()
{
    const Place& selection = m_items->selection();
    const VarkanItem* selected = m_items->selectedItem();
    // A click inside an item leaves the cursor on the cell clicked; that
    // cell is the selected item's, so it stays.
    CellGrid* grid = gridOf(selection.container);
    // Take an item covering (2,0) to (3,1) with the cursor on (3,1). At returns the selected item
    // there, so the cursor stays. It moves to the selection's corner only when it rests on some
    // other cell.
    if (grid != nullptr && selected != nullptr
        && m_items->cells().At(selection.container, grid->currentColumn(), grid->currentRow()) != selected)
        grid->setCurrentCell(selection.column, selection.row);
    repaintGrids();
}

// Each grid's cell choice goes to the model together with its own container; the model decides
// what becomes selected.
void ItemGridsPanel::StashGridSelectCell(int column, int row) { m_items->selectCell(ItemContainer::Stash, column, row); }
void ItemGridsPanel::InventoryGridSelectCell(int column, int row) { m_items->selectCell(ItemContainer::Inventory, column, row); }
void ItemGridsPanel::CubeGridSelectCell(int column, int row) { m_items->selectCell(ItemContainer::Cube, column, row); }
void ItemGridsPanel::BeltGridSelectCell(int column, int row) { m_items->selectCell(ItemContainer::Belt, column, row); }

void ItemGridsPanel::drawGridCell(ItemContainer container, const CellGrid* grid, QPainter& painter, const QRect& rect,
                                  int column, int row) const
{
    using namespace colours;
    // An occupied cell is left unpainted here, because drawItems paints the item's whole shape
    // over it afterwards.
    if (m_items->cells().At(container, column, row) != nullptr)
        return; // drawItems covers it
    const bool current = column == grid->currentColumn() && row == grid->currentRow();
    // The grey square marks the cursor cell only while the selection lies in this container. In
    // every other grid the cursor cell is plain silver like the rest.
    if (current && m_items->selection().container == container) {
        painter.fillRect(rect, Black);
        painter.fillRect(rect.adjusted(Inset, Inset, -Inset, -Inset), Gray);
    } else {
        painter.fillRect(rect, Silver);
    }
}

void ItemGridsPanel::drawItems(ItemContainer container, const CellGrid* grid, QPainter& painter) const
{
    // The cells each item holds, as a box: that is what it shows of itself,
    // also when it runs past the grid's edge or the belt takes one cell of it.
    struct Shown {
        const VarkanItem* item;
        int left, top, right, bottom;
    };
    // Up to 40 items are kept without a heap allocation.
    QVarLengthArray<Shown, 40> shown;
    // The scan runs row by row from the top, so the first cell found for an item fixes its top.
    // Left still needs a min because a later row may reach further left. An item on (1,2) to (2,3)
    // is first seen at (1,2), then right grows to 2 and bottom to 3.
    for (int row = 0; row < grid->rows(); ++row)
        for (int column = 0; column < grid->columns(); ++column) {
            const VarkanItem* entry = m_items->cells().At(container, column, row);
            if (entry == nullptr)
                continue;
            // This is a linear search by item pointer, since one item appears in several cells.
            auto it = std::find_if(shown.begin(), shown.end(), [&](const Shown& s) { return s.item == entry; });
            if (it == shown.end()) {
                shown.append({entry, column, row, column, row});
                continue;
            }
            it->left = std::min(it->left, column);
            it->right = std::max(it->right, column);
            it->bottom = std::max(it->bottom, row);
        }
    const VarkanItem* selected = m_items->selectedItem();
    // The item under this grid's cursor is highlighted along with the model's selected item, and
    // it is looked up only when the selection is in this container.
    const VarkanItem* current = m_items->selection().container == container
        ? m_items->cells().At(container, grid->currentColumn(), grid->currentRow())
        : nullptr;
    for (const Shown& s : shown) {
        // The box spans right minus left plus one columns. For left 1 and right 2 that is two
        // cells wide.
        const QRect footprint = grid->cellsRect(s.left, s.top, s.right - s.left + 1, s.bottom - s.top + 1);
        const bool highlighted = s.item == selected || s.item == current;
        ItemPainter::paintItem(painter, footprint, *s.item, colours::Navy, highlighted, colours::Yellow);
    }
    // The marks come in a second pass after every item shape, so no later item can paint over a
    // mark.
    for (int row = 0; row < grid->rows(); ++row)
        for (int column = 0; column < grid->columns(); ++column)
            drawFindMark(painter, grid->cellRect(column, row), m_items->cells().At(container, column, row));
}

void ItemGridsPanel::drawFindMark(QPainter& painter, const QRect& rect, const VarkanItem* entry) const
{
    // A corner in every cell of a match, so a match under the selection
    // still shows, and one the size of a cell is seen at a glance.
    if (entry == nullptr || !m_items->isFindMarked(*entry))
        return;
    // The triangle's side is a third of the cell width, never under 4 pixels. A 30-pixel cell
    // gives 10 and a 9-pixel cell gives 4.
    const int side = std::max(rect.width() / 3, 4);
    // QRect::topRight is the last pixel inside, so one more to the right puts the triangle's
    // corner on the cell's outer edge.
    const QPoint corner = rect.topRight() + QPoint(1, 0);
    const QPoint points[] = {corner, corner - QPoint(side, 0), corner + QPoint(0, side)};
    painter.setPen(Qt::NoPen);
    painter.setBrush(colours::FindMark);
    painter.drawPolygon(points, 3);
}

void ItemGridsPanel::BeltGridDrawCell(QPainter& painter, const QRect& rect, int column, int row) const
{
    drawGridCell(ItemContainer::Belt, BeltGrid, painter, rect, column, row);
}

} // namespace quillet::ui
