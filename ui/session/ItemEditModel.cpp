/*
 * Keeps an item editor's view of one character's items: a cell table built from the session's item
 * document in size tables fixed at construction, the selected place and item, and the Find Items
 * matcher. Selection calls only look cells up and signal. Every change goes through the session,
 * either by step or by the session's edit, so each one is a single history step, and the step
 * lambdas update both the document and m_cells. m_selectedItem points into the document, so
 * changes clear or reset it around anything that destroys items, and rebuild finds it again from
 * the selected place whenever the session replaces the items.
 */
#include "ItemEditModel.h"

#include "CharacterSession.h"

namespace quillet::ui {

// The size tables are built once here from ignoreItemSizes and never rebuilt, so every later cell
// table uses the same sizes.
ItemEditModel::ItemEditModel(CharacterSession& session, bool ignoreItemSizes, QObject* parent)
    : QObject(parent), m_session(&session), m_ignoreItemSizes(ignoreItemSizes),
      m_sizes(buildItemSizeTables(ignoreItemSizes))
{
    // Told before any view refills, so views never see a cell pointing at an
    // item that has gone.
    connect(&session, &CharacterSession::itemsReplaced, this, &ItemEditModel::rebuild);
    // Fills the cells and the selected item before any view asks for them.
    rebuild();
}

CharacterSession& ItemEditModel::session() const
{
    // Precondition: the session still exists; m_session is a QPointer and turns null once it is
    // destroyed.
    return *m_session;
}

void ItemEditModel::rebuild()
{
    // With the session gone the old cells stay as they were.
    if (!m_session)
        return;
    m_cells = buildCellTables(m_session->itemDocument(), m_sizes);
    // The selected place is kept and only the item is looked up again; equipped slots are read
    // with column 0, so a selection of Equipped, row 3, column 5 reads cell (0, 3).
    m_selectedItem = m_selection.container == ItemContainer::None
                         ? nullptr
                         : m_cells.At(m_selection.container,
                                      m_selection.container == ItemContainer::Equipped ? 0 : m_selection.column,
                                      m_selection.row);
}

void ItemEditModel::selectCell(ItemContainer container, int column, int row)
{
    // Stored as clicked first, so an empty cell stays selected exactly as given.
    m_selection = {container, row, column};
    VarkanItem* item = m_cells.At(container, column, row);
    // For a grid item, GetPosition overwrites the place with its top-left cell: clicking column 2,
    // row 1 of a two-by-two item at column 1, row 0 selects column 1, row 0.
    if (item != nullptr && container != ItemContainer::Belt)
        item->GetPosition(m_selection.container, m_selection.row, m_selection.column);
    m_selectedItem = item;
    emit selectionChanged();
}

void ItemEditModel::selectSlot(int slot)
{
    // The column is not a slot's: it stays as the last grid cell left it.
    m_selection.container = ItemContainer::Equipped;
    m_selection.row = slot;
    m_selectedItem = m_cells.At(ItemContainer::Equipped, 0, slot);
    emit selectionChanged();
}

void ItemEditModel::selectPlace(const Place& place)
{
    VarkanItem* item =
        m_cells.At(place.container, place.container == ItemContainer::Equipped ? 0 : place.column, place.row);
    // Already selected (a paste at the selection): the views have nothing
    // to refill.
    if (place.container == m_selection.container && place.row == m_selection.row
        && place.column == m_selection.column && item == m_selectedItem)
        return;
    m_selection = place;
    m_selectedItem = item;
    emit selectionChanged();
}

bool ItemEditModel::editSelectedItem(const QString& what, const std::function<void(VarkanItem&)>& change)
{
    // With nothing selected or the session gone, no step is made.
    if (m_selectedItem == nullptr || !m_session)
        return false;
    // The lambda uses this local pointer rather than m_selectedItem, which a rebuild resets.
    VarkanItem* item = m_selectedItem;
    return m_session->edit(what, [&](CharacterDocument&) { change(*item); });
}

TypeChangeRefusal ItemEditModel::checkTypeChange(unsigned baseType) const
{
    // An empty selection and an out-of-range type both report Overlap; the table indexing below
    // needs baseType below BaseTypeCount.
    if (m_selectedItem == nullptr || baseType >= BaseTypeCount)
        return TypeChangeRefusal::Overlap;
    return typeChangeCheck(m_cells, m_selection, *m_selectedItem, m_sizes.ItemTypeRows[baseType],
                           m_sizes.ItemTypeColumns[baseType]);
}

void ItemEditModel::changeSelectedType(unsigned baseType)
{
    if (m_selectedItem == nullptr || baseType >= BaseTypeCount || !m_session)
        return;
    VarkanItem* item = m_selectedItem;
    m_session->edit(QStringLiteral("Item Base Type"), [&](CharacterDocument&) {
        // The new size comes from the editor's tables for the new type, not from the item's
        // current size.
        changeItemType(m_cells, m_selection, *item, baseType, m_sizes.ItemTypeRows[baseType],
                       m_sizes.ItemTypeColumns[baseType]);
    });
}

std::optional<VarkanItem> ItemEditModel::copySelected() const
{
    if (m_selectedItem == nullptr)
        return std::nullopt;
    return *m_selectedItem;
}

void ItemEditModel::step(const QString& what, const std::function<void(CharacterDocument&)>& change,
                         bool selectionMoved)
{
    if (!m_session)
        return;
    // The session applies the change and records it as one step; the lambdas passed in also keep
    // m_cells and the selection current.
    m_session->changeItems(what, change);
    // Only moves signal here; putAtSelection and takeOutItem keep the selected place, so they pass
    // false.
    if (selectionMoved)
        emit selectionChanged();
}

void ItemEditModel::putAtSelection(VarkanItem item, const QString& what)
{
    step(
        what,
        [&](CharacterDocument& document) {
            // The selected item is the one replaced; afterwards the selection points at the new
            // item in the same place.
            VarkanItem* replaced = m_selectedItem;
            m_selectedItem = nullptr; // destroyed below if it is replaced
            m_selectedItem = &putItemAtPlace(document, m_cells, m_selection, replaced, std::move(item));
        },
        false);
}

void ItemEditModel::moveItemTo(VarkanItem* item, const Place& to, VarkanItem* replaced, const QString& what)
{
    step(
        what,
        [&](CharacterDocument& document) {
            m_selectedItem = nullptr; // the replaced item is destroyed below
            quillet::moveItem(document, m_cells, *item, to, replaced);
            m_selectedItem = item;
            m_selection = to;
        },
        true);
}

void ItemEditModel::swapItems(VarkanItem* item, const Place& to, VarkanItem* other, const QString& what)
{
    step(
        what,
        [&](CharacterDocument&) {
            // Both items stay in the list and only change places, so no pointer has to be cleared
            // first.
            quillet::swapItems(m_cells, *item, to, *other);
            m_selectedItem = item;
            m_selection = to;
        },
        true);
}

void ItemEditModel::putSwapping(VarkanItem incoming, const Place& otherTo, const QString& what)
{
    // The selected item is the one sent away; with nothing selected there is nothing to swap.
    VarkanItem* other = m_selectedItem;
    if (other == nullptr)
        return;
    step(
        what,
        [&](CharacterDocument& document) {
            // The selected item leaves first, so the incoming item goes into a place with nothing
            // to replace.
            quillet::moveItem(document, m_cells, *other, otherTo, nullptr);
            m_selectedItem = &putItemAtPlace(document, m_cells, m_selection, nullptr, std::move(incoming));
        },
        true);
}

void ItemEditModel::takeOutItem(const VarkanItem* item, const QString& what)
{
    if (!m_session)
        return;
    const CharacterDocument& document = m_session->document();
    // Found by address in the document's list; an address not in it gives an index past the end,
    // and nothing is done.
    const std::size_t index = document.indexOfItem(item);
    if (index >= document.itemListCount())
        return;
    step(
        what,
        [&](CharacterDocument& document) {
            // The selection is cleared only when it is the item taken out; the place stays
            // selected.
            if (m_selectedItem == item)
                m_selectedItem = nullptr;
            // Reached again by index in the document the step hands in, not through the const
            // reference above.
            quillet::removeItem(document, m_cells, &document.Item(index));
        },
        false);
}

StepRefusal ItemEditModel::moveSelectedBy(int dColumn, int dRow)
{
    if (m_selectedItem == nullptr)
        return StepRefusal::NotInGrid;
    // A refused move returns before any step, so the history stays as it was.
    const StepRefusal refusal = stepCheck(m_cells, *m_selectedItem, dColumn, dRow);
    if (refusal != StepRefusal::None)
        return refusal;
    step(
        QStringLiteral("Move Item"),
        [&](CharacterDocument&) {
            stepItem(m_cells, *m_selectedItem, dColumn, dRow);
            // Read back from the item, so the selection follows it to its new top-left cell.
            m_selectedItem->GetPosition(m_selection.container, m_selection.row, m_selection.column);
        },
        true);
    return StepRefusal::None;
}

void ItemEditModel::setFindMarks(std::shared_ptr<const ItemMatcher> matcher)
{
    m_findMarks = std::move(matcher);
    emit findMarksChanged();
}

bool ItemEditModel::isFindMarked(const VarkanItem& item) const
{
    // Marked only while a matcher is set and it accepts both the base type and the item at its
    // place.
    return m_findMarks != nullptr && m_findMarks->matchesType(item.GetBaseType())
           && m_findMarks->matches(item, itemPlace(item));
}

} // namespace quillet::ui
