/*
 * Owns one CharacterDocument, a cached byte image of it (m_bytes) and the image from the last load
 * or save (m_savedBytes). edit() encodes before and after a change and emits changed only when the
 * bytes differ. Item state (size tables, cell tables, the selected place and item) is live only
 * between openItems and closeItems, and rebuildItems refreshes it after a load. Item placement and
 * removal skip the byte comparison and clear m_bytesKnown, so bytes() re-encodes on its next call.
 */
#include "CharacterSession.h"

#include <new>

namespace quillet::ui {

CharacterSession::CharacterSession(QObject* parent) : QObject(parent) {}

LoadResult CharacterSession::load(const std::string& fileName)
{
    const LoadResult result = m_document.Load(fileName);
    if (result == LoadResult::Loaded) {
        markSaved();
        rebuildItems();
    }
    return result;
}

LoadResult CharacterSession::loadRecoveryCopy(const std::string& fileName)
{
    const LoadResult result = m_document.LoadRecoveryCopy(fileName);
    if (result == LoadResult::Loaded) {
        // What the file holds now is not what was recovered: saving puts it back.
        m_bytes = m_document.ToBytes();
        m_bytesKnown = true;
        // Emptied rather than set to the recovered image, so the recovered state does not count as
        // saved.
        m_savedBytes.clear();
        rebuildItems();
    }
    return result;
}

SaveResult CharacterSession::save(const std::string& fileName)
{
    commitPendingEdits();
    const SaveResult result = m_document.Save(fileName, SaveBackup::KeepOriginal);
    if (result.ok())
        markSaved();
    return result;
}

void CharacterSession::markSaved()
{
    m_bytes = m_document.ToBytes();
    m_bytesKnown = true;
    m_savedBytes = m_bytes;
}

const std::vector<std::uint8_t>& CharacterSession::bytes() const
{
    // Encodes lazily: m_bytes is trusted only while m_bytesKnown is set.
    if (!m_bytesKnown) {
        m_bytes = m_document.ToBytes();
        m_bytesKnown = true;
    }
    return m_bytes;
}

bool CharacterSession::edit(Areas areas, const std::function<void(CharacterDocument&)>& change)
{
    // before is a reference to m_bytes, and change touches only the document, so before keeps the
    // old image until m_bytes is reassigned below.
    const std::vector<std::uint8_t>& before = bytes();
    change(m_document);
    std::vector<std::uint8_t> after = m_document.ToBytes();
    // A change that alters no byte (say, setting a value already stored) returns false and emits
    // nothing.
    if (after == before)
        return false;
    m_bytes = std::move(after);
    emit changed(areas);
    return true;
}

void CharacterSession::openItems(bool ignoreItemSizes)
{
    m_itemsOpen = true;
    m_ignoreItemSizes = ignoreItemSizes;
    // Size tables are built only here, so a different ignoreItemSizes needs another openItems
    // call.
    m_sizes = buildItemSizeTables(ignoreItemSizes);
    m_selection = {};
    m_selectedItem = nullptr;
    rebuildItems();
}

void CharacterSession::closeItems()
{
    m_itemsOpen = false;
    m_cells = {};
    m_selection = {};
    m_selectedItem = nullptr;
}

void CharacterSession::rebuildItems()
{
    // While items are closed the cell tables stay empty and the selection stays cleared.
    if (!m_itemsOpen)
        return;
    // After the rebuild, the selected item is looked up again at the kept place, with Equipped
    // using column 0 and the slot as its row, as selectSlot does.
    m_cells = buildCellTables(m_document, m_sizes);
    // The place stays selected; the item there now, if any, is the selected one.
    m_selectedItem = m_selection.container == ItemContainer::None
                         ? nullptr
                         : m_cells.At(m_selection.container, m_selection.container == ItemContainer::Equipped
                                                                 ? 0
                                                                 : m_selection.column,
                                      m_selection.row);
}

void CharacterSession::selectCell(ItemContainer container, int column, int row)
{
    m_selection = {container, row, column};
    VarkanItem* item = m_cells.At(container, column, row);
    // For any container but Belt, the selection moves to the item's own recorded position, so any
    // cell an item covers selects the same place. Belt keeps the clicked cell.
    if (item != nullptr && container != ItemContainer::Belt)
        item->GetPosition(m_selection.container, m_selection.row, m_selection.column);
    m_selectedItem = item;
    emit selectionChanged();
}

void CharacterSession::selectSlot(int slot)
{
    // The column is not a slot's: it stays as the last grid cell left it.
    m_selection.container = ItemContainer::Equipped;
    m_selection.row = slot;
    m_selectedItem = m_cells.At(ItemContainer::Equipped, 0, slot);
    emit selectionChanged();
}

bool CharacterSession::editSelectedItem(const std::function<void(VarkanItem&)>& change)
{
    // Without a selected item nothing is edited and false is returned.
    if (m_selectedItem == nullptr)
        return false;
    VarkanItem* item = m_selectedItem;
    return edit(Items, [&](CharacterDocument&) { change(*item); });
}

TypeChangeRefusal CharacterSession::checkTypeChange(unsigned baseType) const
{
    // A missing selection or a base type past the size tables is reported as Overlap, which also
    // guards the table indexing below.
    if (m_selectedItem == nullptr || baseType >= BaseTypeCount)
        return TypeChangeRefusal::Overlap;
    return typeChangeCheck(m_cells, m_selection, *m_selectedItem, m_sizes.ItemTypeRows[baseType],
                           m_sizes.ItemTypeColumns[baseType]);
}

void CharacterSession::changeSelectedType(unsigned baseType)
{
    if (m_selectedItem == nullptr || baseType >= BaseTypeCount)
        return;
    VarkanItem* item = m_selectedItem;
    edit(Items, [&](CharacterDocument&) {
        changeItemType(m_cells, m_selection, *item, baseType, m_sizes.ItemTypeRows[baseType],
                       m_sizes.ItemTypeColumns[baseType]);
    });
}

PlacementRefusal CharacterSession::checkPlacement(std::uint32_t rows, std::uint32_t columns) const
{
    return PlacementCheck(m_cells, m_selection, m_selectedItem, rows, columns);
}

bool CharacterSession::roomForNewItem() const
{
    return roomForItem(m_document, m_selectedItem);
}

// Unlike edit(), this always emits changed, whether or not any byte differs.
void CharacterSession::putAtSelection(VarkanItem item)
{
    VarkanItem* replaced = m_selectedItem;
    m_selectedItem = nullptr; // destroyed below if it is replaced
    // The placed item, as putItemAtPlace returns it, becomes the selection.
    m_selectedItem = &putItemAtPlace(m_document, m_cells, m_selection, replaced, std::move(item));
    m_bytesKnown = false;
    emit changed(Items);
}

void CharacterSession::removeSelected()
{
    if (m_selectedItem == nullptr)
        return;
    VarkanItem* item = m_selectedItem;
    // Cleared before the removal, so the selection never points at the removed item.
    m_selectedItem = nullptr;
    removeItem(m_document, m_cells, item);
    m_bytesKnown = false;
    emit changed(Items);
}

std::optional<VarkanItem> CharacterSession::copySelected() const
{
    if (m_selectedItem == nullptr)
        return std::nullopt;
    return *m_selectedItem;
}

} // namespace quillet::ui
