#pragma once

#include <optional>

#include <QMdiSubWindow>
#include <QPointer>

#include "ItemCells.h"
#include "VarkanItem.h"

namespace quillet::ui {

class CharacterSession;
class EquippedFigure;
class ExitEvents;
class ItemEditModel;
class ItemGridsPanel;
class ItemPropertiesPanel;

// The items of one character: the four containers as grids, the equipped
// slots as a figure, and the selected item's properties. A view of the
// character's session, through its own model of the cells and the selection.
class TItemEditForm : public QMdiSubWindow {
    Q_OBJECT

public:
    // Both arguments are fixed for the window's life. Without a session the
    // editor closes itself at once; it closes with its character too.
    TItemEditForm(CharacterSession* session, bool ignoreItemSizes, QWidget* parent = nullptr);
    ~TItemEditForm() override;

    CharacterSession* session() const;
    // The cells and the selection this editor works on; nullptr without a
    // session.
    ItemEditModel* items() const;
    bool IgnoreItemSizes() const { return m_ignoreItemSizes; }
    // The caption: the warning, then " - " and the character's caption with
    // its modified mark, so two editors are told apart.
    void showCharacterCaption(const QString& caption, bool modified);

    // The selection, for tests.
    ItemContainer SelectedContainer() const;
    int SelectedRow() const;
    int SelectedColumn() const;
    VarkanItem* SelectedItem() const;
    const CellTables& Cells() const;

    // Applies a value still being typed in one of the editor's boxes, as
    // leaving the box would.
    void commitEdit();

    // Gives the keyboard focus to the grid or figure holding the selection,
    // for a selection made from elsewhere (Find Items).
    void focusSelection();

    // Export... and Remove of the selected item, as the editor's buttons do.
    void exportSelectedItem();
    void removeSelectedItem();

signals:
    // A right click or the menu key on a cell or slot, once it is selected;
    // `at` is where the menu goes, in global coordinates.
    void cellMenuRequested(const QPoint& at);

protected:
    void closeEvent(QCloseEvent* event) override; // FormClose

private:
    void buildControls();
    // Grids, figure and properties from the session.
    void showItems();

    QPointer<CharacterSession> m_session;
    ItemEditModel* m_items = nullptr;
    const bool m_ignoreItemSizes;
    ExitEvents* m_exits = nullptr;
    ItemGridsPanel* m_grids = nullptr;
    EquippedFigure* m_figure = nullptr;
    ItemPropertiesPanel* m_properties = nullptr;
};

} // namespace quillet::ui
