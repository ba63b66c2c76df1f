/*
 * Keeps the vault in memory, writes it to its JSON file after each change, and follows the
 * characters that take items out of it or give items into it. Each change goes through change: it
 * refuses when read-only, holds a lock file, reads the file again if another editor wrote it,
 * edits a copy of the Vault, writes it with keep and only then may push a VaultStep for undo.
 * Taken and given items carry a VaultMark with this editor and a holder serial from follow;
 * followEdits tracks in m_heldNow and m_inFile whether the character holds each marked item in
 * memory and in its saved file, and settle and settleDeadMarks drop marked items a file now holds
 * and unmark the rest. m_onClipboard holds items cut for a paste so no other take succeeds
 * meanwhile.
 */
#include "VaultSession.h"

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <tuple>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUndoCommand>

#include "CharacterText.h"
#include "FileIO.h"
#include "ItemFile.h"
#include "CharacterFile.h"
#include "CharacterSession.h"
#include "FileLock.h"
#include "MoveRefusal.h"
#include "VaultFile.h"
#include "VaultMarks.h"

namespace quillet::ui {

namespace {

// The one wording of a refusal every way of moving items shares.
QString wordsOf(MoveRefusal refusal)
{
    return QString::fromUtf8(refusalWords(refusal).text);
}

// One change of the vault: its pages before and after, whole; a vault is
// small, and a whole side undoes any change exactly.
class VaultStep : public QUndoCommand {
public:
    VaultStep(VaultSession& session, const QString& what, std::vector<VaultPage> before,
              std::vector<VaultPage> after)
        : QUndoCommand(what), m_session(session), m_before(std::move(before)), m_after(std::move(after))
    {
    }

    // Goes through apply, which keeps marks with their items and refuses when a marked item would
    // vanish, so an undo can leave the vault as it is.
    void undo() override { m_session.apply(m_before); }
    void redo() override
    {
        // The change was made and written before the step was pushed.
        if (m_first) {
            m_first = false;
            return;
        }
        m_session.apply(m_after);
    }

private:
    VaultSession& m_session;
    std::vector<VaultPage> m_before;
    std::vector<VaultPage> m_after;
    bool m_first = true;
};

QString refusalText(PageRefusal refusal)
{
    switch (refusal) {
    case PageRefusal::HasItems:
        return QStringLiteral("A page that holds items cannot be removed.");
    case PageRefusal::LastPage:
        return QStringLiteral("The vault keeps at least one page.");
    case PageRefusal::EmptyName:
        return QStringLiteral("A page needs a name.");
    case PageRefusal::NoSuchPage:
        return QStringLiteral("There is no such page.");
    // None has no text; callers only ask for it on a refusal.
    case PageRefusal::None:
        break;
    }
    return {};
}

} // namespace

QString vaultFilePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("quillet/vault.json"));
}

VaultSession::VaultSession(const ItemSizeTables& sizes, QString fileName, std::uint64_t editor, QObject* parent)
    : QObject(parent), m_sizes(sizes), m_fileName(std::move(fileName)), m_editor(editor), m_vault(sizes)
{
}

VaultSession::~VaultSession() = default;

bool VaultSession::load()
{
    // Each load starts afresh: an earlier reason and the old disk fingerprint are dropped.
    m_readOnlyReason.clear();
    m_disk.reset();
    const std::string path = m_fileName.toStdString();
    int error = 0;
    // Only a missing file means no vault yet; any other failure to look goes on to the read and
    // ends read-only with the system's text.
    if (!fileio::nodeAt(path, error) && error == ENOENT) {
        emit changed();
        return true; // no vault yet: one empty page, written on the first change
    }
    auto disk = std::make_unique<fileio::DiskFingerprint>();
    const auto bytes = fileio::readRegularFile(path, VaultFileMaxSize, disk.get());
    if (bytes)
        m_disk = std::move(disk);
    if (!bytes) {
        m_readOnlyReason = error != 0 ? QString::fromLocal8Bit(std::strerror(error))
                                      : QStringLiteral("it is not a file Quillet can read whole");
    } else {
        VaultRead read =
            parseVault(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), m_sizes);
        // On a problem the pages in memory stay as they were, and the problem becomes the
        // read-only reason.
        if (read.problem.empty()) {
            // Items still where they were keep their ids, so a window's
            // selection and what a change names stay on the same item.
            std::map<std::tuple<std::size_t, int, int, ItemRecord>, std::uint64_t> known;
            for (std::size_t p = 0; p < m_vault.pages().size(); ++p)
                for (const VaultItem& item : m_vault.pages()[p].items)
                    known.emplace(std::tuple(p, item.column, item.row, item.record), item.id);
            for (std::size_t p = 0; p < read.pages.size(); ++p)
                for (VaultItem& item : read.pages[p].items)
                    if (const auto it = known.find(std::tuple(p, item.column, item.row, item.record));
                        it != known.end())
                        item.id = it->second;
            m_vault.replacePages(std::move(read.pages));
        }
        m_readOnlyReason = QString::fromStdString(read.problem);
    }
    // Marks whose item is gone, or now someone else's, are no longer here.
    forgetUnmarked();
    // Clipboard holds on items no longer in the vault are dropped.
    m_onClipboard.removeIf([this](std::uint64_t id) { return !m_vault.find(id); });
    emit changed();
    return !isReadOnly();
}

void VaultSession::forgetUnmarked()
{
    // An id counts as unmarked when its item is gone or has no mark.
    const auto unmarked = [this](std::uint64_t id) {
        const VaultItem* item = m_vault.item(id);
        return item == nullptr || !item->mark;
    };
    m_heldNow.removeIf(unmarked);
    m_inFile.removeIf(unmarked);
}

bool VaultSession::refuse(const QString& why)
{
    // Always false, so a change can end with return refuse(...); the text stays in m_lastError for
    // importItemFiles and settle.
    m_lastError = why;
    emit message(why);
    return false;
}

bool VaultSession::changedOnDisk() const
{
    const std::string path = m_fileName.toStdString();
    // With a fingerprint any change of the file counts; without one, the file merely existing
    // counts, as when none was there at load.
    if (m_disk)
        return fileio::diskChanged(path, *m_disk) != fileio::DiskChange::Unchanged;
    int error = 0;
    return fileio::nodeAt(path, error).has_value();
}

bool VaultSession::catchUp()
{
    if (!changedOnDisk())
        return true;
    // Another editor (on another display, say) wrote it: its items are
    // read in first and this change is made on top of them. The history
    // held pages without them, so undoing through it would drop them.
    m_history.clear();
    // A read that fails makes the vault read-only, and this change is refused.
    if (!load())
        return refuse(QStringLiteral("The vault is read-only: %1").arg(m_readOnlyReason));
    emit message(QStringLiteral("The vault was changed by another editor; Quillet read it again first."));
    return true;
}

bool VaultSession::write(const std::vector<VaultPage>& pages)
{
    const std::string path = m_fileName.toStdString();
    fileio::WriteFailure why;
    // The backup is tried once per session; any status but Failed goes on to the write.
    if (!m_backedUp) {
        // Kept once, as a save file's first backup is: the vault as it was
        // before this program first changed it.
        const auto backup = fileio::backUpOnce(path, VaultFileMaxSize, &why);
        if (backup == fileio::BackupStatus::Failed)
            return refuse(QStringLiteral("Could not write the vault: %1")
                              .arg(QString::fromStdString(fileio::failureText(why, path + ".bak"))));
        m_backedUp = true;
    }
    const std::string json = vaultJson(pages);
    auto written = std::make_unique<fileio::DiskFingerprint>();
    // The new fingerprint is kept only after a successful write, so the next changedOnDisk does
    // not take this editor's own write for another's.
    const auto status = fileio::replaceFileContents(
        path, std::span(reinterpret_cast<const std::uint8_t*>(json.data()), json.size()),
        written.get(), &why);
    if (status != fileio::WriteStatus::Written)
        return refuse(QStringLiteral("Could not write the vault: %1")
                          .arg(QString::fromStdString(fileio::failureText(why, path))));
    m_disk = std::move(written);
    return true;
}

bool VaultSession::apply(const std::vector<VaultPage>& pages)
{
    // No name: the change is written but pushed as no new step, as undo and redo call this.
    return change(QString(), [&](Vault& vault) {
        // The marks are not the history's: they stay with their items, and
        // an item some character holds or gave is not undone away.
        std::map<std::uint64_t, VaultMark> marks;
        for (const VaultPage& page : vault.pages())
            for (const VaultItem& item : page.items)
                if (item.mark)
                    marks.emplace(item.id, *item.mark);
        // Each target item takes the mark its id has now; a matched mark is erased, so any left
        // belong to items the target pages lack. Example: undoing a Put after that item was taken
        // leaves its mark unmatched, and the undo is refused rather than dropping an item a
        // character holds.
        std::vector<VaultPage> next = pages;
        for (VaultPage& page : next)
            for (VaultItem& item : page.items) {
                const auto mark = marks.find(item.id);
                item.mark = mark != marks.end() ? std::optional(mark->second) : std::nullopt;
                if (mark != marks.end())
                    marks.erase(mark);
            }
        if (!marks.empty())
            return refuse(refusalFor(marks.begin()->first));
        return vault.replacePages(std::move(next));
    });
}

bool VaultSession::keep(Vault next)
{
    // Written first: if the file cannot be written, memory keeps the old vault and nothing
    // changes.
    if (!write(next.pages()))
        return false;
    // The whole vault is kept, not only its pages: its count of item ids
    // goes on from there.
    m_vault = std::move(next);
    forgetUnmarked();
    m_onClipboard.removeIf([this](std::uint64_t id) { return !m_vault.find(id); });
    emit changed();
    return true;
}

template <typename Change>
bool VaultSession::change(const QString& what, Change&& edit)
{
    m_lastError.clear();
    if (isReadOnly())
        return refuse(QStringLiteral("The vault is read-only: %1").arg(m_readOnlyReason));
    // The folder is made first, as the lock file lies in it.
    QDir().mkpath(QFileInfo(m_fileName).absolutePath());
    fileio::WriteFailure why;
    const std::string lockPath = m_fileName.toStdString() + ".lock";
    // Held for the rest of this call, so reading again, editing and writing happen as one step no
    // other editor can come between; a lock held elsewhere gives up after five seconds.
    const auto lock = fileio::FileLock::take(lockPath, std::chrono::seconds(5), &why);
    if (!lock && why.cause == fileio::WriteFailure::Cause::InUse)
        return refuse(QStringLiteral("The vault is busy in another editor; try again."));
    if (!lock)
        return refuse(QStringLiteral("Could not write the vault: %1")
                          .arg(QString::fromStdString(fileio::failureText(why, lockPath))));
    if (!catchUp())
        return false;
    // The edit works on a copy: a refusal inside it leaves m_vault untouched.
    Vault next = m_vault;
    if (!edit(next))
        return false;
    // Taken after catchUp, so the step undoes only this change on top of what was read.
    std::vector<VaultPage> before = m_vault.pages();
    if (!keep(std::move(next)))
        return false;
    // Unnamed changes (marks, undo, settling) leave no step in the history.
    if (!what.isEmpty())
        m_history.push(new VaultStep(*this, what, std::move(before), m_vault.pages()));
    return true;
}

bool VaultSession::put(const VaultPlace& place, const ItemRecord& record, const QString& what)
{
    return change(what, [&](Vault& vault) {
        return vault.put(place, withoutPlace(record)) ? true : refuse(wordsOf(MoveRefusal::NotOnPage));
    });
}

bool VaultSession::putAnywhere(const ItemRecord& record, const QString& what, VaultPlace* where)
{
    std::optional<VaultPlace> placed;
    const bool done = change(what, [&](Vault& vault) {
        placed = vault.firstFreePlace(vault.sizeOf(record));
        if (!placed)
            return refuse(wordsOf(MoveRefusal::NoPageRoom));
        return vault.put(*placed, withoutPlace(record)).has_value();
    });
    // A refused change leaves *where as it was.
    if (done && where)
        *where = *placed;
    return done;
}

bool VaultSession::remove(std::uint64_t id, const QString& what)
{
    // Checked before taking the lock, for a quick refusal with the holder's name.
    if (const QString why = refusalFor(id); !why.isEmpty())
        return refuse(why);
    return change(what, [&](Vault& vault) {
        const auto at = vault.find(id);
        if (at && vault.pages()[at->first].items[at->second].mark)
            return refuse(refusalFor(id)); // marked meanwhile by another editor
        return at && vault.take(at->first, at->second);
    });
}
VaultSession::Batch VaultSession::importItemFiles(const QStringList& files)
{
    Batch batch;
    std::vector<ItemRecord> records;
    // Files are read before the lock; an unreadable one is refused with its reason and the rest
    // are placed one by one in the first free place, so a batch can be placed in part.
    for (const QString& file : files) {
        const ItemFileReadResult read = readItemFile(file.toStdString());
        if (read.item)
            records.push_back(read.item->Raw());
        else
            batch.refused << QString::fromStdString(read.reason);
    }
    QStringList noRoom;
    const bool kept = change(QStringLiteral("Import Folder"), [&](Vault& vault) {
        for (std::size_t i = 0; i < records.size(); ++i) {
            const auto place = vault.firstFreePlace(vault.sizeOf(records[i]));
            if (place && vault.put(*place, withoutPlace(records[i])))
                ++batch.done;
            else
                noRoom << QString::fromStdString(text::itemTypeName(VarkanItem(records[i]).GetBaseType()));
        }
        // Nothing placed returns false without refuse, so m_lastError stays empty and the no-room
        // list is reported below; a refusal from change itself sets it and means nothing was
        // written.
        return batch.done > 0;
    });
    if (!kept && !m_lastError.isEmpty()) {
        // Not written: none of them is in the vault.
        batch.done = 0;
        batch.refused << m_lastError;
        return batch;
    }
    for (const QString& type : noRoom)
        batch.refused << QStringLiteral("%1: no page of the vault has room for it").arg(type);
    return batch;
}

VaultSession::Batch VaultSession::exportPage(std::size_t page, const QString& folder) const
{
    Batch batch;
    // A page out of range gives an empty batch.
    if (page >= m_vault.pages().size())
        return batch;
    const VaultPage& shown = m_vault.pages()[page];
    // Characters no file system takes in a name become dashes.
    QString pageName = QString::fromStdString(shown.name);
    // Example: a page named A/B with an item at column 2, row 3 gives a file name starting A-B
    // 2,3.
    for (QChar& c : pageName)
        if (QStringLiteral("/\\:*?\"<>|").contains(c) || c.unicode() < 0x20)
            c = QLatin1Char('-');
    for (const VaultItem& kept : shown.items) {
        VarkanItem item(kept.record);
        const CellSize size = m_vault.sizeOf(kept.record);
        // The sizes come from the vault's table and are set before the item is written.
        item.SetRows(size.rows);
        item.SetColumns(size.columns);
        QString type = QString::fromStdString(text::itemTypeName(item.GetBaseType()));
        type.replace(QLatin1Char('/'), QLatin1Char('-'));
        const QString name = QStringLiteral("%1 %2,%3 %4.ite").arg(pageName).arg(kept.column).arg(kept.row).arg(type);
        const QString path = QDir(folder).filePath(name);
        // An existing file is never written over; that item is refused and the others go on.
        if (QFileInfo::exists(path)) {
            batch.refused << QStringLiteral("%1: a file of that name is already there").arg(name);
            continue;
        }
        fileio::WriteFailure why;
        if (writeItemFile(path.toStdString(), item, &why) == ItemFileWrite::Written)
            ++batch.done;
        else
            batch.refused << QString::fromStdString(fileio::failureText(why, path.toStdString()));
    }
    return batch;
}

bool VaultSession::move(std::uint64_t id, const VaultPlace& to)
{
    return change(QStringLiteral("Move"), [&](Vault& vault) {
        const auto at = vault.find(id);
        // A missing id fails without a message; a place the item cannot take gives the NotOnPage
        // words.
        return at && (vault.move(at->first, at->second, to) || refuse(wordsOf(MoveRefusal::NotOnPage)));
    });
}

bool VaultSession::moveBy(std::uint64_t id, int dColumn, int dRow)
{
    return change(QStringLiteral("Move Item"), [&](Vault& vault) {
        const auto at = vault.find(id);
        if (!at)
            return false;
        const VaultItem& item = vault.pages()[at->first].items[at->second];
        // Stays on the same page. Example: an item at column 4, row 2 with dColumn -1 and dRow 0
        // goes to 3,2, or is refused if the vault does not take it there.
        return vault.move(at->first, at->second, {at->first, item.column + dColumn, item.row + dRow})
               || refuse(wordsOf(MoveRefusal::NotOnPage));
    });
}

bool VaultSession::addPage(const QString& name)
{
    return change(QStringLiteral("Add Page"), [&](Vault& vault) {
        vault.addPage(name.toStdString());
        return true;
    });
}

bool VaultSession::renamePage(std::size_t page, const QString& name)
{
    return change(QStringLiteral("Rename Page"), [&](Vault& vault) {
        const PageRefusal refusal = vault.renamePage(page, name.toStdString());
        // The || turns a refusal into refuse's false, with its text shown.
        return refusal == PageRefusal::None || refuse(refusalText(refusal));
    });
}

bool VaultSession::removePage(std::size_t page)
{
    return change(QStringLiteral("Remove Page"), [&](Vault& vault) {
        const PageRefusal refusal = vault.removePage(page);
        return refusal == PageRefusal::None || refuse(refusalText(refusal));
    });
}

// --- the characters the vault follows, and their marks -------------------

namespace {

QString shortName(const std::string& file)
{
    const QString name = QFileInfo(QString::fromStdString(file)).fileName();
    // A character without a file name is shown as a new character.
    return name.isEmpty() ? QStringLiteral("a new character") : name;
}

// Every marked item of the vault that `pick` chooses.
template <typename Pick>
std::vector<MarkedItem> markedItems(const Vault& vault, Pick&& pick)
{
    std::vector<MarkedItem> out;
    for (const VaultPage& page : vault.pages())
        for (const VaultItem& item : page.items)
            if (item.mark && pick(*item.mark))
                out.push_back({item.id, item.record, *item.mark});
    return out;
}

std::vector<ItemRecord> recordsInFile(const std::string& file)
{
    std::vector<ItemRecord> records;
    CharacterDocument document;
    // No name, or a load that fails, gives no records, so settleMarked unmarks every marked item
    // of that file rather than dropping it.
    if (file.empty() || CharacterFile().load(file, document) != LoadResult::Loaded)
        return records; // gone or unreadable: it holds nothing the vault could drop
    for (std::size_t i = 0; i < document.itemListCount(); ++i)
        records.push_back(document.Item(i).Raw());
    return records;
}

// Each marked item the records hold leaves the vault; the others stay,
// unmarked. Whether any left.
bool settleMarked(Vault& vault, const std::vector<MarkedItem>& marked, const std::vector<ItemRecord>& records,
                  MarkBase base)
{
    // heldOf picks the marked ids the records hold, counting from base; those leave the vault, as
    // the file now has them, and every other mark is cleared, leaving its item free in the vault
    // again.
    const auto held = heldOf(marked, records, base);
    bool dropped = false;
    for (const MarkedItem& item : marked) {
        if (std::find(held.begin(), held.end(), item.id) != held.end()) {
            const auto at = vault.find(item.id);
            // Both callers build marked from this same vault, so each id is found.
            vault.take(at->first, at->second);
            dropped = true;
        } else {
            vault.setMark(item.id, std::nullopt);
        }
    }
    return dropped;
}

} // namespace

std::uint64_t VaultSession::serialOf(const CharacterSession* character) const
{
    for (const Holder& holder : m_holders)
        if (holder.session == character)
            return holder.serial;
    // 0 means not followed; serials start at 1.
    return 0;
}

CharacterSession* VaultSession::holderOf(const VaultMark& mark) const
{
    // A mark from another editor has no holder here.
    if (mark.editor != m_editor)
        return nullptr;
    for (const Holder& holder : m_holders)
        if (holder.serial == mark.holder)
            return holder.session;
    return nullptr;
}

VaultMark VaultSession::markFor(VaultMark::Kind kind, const CharacterSession& character, std::uint32_t base,
                                std::uint32_t fileBase) const
{
    VaultMark mark;
    mark.kind = kind;
    mark.file = markFileName(character.fileName());
    mark.base = base;
    mark.fileBase = fileBase;
    mark.editor = m_editor;
    // 0 when the character is not followed; take and give call follow first.
    mark.holder = serialOf(&character);
    return mark;
}

void VaultSession::follow(CharacterSession* character)
{
    // Each character is followed once; a second call would connect its signals twice.
    if (character == nullptr || serialOf(character) != 0)
        return;
    m_holders.push_back({character, ++m_lastSerial});
    connect(character, &CharacterSession::saved, this, [this, character] {
        // On save, the records just saved settle its marks: items the file now holds leave the
        // vault.
        settle(character, markFileName(character->fileName()), character->savedItemRecords(), MarkBase::Memory);
    });
    connect(character, &CharacterSession::changed, this, [this, character](CharacterParts parts) {
        // Only a change of items can alter which marked items it holds.
        if (parts & ItemsPart)
            followEdits(character);
    });
    // Closed, saved or not: its file holds what it holds.
    connect(character, &CharacterSession::closing, this, [this, character] {
        settle(character, markFileName(character->fileName()), character->savedItemRecords(), MarkBase::File);
        // Removed after settle, which still needs its serial.
        m_holders.removeIf([character](const Holder& holder) { return holder.session == character; });
    });
    connect(character, &QObject::destroyed, this, [this, character] {
        // Destroyed without closing: its marks stay until settleDeadMarks finds no holder for
        // them.
        m_holders.removeIf([character](const Holder& holder) { return holder.session == character; });
    });
}

void VaultSession::followEdits(const CharacterSession* character)
{
    const std::uint64_t serial = serialOf(character);
    // Only marks this editor gave this character.
    const auto marked = markedItems(
        m_vault, [&](const VaultMark& mark) { return mark.editor == m_editor && mark.holder == serial; });
    if (marked.empty())
        return;
    const auto heldNow = heldOf(marked, character->itemRecords());
    const auto inFile = heldOf(marked, character->savedItemRecords(), MarkBase::File);
    bool any = false;
    // Updates one set for one id and notes whether anything moved, so changed is emitted at most
    // once.
    const auto follow = [&](QSet<std::uint64_t>& set, const std::vector<std::uint64_t>& ids, std::uint64_t id) {
        const bool now = std::find(ids.begin(), ids.end(), id) != ids.end();
        if (now == set.contains(id))
            return;
        any = true;
        if (now)
            set.insert(id);
        else
            set.remove(id);
    };
    for (const MarkedItem& item : marked) {
        follow(m_heldNow, heldNow, item.id);
        follow(m_inFile, inFile, item.id);
    }
    if (any)
        emit changed();
}

QString VaultSession::takenBy(std::uint64_t id) const
{
    // A clipboard hold comes first, whatever the mark says.
    if (m_onClipboard.contains(id))
        return QStringLiteral("the clipboard");
    const auto at = m_vault.find(id);
    if (!at)
        return {};
    const auto& mark = m_vault.pages()[at->first].items[at->second].mark;
    if (!mark)
        return {};
    // Another editor's mark always counts, as what its character holds cannot be seen from here.
    if (!isOwnMark(*mark))
        return shortName(mark->file) + QStringLiteral(" in another editor");
    // An item its character holds neither in memory (the paste undone) nor
    // in its file is the vault's to hand out again.
    if (!m_heldNow.contains(id) && !m_inFile.contains(id))
        return {};
    return shortName(mark->file);
}

bool VaultSession::isGiven(std::uint64_t id) const
{
    const VaultItem* item = m_vault.item(id);
    // Ours: held in memory is taken, held only in the file given. Another
    // editor's: as it was marked.
    return item != nullptr && item->mark && !m_onClipboard.contains(id)
           && (isOwnMark(*item->mark) ? !m_heldNow.contains(id) : item->mark->kind == VaultMark::Kind::Given);
}

QString VaultSession::markText(std::uint64_t id) const
{
    const QString holder = takenBy(id);
    if (holder.isEmpty())
        return {};
    return (isGiven(id) ? QStringLiteral("Given by %1") : QStringLiteral("Taken by %1")).arg(holder);
}

QString VaultSession::refusalFor(std::uint64_t id, const CharacterSession* taker) const
{
    const QString holder = takenBy(id);
    if (holder.isEmpty())
        return {};
    const VaultItem* item = m_vault.item(id);
    const auto& mark = item != nullptr ? item->mark : std::nullopt;
    // Its own character may take back what only its file holds.
    const bool takenBack = mark && taker != nullptr && !m_onClipboard.contains(id) && isOwnMark(*mark)
                           && mark->holder == serialOf(taker) && !m_heldNow.contains(id);
    if (takenBack)
        return {};
    if (isGiven(id))
        return QStringLiteral("The item is given by %1 until that is saved.").arg(holder);
    return QStringLiteral("The item is taken by %1 until that is saved.").arg(holder);
}

bool VaultSession::take(std::uint64_t id, CharacterSession& taker)
{
    // Followed first, so the taker has a serial for the mark.
    follow(&taker);
    // Held by the clipboard for this very paste; held again if refused.
    const bool fromClipboard = m_onClipboard.remove(id);
    const std::uint64_t serial = serialOf(&taker);
    const bool done = change(QString(), [&](Vault& vault) {
        const VaultItem* found = vault.item(id);
        if (found == nullptr)
            return refuse(QStringLiteral("The item is no longer in the vault."));
        VaultItem item = *found;
        if (item.mark && isOwnMark(*item.mark) && item.mark->holder == serial && !m_heldNow.contains(id)) {
            // Its own character takes back what only its file holds: the same
            // mark, counted from the same base.
            item.mark->kind = VaultMark::Kind::Taken;
            return vault.setMark(id, item.mark);
        }
        // Any other mark still in force refuses; a mark takenBy no longer counts is written over.
        if (item.mark && !takenBy(id).isEmpty())
            return refuse(refusalFor(id));
        // Not in its file: all the file holds of the kind is its own.
        return vault.setMark(id, markFor(VaultMark::Kind::Taken, taker, countOf(taker.itemRecords(), item.record),
                                         countOf(taker.savedItemRecords(), item.record)));
    });
    if (done)
        m_heldNow.insert(id); // until its edits say otherwise
    else if (fromClipboard && m_vault.item(id) != nullptr)
        m_onClipboard.insert(id);
    return done;
}

void VaultSession::untake(std::uint64_t id, CharacterSession& taker)
{
    const std::uint64_t serial = serialOf(&taker);
    // Only a mark of this editor and this holder is cleared; otherwise nothing is written, though
    // the hold in memory is still dropped below.
    change(QString(), [&](Vault& vault) {
        const VaultItem* item = vault.item(id);
        if (item == nullptr || !item->mark || item->mark->editor != m_editor || item->mark->holder != serial)
            return false;
        return vault.setMark(id, std::nullopt);
    });
    m_heldNow.remove(id);
    followEdits(&taker);
    emit changed();
}

bool VaultSession::give(const std::optional<VaultPlace>& place, const ItemRecord& record, CharacterSession& giver,
                        bool stillHeld, const QString& what, VaultPlace* where)
{
    follow(&giver);
    const std::uint64_t serial = serialOf(&giver);
    const ItemRecord kept = withoutPlace(record);
    std::optional<VaultPlace> placed;
    const bool done = change(what, [&](Vault& vault) {
        // Taken from the vault and now given back: the same item, not a copy.
        for (const MarkedItem& item : markedItems(vault, [&](const VaultMark& mark) {
                 return mark.kind == VaultMark::Kind::Taken && mark.editor == m_editor && mark.holder == serial;
             })) {
            // Only an item with an equal record that the giver holds in memory goes back as
            // itself: moved where asked, if anywhere, its mark kept with kind Given so its counts
            // still hold.
            if (withoutPlace(item.record) != kept || !m_heldNow.contains(item.id))
                continue;
            const auto at = vault.find(item.id);
            if (place && !vault.move(at->first, at->second, *place))
                return refuse(wordsOf(MoveRefusal::NotOnPage));
            const auto now = vault.find(item.id);
            VaultMark back = item.mark;
            back.kind = VaultMark::Kind::Given;
            vault.setMark(item.id, back);
            placed = VaultPlace{now->first, vault.pages()[now->first].items[now->second].column,
                                vault.pages()[now->first].items[now->second].row};
            m_heldNow.remove(item.id);
            return true;
        }
        // Otherwise a new item, at the place asked or the first free one.
        placed = place ? place : vault.firstFreePlace(vault.sizeOf(kept));
        if (!placed)
            return refuse(wordsOf(MoveRefusal::NoPageRoom));
        const auto index = vault.put(*placed, kept);
        if (!index)
            return refuse(wordsOf(MoveRefusal::NotOnPage));
        const std::uint32_t count = countOf(giver.itemRecords(), kept);
        // stillHeld means the giver's memory still counts the given item, so it is left out.
        // Example: three such items in memory and the given one still among them: base 2; not
        // among them: base 3. With five saved in the file, fileBase is min(5, 2) = 2.
        const std::uint32_t base = stillHeld && count > 0 ? count - 1 : count;
        // In its file when the file holds more of the kind than the character
        // keeps: a copy pasted in and given on, never saved, is not.
        const std::uint32_t fileBase = std::min(countOf(giver.savedItemRecords(), kept), base);
        return vault.setMark(vault.pages()[placed->page].items[*index].id,
                             markFor(VaultMark::Kind::Given, giver, base, fileBase));
    });
    // So m_heldNow and m_inFile match the new mark.
    if (done)
        followEdits(&giver);
    if (done && where)
        *where = *placed;
    return done;
}

void VaultSession::copiedInto(const ItemRecord& record, CharacterSession& character)
{
    const std::uint64_t serial = serialOf(&character);
    const ItemRecord like = withoutPlace(record);
    const auto ours = [&](const VaultMark& mark) { return mark.editor == m_editor && mark.holder == serial; };
    const auto marked = markedItems(m_vault, ours);
    // Unfollowed, or no mark of it on an equal record: nothing is written. Otherwise each such
    // mark's base goes up by one, so heldOf counts the copy among those already there.
    if (serial == 0 || std::none_of(marked.begin(), marked.end(), [&](const MarkedItem& m) { return m.record == like; }))
        return;
    change(QString(), [&](Vault& vault) {
        for (const MarkedItem& item : markedItems(vault, ours))
            if (item.record == like) {
                VaultMark mark = item.mark;
                ++mark.base;
                vault.setMark(item.id, mark);
            }
        return true;
    });
    followEdits(&character);
}

int VaultSession::givenBackOnDiscard(const CharacterSession* character) const
{
    const std::uint64_t serial = serialOf(character);
    // 0 for a character never followed or never saved.
    if (serial == 0 || character->fileName().empty())
        return 0;
    // Its file holds them and the character does not: a Discard leaves them
    // in the file, and the vault lets them go.
    int back = 0;
    for (const MarkedItem& item : markedItems(m_vault, [&](const VaultMark& mark) {
             return mark.editor == m_editor && mark.holder == serial;
         }))
        back += m_inFile.contains(item.id) && !m_heldNow.contains(item.id) ? 1 : 0;
    return back;
}

void VaultSession::holdForClipboard(std::uint64_t id)
{
    // Only an item still in the vault is held.
    if (m_vault.find(id)) {
        m_onClipboard.insert(id);
        emit changed();
    }
}

void VaultSession::releaseFromClipboard(std::uint64_t id)
{
    if (m_onClipboard.remove(id))
        emit changed();
}

bool VaultSession::isLeftBehind(const VaultMark& mark, std::map<std::uint64_t, bool>& running) const
{
    // This editor's mark is left behind when no followed character has its serial; another
    // editor's when that editor no longer runs, asked once per editor through running.
    if (mark.editor == m_editor)
        return holderOf(mark) == nullptr;
    auto it = running.find(mark.editor);
    if (it == running.end())
        it = running.emplace(mark.editor, fileio::editorRunning(mark.editor)).first;
    return !it->second;
}

void VaultSession::settle(const CharacterSession* character, const std::string& file,
                          const std::vector<ItemRecord>& onDisk, MarkBase base)
{
    const std::uint64_t serial = serialOf(character);
    std::map<std::uint64_t, bool> running;
    const auto ours = [&](const VaultMark& mark) {
        // This character's own marks, and marks a crash left on the same file, which the file now
        // settles.
        if (mark.editor == m_editor && mark.holder == serial && serial != 0)
            return true;
        // A crash's marks on the same file: the file now says where they are.
        return !file.empty() && mark.file == file && isLeftBehind(mark, running);
    };
    // Nothing to settle, or read-only: no lock is taken and nothing is written.
    if (markedItems(m_vault, ours).empty() || isReadOnly())
        return;
    bool dropped = false;
    const bool done = change(QString(), [&](Vault& vault) {
        const auto marked = markedItems(vault, ours);
        dropped = settleMarked(vault, marked, onDisk, base);
        // Any marked item means something was dropped or unmarked, so the vault is written.
        return !marked.empty();
    });
    // A failed write keeps every mark, and the message says so.
    if (!done && !m_lastError.isEmpty())
        emit message(m_lastError + QStringLiteral(" The items the character took or gave stay marked in the vault."));
    // The history held these items; undoing past here would bring back
    // copies of items the character now has in its file.
    if (done && dropped)
        m_history.clear();
}

// Settles marks no followed character or running editor owns by reading each of their files once;
// a file pending says the caller will settle it itself, so it is skipped.
void VaultSession::settleDeadMarks(const std::function<bool(const std::string& file)>& pending)
{
    std::map<std::uint64_t, bool> running;
    const auto dead = [&](const VaultMark& mark) { return isLeftBehind(mark, running); };
    std::map<std::string, std::vector<ItemRecord>> files;
    // Files are read before the lock, each once however many marks name it.
    for (const MarkedItem& item : markedItems(m_vault, dead))
        if (!pending(item.mark.file) && !files.contains(item.mark.file))
            files.emplace(item.mark.file, recordsInFile(item.mark.file));
    if (files.empty() || isReadOnly())
        return;
    bool dropped = false;
    change(QString(), [&](Vault& vault) {
        bool any = false;
        for (const auto& [file, records] : files) {
            const auto marked =
                markedItems(vault, [&](const VaultMark& mark) { return mark.file == file && dead(mark); });
            // The call comes before the ||, so settleMarked runs for every file.
            dropped = settleMarked(vault, marked, records, MarkBase::File) || dropped;
            any = any || !marked.empty();
        }
        return any;
    });
    if (dropped)
        m_history.clear();
}

} // namespace quillet::ui
