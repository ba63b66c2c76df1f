#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <QObject>
#include <QPointer>
#include <QString>

#include "BaseTypes.h"
#include "ItemCells.h"
#include "ItemQuery.h"
#include "VarkanItem.h"

namespace quillet::ui {

class CharacterSession;

// The items of one character as an item editor works on them: which item
// covers each cell and slot, in the sizes the editor was opened with (fixed
// from opening to closing), the selected place, and the items Find Items
// marks. The character session keeps the document and its history; every
// change made here is one step of it, and whatever changes the items there
// (an edit, an undo, a load) the cells follow before any view refills.
//
// The item operations below do no checking of their own: ItemMoves owns the
// rules and calls them once a move has passed.
class ItemEditModel : public QObject {
    Q_OBJECT

public:
    ItemEditModel(CharacterSession& session, bool ignoreItemSizes, QObject* parent = nullptr);

    CharacterSession& session() const;
    bool ignoreItemSizes() const { return m_ignoreItemSizes; }
    const ItemSizeTables& sizes() const { return m_sizes; }
    const CellTables& cells() const { return m_cells; }

    const Place& selection() const { return m_selection; }
    VarkanItem* selectedItem() const { return m_selectedItem; }
    // A grid cell selects the item covering it and moves to its top-left
    // cell; an empty cell stays selected for a load or paste. The belt keeps
    // the cell as clicked.
    void selectCell(ItemContainer container, int column, int row);
    void selectSlot(int slot);
    // A place selected exactly as given, not moved to the top-left cell of
    // the item covering it, which is the selected item: where an arriving
    // item's corner goes.
    void selectPlace(const Place& place);

    // Changes the selected item; false when nothing is selected or no byte
    // changed.
    bool editSelectedItem(const QString& what, const std::function<void(VarkanItem&)>& change);
    TypeChangeRefusal checkTypeChange(unsigned baseType) const;
    // Gives the selected item a base type that passed checkTypeChange.
    void changeSelectedType(unsigned baseType);
    std::optional<VarkanItem> copySelected() const;

    // Puts an item at the selection, replacing the selected one, and selects it.
    void putAtSelection(VarkanItem item, const QString& what);
    // Moves an item of this character to `to`, taking `replaced` out, as one
    // step; the item is selected at its new place.
    void moveItemTo(VarkanItem* item, const Place& to, VarkanItem* replaced, const QString& what);
    // Two items of this character change places, as one step; `item` is
    // selected at its new place.
    void swapItems(VarkanItem* item, const Place& to, VarkanItem* other, const QString& what);
    // The selected item goes to `otherTo` and `incoming` takes its place, as
    // one step.
    void putSwapping(VarkanItem incoming, const Place& otherTo, const QString& what);
    // Takes an item out as one step; the selection stays where it is.
    void takeOutItem(const VarkanItem* item, const QString& what);
    // Moves the selected item one cell in its grid, as one step named "Move
    // Item", and keeps it selected at its new place; refused as stepCheck
    // says (NotInGrid when nothing is selected), changing nothing.
    StepRefusal moveSelectedBy(int dColumn, int dRow);

    // While Find Items is open, the items it matches; nullptr marks none.
    void setFindMarks(std::shared_ptr<const ItemMatcher> matcher);
    bool isFindMarked(const VarkanItem& item) const;

signals:
    void selectionChanged();
    void findMarksChanged();

private:
    // The cells from the list again; the place stays selected, and the item
    // there now, if any, is the selected one.
    void rebuild();
    // One step of the character made here; the selection is told when it
    // moved with an item.
    void step(const QString& what, const std::function<void(CharacterDocument&)>& change, bool selectionMoved);

    QPointer<CharacterSession> m_session;
    bool m_ignoreItemSizes = false;
    ItemSizeTables m_sizes{};
    CellTables m_cells;
    Place m_selection;
    VarkanItem* m_selectedItem = nullptr;
    std::shared_ptr<const ItemMatcher> m_findMarks;
};

} // namespace quillet::ui
