#include "CharacterSession.h"

#include <new>
#include <utility>
#include <vector>

#include <QFile>
#include <QSignalBlocker>

#include "CharacterCodec.h"
#include "CharacterParts.h"
#include "HistoryStep.h"

namespace quillet::ui {

CharacterSession::CharacterSession(QObject* parent) : QObject(parent)
{
    m_history.setUndoLimit(HistoryLimit);
    m_modifiedCheck.setSingleShot(true);
    m_modifiedCheck.setInterval(0);
    connect(&m_modifiedCheck, &QTimer::timeout, this, &CharacterSession::checkModified);
    // A new character is the empty one with the name its window shows, as if
    // a file of those bytes had been opened: nothing to save until it changes.
    m_document.SetCharName(NewCharacterName);
    markSaved();
}

LoadResult CharacterSession::load(const std::string& fileName, SaveFileRefusal* refusal)
{
    const std::string before = this->fileName();
    const LoadResult result = m_file.load(fileName, m_document, refusal);
    if (result == LoadResult::Loaded) {
        m_history.clear();
        markSaved();
        rebuildItems();
        updateModified();
        updateFileName(before);
    }
    return result;
}

LoadResult CharacterSession::loadRecoveryCopy(const std::string& fileName)
{
    const std::string before = this->fileName();
    const LoadResult result = m_file.loadRecoveryCopy(fileName, m_document);
    if (result == LoadResult::Loaded) {
        m_history.clear();
        // What the file holds now is not what was recovered: saving puts it back.
        m_bytes = CharacterCodec::encode(m_document);
        m_bytesKnown = true;
        m_savedBytes.clear();
        rebuildItems();
        updateModified();
        updateFileName(before);
    }
    return result;
}

void CharacterSession::loadKeptAside(const std::string& fileName, std::span<const std::uint8_t> bytes,
                                     std::vector<std::uint8_t> onDisk, const fileio::DiskFingerprint* disk)
{
    const std::string before = this->fileName();
    if (fileName.empty()) {
        // A character never saved keeps no binding: Save asks where.
        m_document = CharacterCodec::decode(bytes);
    } else {
        m_file.adoptKeptAside(m_document, CharacterCodec::decode(bytes), fileName, disk);
    }
    m_history.clear();
    m_bytes.assign(bytes.begin(), bytes.end());
    m_bytesKnown = true;
    // Against the file as it is now, so Review shows what a save would
    // change; a new character against the new one.
    m_savedBytes = fileName.empty() ? CharacterSession().m_savedBytes : std::move(onDisk);
    rebuildItems();
    updateModified();
    updateFileName(before);
}

namespace {

std::vector<ItemRecord> recordsOf(const CharacterDocument& document)
{
    std::vector<ItemRecord> records;
    records.reserve(document.itemListCount());
    for (std::size_t i = 0; i < document.itemListCount(); ++i)
        records.push_back(document.Item(i).Raw());
    return records;
}

} // namespace

std::vector<ItemRecord> CharacterSession::itemRecords() const
{
    return recordsOf(m_document);
}

std::vector<ItemRecord> CharacterSession::savedItemRecords() const
{
    return recordsOf(lastSaved());
}

SaveResult CharacterSession::save(const std::string& fileName)
{
    commitPendingEdits();
    const std::string before = this->fileName();
    const SaveResult result = m_file.save(m_document, fileName, SaveBackup::KeepOriginal);
    if (result.ok()) {
        markSaved();
        updateModified();
    }
    updateFileName(before);
    if (result.error == SaveError::None || result.error == SaveError::WriteFailed)
        emit nameWritten();
    if (result.ok())
        emit saved(QString::fromStdString(this->fileName()));
    return result;
}

void CharacterSession::updateModified()
{
    // Until the bytes are made again, the check waits for the burst to end.
    if (!m_bytesKnown) {
        m_modifiedCheck.start();
        return;
    }
    checkModified();
}

void CharacterSession::checkModified()
{
    m_modifiedCheck.stop();
    const bool modified = isModified();
    if (modified == m_modified)
        return;
    m_modified = modified;
    emit modifiedChanged(modified);
}

void CharacterSession::updateFileName(const std::string& before)
{
    if (fileName() != before)
        emit fileNameChanged(QFile::decodeName(QByteArray::fromStdString(fileName())));
}

void CharacterSession::markSaved()
{
    m_bytes = CharacterCodec::encode(m_document);
    m_bytesKnown = true;
    m_savedBytes = m_bytes;
}

const std::vector<std::uint8_t>& CharacterSession::bytes() const
{
    if (!m_bytesKnown) {
        m_bytes = CharacterCodec::encode(m_document);
        m_bytesKnown = true;
    }
    return m_bytes;
}

std::vector<std::uint8_t> CharacterSession::takeBytes()
{
    bytes();
    m_bytesKnown = false;
    return std::move(m_bytes);
}

bool CharacterSession::edit(const QString& what, const std::function<void(CharacterDocument&)>& change, bool typing)
{
    const std::vector<std::uint8_t>& before = bytes();
    change(m_document);
    std::vector<std::uint8_t> after = CharacterCodec::encode(m_document);
    // Read from the bytes, not from the document decoded again: one pass
    // over a file of many items, as the plain comparison was.
    const auto parts = CharacterParts::fromInt(differingParts(before, after));
    if (!parts)
        return false;
    record(what, std::exchange(m_bytes, std::move(after)), typing);
    // An edit of the items may have moved or taken out any of them (a mend
    // of Check Character does): the cells follow the list again.
    if (parts.testFlag(ItemsPart))
        rebuildItems();
    emit changed(parts);
    updateModified();
    return true;
}

void CharacterSession::record(const QString& what, std::vector<std::uint8_t> before, bool typing)
{
    // The step before this edit ended where this one starts.
    if (m_wholeStep != nullptr)
        m_wholeStep->settle(before);
    m_history.push(new HistoryStep(*this, what, std::move(before), typing));
    keepWithinBudget();
}

void CharacterSession::keepWithinBudget()
{
    if (m_historyBytes <= m_historyBudget)
        return;
    std::size_t total = m_historyBytes;
    const int count = m_history.count();
    int dropped = 0;
    while (total > m_historyBudget && dropped < count - 1)
        total -= static_cast<const HistoryStep*>(m_history.command(dropped++))->memoryBytes();
    if (dropped == 0)
        return;
    // QUndoStack drops its oldest commands only through its count limit,
    // which it lets change only while empty. So the steps kept move to new
    // commands, the stack is cleared and they are pushed again in order;
    // each is done already, so pushing changes nothing. Just after a push
    // every step is done and there is nothing to redo. Views hear of the
    // last push alone, which leaves the stack as they knew it, minus the
    // oldest steps.
    std::vector<HistoryStep*> kept;
    kept.reserve(static_cast<std::size_t>(count - dropped));
    for (int i = dropped; i < count; ++i) {
        // The steps are ours; the stack hands them out only as const.
        kept.push_back(new HistoryStep(*const_cast<HistoryStep*>(
            static_cast<const HistoryStep*>(m_history.command(i)))));
    }
    m_restacking = true;
    {
        const QSignalBlocker quiet(m_history);
        m_history.clear();
        for (std::size_t i = 0; i + 1 < kept.size(); ++i)
            m_history.push(kept[i]);
    }
    m_history.push(kept.back());
    m_restacking = false;
}

void CharacterSession::undo()
{
    commitPendingEdits();
    m_history.undo();
}

void CharacterSession::redo()
{
    commitPendingEdits();
    m_history.redo();
}

std::vector<std::uint8_t> CharacterSession::exchangeContents(std::vector<std::uint8_t> bytes)
{
    std::vector<std::uint8_t> replaced = takeBytes();
    const unsigned parts = CharacterCodec::replaceContents(m_document, bytes);
    m_bytes = std::move(bytes);
    m_bytesKnown = true;
    // Other items are new objects: the cells and the selection point at them
    // afresh. The same items are the same objects.
    if (parts & ItemsPart)
        rebuildItems();
    // Only what differs refills: undoing a level leaves the item editor be.
    emit changed(CharacterParts::fromInt(parts));
    updateModified();
    return replaced;
}

void CharacterSession::openItems(bool ignoreItemSizes)
{
    m_itemsOpen = true;
    m_ignoreItemSizes = ignoreItemSizes;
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
    if (!m_itemsOpen)
        return;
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

bool CharacterSession::editSelectedItem(const QString& what, const std::function<void(VarkanItem&)>& change)
{
    if (m_selectedItem == nullptr)
        return false;
    VarkanItem* item = m_selectedItem;
    return edit(what, [&](CharacterDocument&) { change(*item); });
}

TypeChangeRefusal CharacterSession::checkTypeChange(unsigned baseType) const
{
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
    edit(QStringLiteral("Item Base Type"), [&](CharacterDocument&) {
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

void CharacterSession::recordItemStep(const QString& what, std::vector<std::uint8_t> before, bool selectionMoved)
{
    record(what, std::move(before));
    emit changed(ItemsPart);
    if (selectionMoved)
        emit selectionChanged();
    updateModified();
}

void CharacterSession::putAtSelection(VarkanItem item, const QString& what)
{
    std::vector<std::uint8_t> before = takeBytes();
    VarkanItem* replaced = m_selectedItem;
    m_selectedItem = nullptr; // destroyed below if it is replaced
    m_selectedItem = &putItemAtPlace(m_document, m_cells, m_selection, replaced, std::move(item));
    recordItemStep(what, std::move(before), false);
}

void CharacterSession::removeSelected(const QString& what)
{
    if (m_selectedItem == nullptr)
        return;
    std::vector<std::uint8_t> before = takeBytes();
    VarkanItem* item = m_selectedItem;
    m_selectedItem = nullptr;
    removeItem(m_document, m_cells, item);
    recordItemStep(what, std::move(before), false);
}

StepRefusal CharacterSession::moveSelectedBy(int dColumn, int dRow)
{
    if (m_selectedItem == nullptr)
        return StepRefusal::NotInGrid;
    const StepRefusal refusal = stepCheck(m_cells, *m_selectedItem, dColumn, dRow);
    if (refusal != StepRefusal::None)
        return refusal;
    std::vector<std::uint8_t> before = takeBytes();
    stepItem(m_cells, *m_selectedItem, dColumn, dRow);
    m_selectedItem->GetPosition(m_selection.container, m_selection.row, m_selection.column);
    record(QStringLiteral("Move Item"), std::move(before));
    emit changed(ItemsPart);
    emit selectionChanged();
    updateModified();
    return StepRefusal::None;
}

void CharacterSession::selectPlace(const Place& place)
{
    m_selection = place;
    m_selectedItem =
        m_cells.At(place.container, place.container == ItemContainer::Equipped ? 0 : place.column, place.row);
    emit selectionChanged();
}

void CharacterSession::moveItemTo(VarkanItem* item, const Place& to, VarkanItem* replaced, const QString& what)
{
    std::vector<std::uint8_t> before = takeBytes();
    m_selectedItem = nullptr; // the replaced item is destroyed below
    quillet::moveItem(m_document, m_cells, *item, to, replaced);
    m_selectedItem = item;
    m_selection = to;
    recordItemStep(what, std::move(before), true);
}

void CharacterSession::swapItems(VarkanItem* item, const Place& to, VarkanItem* other, const QString& what)
{
    std::vector<std::uint8_t> before = takeBytes();
    quillet::swapItems(m_cells, *item, to, *other);
    m_selectedItem = item;
    m_selection = to;
    recordItemStep(what, std::move(before), true);
}

void CharacterSession::putSwapping(VarkanItem incoming, const Place& otherTo, const QString& what)
{
    VarkanItem* other = m_selectedItem;
    if (other == nullptr)
        return;
    std::vector<std::uint8_t> before = takeBytes();
    quillet::moveItem(m_document, m_cells, *other, otherTo, nullptr);
    m_selectedItem = &putItemAtPlace(m_document, m_cells, m_selection, nullptr, std::move(incoming));
    recordItemStep(what, std::move(before), true);
}

void CharacterSession::takeOutItem(const VarkanItem* item, const QString& what)
{
    const std::size_t index = m_document.indexOfItem(item);
    if (index >= m_document.itemListCount())
        return;
    std::vector<std::uint8_t> before = takeBytes();
    if (m_selectedItem == item)
        m_selectedItem = nullptr;
    quillet::removeItem(m_document, m_cells, &m_document.Item(index));
    recordItemStep(what, std::move(before), false);
}

std::optional<VarkanItem> CharacterSession::copySelected() const
{
    if (m_selectedItem == nullptr)
        return std::nullopt;
    return *m_selectedItem;
}

void CharacterSession::setFindMarks(std::shared_ptr<const ItemMatcher> matcher)
{
    m_findMarks = std::move(matcher);
    emit findMarksChanged();
}

bool CharacterSession::isFindMarked(const VarkanItem& item) const
{
    return m_findMarks != nullptr && m_findMarks->matchesType(item.GetBaseType())
           && m_findMarks->matches(item, itemPlace(item));
}

} // namespace quillet::ui
