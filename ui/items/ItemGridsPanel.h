#pragma once

#include <QWidget>

#include "VarkanItem.h"

class QPainter;

namespace quillet::ui {

class CellGrid;
class ItemEditModel;

// The stash, inventory, cube and belt grids, side by side in the order Tab
// visits them, drawn from the item editor's cell tables and selection.
class ItemGridsPanel : public QWidget {
    Q_OBJECT

public:
    explicit ItemGridsPanel(ItemEditModel* items, QWidget* parent = nullptr);

    void repaintGrids();
    // The selection as the grids show it: an item selected from elsewhere
    // (Find Items, a paste, an undo) brings its grid's cursor onto it, so one
    // place looks selected and the arrow keys start there.
    void showSelection();
    QList<QWidget*> tabOrder() const;
    // The grid showing a container, or none (equipped items, no container).
    CellGrid* gridOf(ItemContainer container) const;

signals:
    // A right click or the menu key on a cell, once it is selected.
    void menuRequested(const QPoint& at);

private:
    void StashGridSelectCell(int column, int row);
    void InventoryGridSelectCell(int column, int row);
    void CubeGridSelectCell(int column, int row);
    void BeltGridSelectCell(int column, int row);
    // Ctrl with an arrow in a grid: the selected item one cell that way, if
    // it is in that grid and fits there.
    void moveSelectedItem(ItemContainer container, CellGrid* grid, int dColumn, int dRow);

    // A cell's ground: silver when empty, a grey square when it is the
    // selected empty place; items are drawn over it by drawItems.
    void drawGridCell(ItemContainer container, const CellGrid* grid, QPainter& painter, const QRect& rect, int column,
                      int row) const;
    void BeltGridDrawCell(QPainter& painter, const QRect& rect, int column, int row) const;
    // Each item in the grid as one shape over the cells it covers, then the
    // corner marks of the items Find Items matches.
    void drawItems(ItemContainer container, const CellGrid* grid, QPainter& painter) const;
    // The corner mark of an item Find Items matches.
    void drawFindMark(QPainter& painter, const QRect& rect, const VarkanItem* entry) const;

    ItemEditModel* m_items;
    CellGrid* StashGrid = nullptr;
    CellGrid* InventoryGrid = nullptr;
    CellGrid* CubeGrid = nullptr;
    CellGrid* BeltGrid = nullptr;
};

} // namespace quillet::ui
