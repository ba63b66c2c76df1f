#pragma once

#include <QWidget>

#include "kit/Dialogs.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quillet::ui {

class ItemEditModel;
class ExitEvents;

// The selected item's properties, top to bottom in tab order, and the
// buttons that export, import and remove it.
class ItemPropertiesPanel : public QWidget {
    Q_OBJECT

public:
    ItemPropertiesPanel(ItemEditModel* items, ExitEvents* exits, QWidget* parent = nullptr);

    // Every property control from the item editor's selected item (or none);
    // never runs a handler.
    void ShowSelectedItem();
    QList<QWidget*> tabOrder() const;
    // The raw bytes line, which the window lays out across its whole width.
    QLabel* rawDataLabel() const { return RawDataLabel; }
    // Export item and Remove, also run from the menu on a cell or slot.
    void SaveButtonClick();
    void RemoveButtonClick();

private:
    void buildControls();
    void connectHandlers(ExitEvents* exits);

    // One handler for the three number boxes and one for the seven flags,
    // each driven by its row of a table.
    void numberExit(int row);
    void flagClicked(int row, bool checked);
    void ItemDescriptionEditExit();
    void ItemTypeComboBoxChange(int index);
    void ItemTypeComboBoxExit();
    void LoadButtonClick();

    ItemEditModel* m_items;
    FileDialog OpenDialog1;
    FileDialog SaveDialog1;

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
