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
        emit itemsReplaced();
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
        emit itemsReplaced();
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
    emit itemsReplaced();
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
        emit itemsReplaced();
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
        emit itemsReplaced();
    // Only what differs refills: undoing a level leaves the item editor be.
    emit changed(CharacterParts::fromInt(parts));
    updateModified();
    return replaced;
}

void CharacterSession::changeItems(const QString& what, const std::function<void(CharacterDocument&)>& change)
{
    std::vector<std::uint8_t> before = takeBytes();
    change(m_document);
    record(what, std::move(before));
    emit changed(ItemsPart);
    updateModified();
}

} // namespace quillet::ui
