#include "VaultSession.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <QDir>
#include <QFileInfo>
#include <QUndoCommand>

#include "CharacterText.h"
#include "FileIO.h"
#include "ItemFile.h"
#include "VaultFile.h"

namespace quillet::ui {

namespace {

// Far above any vault a player fills by hand, and still a file read whole.
constexpr std::size_t MaxVaultFileSize = 64u << 20;

// One change of the vault: its pages before and after, whole; a vault is
// small, and a whole side undoes any change exactly.
class VaultStep : public QUndoCommand {
public:
    VaultStep(VaultSession& session, const QString& what, std::vector<VaultPage> before,
              std::vector<VaultPage> after)
        : QUndoCommand(what), m_session(session), m_before(std::move(before)), m_after(std::move(after))
    {
    }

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
    case PageRefusal::None:
        break;
    }
    return {};
}

} // namespace

VaultSession::VaultSession(const ItemSizeTables& sizes, QString fileName, QObject* parent)
    : QObject(parent), m_sizes(sizes), m_fileName(std::move(fileName)), m_vault(sizes)
{
}

VaultSession::~VaultSession() = default;

bool VaultSession::load()
{
    m_readOnlyReason.clear();
    m_disk.reset();
    const std::string path = m_fileName.toStdString();
    int error = 0;
    if (!fileio::nodeAt(path, error) && error == ENOENT)
        return true; // no vault yet: one empty page, written on the first change
    auto disk = std::make_unique<fileio::DiskFingerprint>();
    const auto bytes = fileio::readRegularFile(path, MaxVaultFileSize, disk.get());
    if (bytes)
        m_disk = std::move(disk);
    if (!bytes) {
        m_readOnlyReason = error != 0 ? QString::fromLocal8Bit(std::strerror(error))
                                      : QStringLiteral("it is not a file Quillet can read whole");
    } else {
        VaultRead read = parseVault(QByteArray(reinterpret_cast<const char*>(bytes->data()),
                                               static_cast<qsizetype>(bytes->size())),
                                    m_sizes);
        if (read.problem.isEmpty())
            m_vault.replacePages(std::move(read.pages));
        m_readOnlyReason = read.problem;
    }
    emit changed();
    return !isReadOnly();
}

bool VaultSession::refuse(const QString& why)
{
    m_lastError = why;
    emit message(why);
    return false;
}

bool VaultSession::changedOnDisk() const
{
    const std::string path = m_fileName.toStdString();
    if (m_disk)
        return fileio::diskChanged(path, *m_disk) != fileio::DiskChange::Unchanged;
    int error = 0;
    return fileio::nodeAt(path, error).has_value();
}

bool VaultSession::write(const std::vector<VaultPage>& pages)
{
    if (isReadOnly())
        return refuse(QStringLiteral("The vault is read-only: %1").arg(m_readOnlyReason));
    if (changedOnDisk()) {
        // Another editor (on another display, say) wrote it: its items are
        // read in, and nothing here is taken or undoable against them.
        m_taken.clear();
        m_history.clear();
        m_vault = Vault(m_sizes);
        load();
        return refuse(QStringLiteral("The vault file was changed by another program, so Quillet read it again; "
                                     "nothing was changed. Make the change again."));
    }
    const std::string path = m_fileName.toStdString();
    QDir().mkpath(QFileInfo(m_fileName).absolutePath());
    fileio::WriteFailure why;
    if (!m_backedUp) {
        // Kept once, as a save file's first backup is: the vault as it was
        // before this program first changed it.
        const auto backup = fileio::backUpOnce(path, MaxVaultFileSize, &why);
        if (backup == fileio::BackupStatus::Failed)
            return refuse(QStringLiteral("Could not write the vault: %1")
                              .arg(QString::fromStdString(fileio::failureText(why, path + ".bak"))));
        m_backedUp = true;
    }
    const QByteArray json = vaultJson(pages);
    auto written = std::make_unique<fileio::DiskFingerprint>();
    const auto status = fileio::replaceFileContents(
        path, std::span(reinterpret_cast<const std::uint8_t*>(json.constData()), static_cast<std::size_t>(json.size())),
        written.get(), &why);
    if (status != fileio::WriteStatus::Written)
        return refuse(QStringLiteral("Could not write the vault: %1")
                          .arg(QString::fromStdString(fileio::failureText(why, path))));
    m_disk = std::move(written);
    return true;
}

bool VaultSession::apply(const std::vector<VaultPage>& pages)
{
    Vault next = m_vault;
    return next.replacePages(pages) && keep(std::move(next));
}

bool VaultSession::keep(Vault next)
{
    if (!write(next.pages()))
        return false;
    // The whole vault is kept, not only its pages: its count of item ids
    // goes on from there.
    m_vault = std::move(next);
    // A taken item no longer in the vault is no longer taken.
    for (auto it = m_taken.begin(); it != m_taken.end();)
        it = m_vault.find(it.key()) ? std::next(it) : m_taken.erase(it);
    emit changed();
    return true;
}

template <typename Change>
bool VaultSession::change(const QString& what, Change&& edit)
{
    m_lastError.clear();
    if (isReadOnly())
        return refuse(QStringLiteral("The vault is read-only: %1").arg(m_readOnlyReason));
    Vault next = m_vault;
    if (!edit(next))
        return false;
    std::vector<VaultPage> before = m_vault.pages();
    if (!keep(std::move(next)))
        return false;
    m_history.push(new VaultStep(*this, what, std::move(before), m_vault.pages()));
    return true;
}

bool VaultSession::put(const VaultPlace& place, const ItemRecord& record, const QString& what)
{
    return change(what, [&](Vault& vault) {
        return vault.put(place, withoutPlace(record)) ? true : refuse(QStringLiteral("The item does not fit there."));
    });
}

bool VaultSession::putAnywhere(const ItemRecord& record, const QString& what, VaultPlace* where)
{
    const auto place = m_vault.firstFreePlace(m_vault.sizeOf(record));
    if (!place)
        return refuse(QStringLiteral("No page of the vault has room for the item; add a page."));
    if (!put(*place, record, what))
        return false;
    if (where)
        *where = *place;
    return true;
}

bool VaultSession::remove(std::uint64_t id, const QString& what)
{
    if (isTaken(id))
        return refuse(QStringLiteral("The item is taken by %1.").arg(takenBy(id)));
    return change(what, [&](Vault& vault) {
        const auto at = vault.find(id);
        return at && vault.take(at->first, at->second);
    });
}

VaultSession::Batch VaultSession::importItemFiles(const QStringList& files)
{
    Batch batch;
    std::vector<ItemRecord> records;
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
    if (page >= m_vault.pages().size())
        return batch;
    const VaultPage& shown = m_vault.pages()[page];
    // Characters no file system takes in a name become dashes.
    QString pageName = QString::fromStdString(shown.name);
    for (QChar& c : pageName)
        if (QStringLiteral("/\\:*?\"<>|").contains(c) || c.unicode() < 0x20)
            c = QLatin1Char('-');
    for (const VaultItem& kept : shown.items) {
        VarkanItem item(kept.record);
        const CellSize size = m_vault.sizeOf(kept.record);
        item.SetRows(size.rows);
        item.SetColumns(size.columns);
        QString type = QString::fromStdString(text::itemTypeName(item.GetBaseType()));
        type.replace(QLatin1Char('/'), QLatin1Char('-'));
        const QString name = QStringLiteral("%1 %2,%3 %4.ite").arg(pageName).arg(kept.column).arg(kept.row).arg(type);
        const QString path = QDir(folder).filePath(name);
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
        return at && (vault.move(at->first, at->second, to) || refuse(QStringLiteral("The item does not fit there.")));
    });
}

bool VaultSession::moveBy(std::uint64_t id, int dColumn, int dRow)
{
    return change(QStringLiteral("Move Item"), [&](Vault& vault) {
        const auto at = vault.find(id);
        if (!at)
            return false;
        const VaultItem& item = vault.pages()[at->first].items[at->second];
        return vault.move(at->first, at->second, {at->first, item.column + dColumn, item.row + dRow})
               || refuse(QStringLiteral("The item does not fit there."));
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

void VaultSession::markTaken(std::uint64_t id, const QObject* holder, const QString& holderName)
{
    if (!m_vault.find(id))
        return;
    m_taken.insert(id, Taken{holder, holderName});
    emit changed();
}

QString VaultSession::takenBy(std::uint64_t id) const
{
    const auto it = m_taken.constFind(id);
    return it == m_taken.cend() ? QString() : it->holderName;
}

void VaultSession::release(const QObject* holder)
{
    const auto before = m_taken.size();
    m_taken.removeIf([holder](const auto& entry) { return entry.value().holder == holder; });
    if (m_taken.size() != before)
        emit changed();
}

void VaultSession::releaseItem(std::uint64_t id)
{
    if (m_taken.remove(id))
        emit changed();
}

namespace {

std::vector<ItemRecord> placeless(const std::vector<ItemRecord>& records)
{
    std::vector<ItemRecord> out;
    out.reserve(records.size());
    for (const ItemRecord& record : records)
        out.push_back(withoutPlace(record));
    return out;
}

} // namespace

void VaultSession::keepOnlyHeld(const QObject* holder, const std::vector<ItemRecord>& heldNow)
{
    std::vector<ItemRecord> held = placeless(heldNow);
    std::vector<std::uint64_t> back;
    for (auto it = m_taken.cbegin(); it != m_taken.cend(); ++it) {
        const auto at = it->holder == holder ? m_vault.find(it.key()) : std::nullopt;
        if (!at)
            continue;
        const auto match =
            std::find(held.begin(), held.end(), withoutPlace(m_vault.pages()[at->first].items[at->second].record));
        if (match == held.end())
            back.push_back(it.key());
        else
            held.erase(match);
    }
    for (const std::uint64_t id : back)
        m_taken.remove(id);
    if (!back.empty())
        emit changed();
}

bool VaultSession::settleTaken(const QObject* holder, const std::vector<ItemRecord>& saved)
{
    std::vector<ItemRecord> held = placeless(saved);
    Vault settled = m_vault;
    bool any = false;
    for (auto it = m_taken.cbegin(); it != m_taken.cend(); ++it) {
        if (it->holder != holder)
            continue;
        const auto at = settled.find(it.key());
        if (!at)
            continue;
        const ItemRecord record = withoutPlace(settled.pages()[at->first].items[at->second].record);
        const auto match = std::find(held.begin(), held.end(), record);
        if (match == held.end())
            continue;
        held.erase(match); // one vault item for each copy the character holds
        settled.take(at->first, at->second);
        any = true;
    }
    if (any && !keep(std::move(settled)))
        return false;
    // The history held these items; undoing past here would bring back
    // copies of items the character now has in its file.
    if (any)
        m_history.clear();
    release(holder);
    return true;
}

} // namespace quillet::ui
