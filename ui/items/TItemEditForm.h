#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include <QMdiSubWindow>
#include <QPointer>

#include "BaseTypes.h"
#include "ItemCells.h"
#include "VarkanItem.h"
#include "kit/Dialogs.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPainter;
class QPushButton;

namespace quillet::ui {

class CellGrid;
class ExitEvents;
class SlotShape;
class TMDIChild;

// The items of one character: the four containers as grids, the equipped
// slots as a figure, and the selected item's properties. It works on the
// document's items in place and owns none of them.
class TItemEditForm : public QMdiSubWindow {
    Q_OBJECT

public:
    // Both arguments are fixed for the window's life. Without a character
    // window the editor closes itself at once.
    TItemEditForm(TMDIChild* characterWindow, bool ignoreItemSizes, QWidget* parent = nullptr);
    ~TItemEditForm() override;

    TMDIChild* CharacterWindow() const { return m_characterWindow; }
    bool IgnoreItemSizes() const { return m_ignoreItemSizes; }

    // The selection, for the item operations and for tests.
    ItemContainer SelectedContainer() const { return m_selectedContainer; }
    int SelectedRow() const { return m_selectedRow; }
    int SelectedColumn() const { return m_selectedColumn; }
    VarkanItem* SelectedItem() const { return m_selectedItem; }
    const CellTables& Cells() const { return m_cells; }

    // The clipboard's side of the editor: a copy of the selected item (or
    // none), the same with the item removed, and placing a new copy of a held
    // item at the selection. The held item stays the caller's.
    std::optional<VarkanItem> CopySelectedItem() const;
    std::optional<VarkanItem> CutSelectedItem();
    void PasteItemAtSelection(const VarkanItem* held);

    // Applies a value still being typed in one of the editor's boxes, as
    // leaving the box would; the character's save calls it first.
    void commitEdit();

    // Makes the item (or none) the selected one and fills every property
    // control from it; never runs a property handler.
    void ShowSelectedItem(VarkanItem* item);

protected:
    void closeEvent(QCloseEvent* event) override; // FormClose

private:
    void FormCreate();
    void buildControls();
    void connectHandlers();
    QWidget* buildEquippedFigure();

    void StashGridSelectCell(int column, int row);
    void InventoryGridSelectCell(int column, int row);
    void CubeGridSelectCell(int column, int row);
    void BeltGridSelectCell(int column, int row);
    void selectGridCell(ItemContainer container, int column, int row);
    void selectSlot(int slot); // the ten ...ShapeMouseDown handlers

    void drawGridCell(ItemContainer container, const CellGrid* grid, QPainter& painter, const QRect& rect, int column,
                      int row) const;
    void BeltGridDrawCell(QPainter& painter, const QRect& rect, int column, int row) const;
    void UpdateSlotShapes();

    void CurrentDurabilityEditExit();
    void MaxDurabilityEditExit();
    void QuantityEditExit();
    void SocketedCheckBoxClick(bool checked);
    void IdentifiedCheckBoxClick(bool checked);
    void NewbieCheckBoxClick(bool checked);
    void Flag2CheckBoxClick(bool checked);
    void MagicCheckBoxClick(bool checked);
    void SetItemCheckBoxClick(bool checked);
    void RareCheckBoxClick(bool checked);
    void ItemDescriptionEditExit();
    void ItemTypeComboBoxChange(int index);
    void ItemTypeComboBoxExit();

    void SaveButtonClick();
    void LoadButtonClick();
    void RemoveButtonClick();
    // Shared by load and paste: says why a new item of that size cannot go to
    // the selection, or places it there.
    bool PlacementCheck(std::uint32_t rows, std::uint32_t columns);
    void PutItemAtSelection(VarkanItem item);
    // True (after saying so) when the selected item has gems and must stay.
    bool refusedAsGemmed();
    // ItemCount would pass 65,535: says so and gives true.
    bool refusedAsFull();
    Place selectedPlace() const { return {m_selectedContainer, m_selectedRow, m_selectedColumn}; }
    void itemsChanged();

    QPointer<TMDIChild> m_characterWindow;
    const bool m_ignoreItemSizes;
    ItemSizeTables m_sizes;
    CellTables m_cells;
    ItemContainer m_selectedContainer = ItemContainer::None;
    int m_selectedRow = 0;
    int m_selectedColumn = 0;
    VarkanItem* m_selectedItem = nullptr;
    ExitEvents* m_exits = nullptr;
    FileDialog OpenDialog1;
    FileDialog SaveDialog1;

    CellGrid* StashGrid = nullptr;
    CellGrid* InventoryGrid = nullptr;
    CellGrid* CubeGrid = nullptr;
    CellGrid* BeltGrid = nullptr;
    std::array<SlotShape*, EquippedSlotCount + 1> m_shapes{}; // by slot number; 0 has none

    QLineEdit* CurrentDurabilityEdit = nullptr;
    QLineEdit* MaxDurabilityEdit = nullptr;
    QLineEdit* QuantityEdit = nullptr;
    QPushButton* SaveButton = nullptr;
    QPushButton* LoadButton = nullptr;
    QCheckBox* SocketedCheckBox = nullptr;
    QCheckBox* IdentifiedCheckBox = nullptr;
    QLineEdit* ItemDescriptionEdit = nullptr;
    QPushButton* RemoveButton = nullptr;
    QComboBox* ItemTypeComboBox = nullptr;
    QCheckBox* MagicCheckBox = nullptr;
    QCheckBox* SetItemCheckBox = nullptr;
    QCheckBox* RareCheckBox = nullptr;
    QCheckBox* NewbieCheckBox = nullptr;
    QCheckBox* Flag2CheckBox = nullptr;
    QLabel* RowsLabel = nullptr;
    QLabel* ColumnsLabel = nullptr;
    QLabel* RawDataLabel = nullptr;
};

} // namespace quillet::ui
