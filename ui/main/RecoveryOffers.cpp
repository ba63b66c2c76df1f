/*
 * Turns what the snapshot store and an interrupted save left behind into KeptAside offers, and
 * those into the rows the Recover window shows. gatherSnapshots keeps only snapshots the store
 * offers, removes those too short to hold a header, and writes a status note counting what was
 * removed or left unread. Each offer also reads the save file as it is now. From that, rowOf
 * decodes both sides, summarizes the difference and picks a note for the row.
 */
#include "RecoveryOffers.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>

#include "CharacterCodec.h"
#include "CharacterComparison.h"
#include "SaveFileAdmission.h"
#include "SaveFileLayout.h"
#include "session/CharacterSession.h"

namespace quillet::ui {

namespace {

// Reads the file at `path` as it is now, when it is one that opens.
void readOnDisk(KeptAside& kept)
{
    // A character never saved has no file to read, so onDisk and disk stay empty.
    if (kept.path.empty())
        return;
    SaveFileRead read = readSaveFile(kept.path, CharacterCodec::MaxFileSize);
    // A refused file leaves onDisk empty, which rowOf can then report as a file that is gone.
    if (read.refusal)
        return;
    kept.onDisk = std::move(read.bytes);
    kept.disk = read.fingerprint;
}

QString counted(std::size_t n, const char* one, const char* many)
{
    // Picks the singular or the plural word: counted(1, "snapshot", "snapshots") gives "1
    // snapshot", and 3 gives "3 snapshots".
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

} // namespace

QString KeptAside::key() const
{
    // The prefix keeps a snapshot and a recovery copy apart even when the name equals the path.
    return kind == Kind::Snapshot ? QString::fromStdString("snapshot:" + name)
                                  : QString::fromStdString("copy:" + path);
}

GatheredOffers gatherSnapshots(const fileio::SnapshotClaim* self, std::int64_t now,
                               const std::optional<std::string>& path)
{
    GatheredOffers gathered;
    std::size_t damaged = 0;
    std::size_t expired = 0;
    std::size_t untrusted = 0;
    for (fileio::FoundSnapshot& found : fileio::findSnapshots(self, now, path)) {
        switch (found.state) {
        case fileio::SnapshotFound::Offered:
            break;
        case fileio::SnapshotFound::OwnerRunning:
            // A snapshot whose owning editor still runs is neither offered nor counted in the
            // note.
            continue;
        case fileio::SnapshotFound::Damaged:
            ++damaged;
            continue;
        case fileio::SnapshotFound::Expired:
            ++expired;
            continue;
        case fileio::SnapshotFound::NotTrusted:
            ++untrusted;
            continue;
        }
        // Kept by this program, yet too short to open: as good as damaged.
        if (found.snapshot.character.size() < layout::HeaderSize) {
            // Too-short snapshots are removed here; each counts as damaged only when its removal
            // succeeded, and it is dropped either way.
            if (fileio::removeFoundSnapshot(found.name))
                ++damaged;
            continue;
        }
        KeptAside kept;
        kept.kind = KeptAside::Kind::Snapshot;
        kept.path = found.snapshot.path;
        kept.name = found.name;
        kept.base = found.base;
        kept.startedFrom = found.snapshot.base;
        kept.bytes = std::move(found.snapshot.character);
        kept.keptAt = found.snapshot.takenAt;
        // Reading the file now lets rowOf compare the snapshot with the file as it stands when
        // offers are gathered.
        readOnDisk(kept);
        gathered.offers.push_back(std::move(kept));
    }

    QStringList removed;
    if (damaged > 0)
        removed << counted(damaged, "damaged", "damaged");
    if (expired > 0)
        removed << counted(expired, "older than 30 days", "older than 30 days");
    if (!removed.isEmpty())
        gathered.note = QStringLiteral("Unsaved changes kept from an earlier session were removed: %1.")
                            .arg(removed.join(QStringLiteral(", ")));
    if (untrusted > 0) {
        const QString left = QStringLiteral("%1 left unread in %2: the folder or file is not private to you.")
                                 .arg(counted(untrusted, "snapshot of unsaved changes", "snapshots of unsaved changes"),
                                      QString::fromStdString(fileio::displayPath(fileio::snapshotFolder())));
        // The unread sentence follows the removal sentence after a space, or stands alone.
        gathered.note = gathered.note.isEmpty() ? left : gathered.note + QLatin1Char(' ') + left;
    }
    return gathered;
}

std::optional<KeptAside> recoveryCopyOffer(const std::string& path, const fileio::RecoveryCopy& copy)
{
    if (!copy.offered())
        return std::nullopt;
    KeptAside kept;
    kept.kind = KeptAside::Kind::RecoveryCopy;
    kept.path = path;
    kept.bytes = copy.bytes;
    // The copy file's own modification time serves as the moment it was kept.
    kept.keptAt = QFileInfo(QString::fromStdString(copy.file)).lastModified().toSecsSinceEpoch();
    readOnDisk(kept);
    return kept;
}

RecoverRow rowOf(const KeptAside& kept)
{
    RecoverRow row;
    row.file = kept.path.empty() ? QStringLiteral("New character")
                                 : QString::fromStdString(fileio::displayPath(kept.path));
    row.lastEdit = QLocale().toString(QDateTime::fromSecsSinceEpoch(kept.keptAt), QLocale::ShortFormat);
    row.recovered = CharacterCodec::decode(kept.bytes);
    if (kept.path.empty())
        row.onDisk = CharacterSession().lastSaved();
    else if (kept.onDisk)
        row.onDisk = CharacterCodec::decode(*kept.onDisk);
    // Changes are summarized only when there is something to compare against.
    if (row.onDisk)
        row.changes = QString::fromStdString(summarizeChanges(compareCharacters(*row.onDisk, row.recovered)));
    // Notes are checked in order: a recovery copy first, then a base the game changed, then a
    // missing or unreadable file; a snapshot of an unchanged file that still opens gets no note.
    if (kept.kind == KeptAside::Kind::RecoveryCopy) {
        row.note = QStringLiteral("Saving this file was cut off: this is the file as it was before that save");
    } else if (kept.base == fileio::BaseState::Changed) {
        row.note = QStringLiteral("The game saved this character after these edits");
        // Both directions are offered only when the current file decoded.
        row.bothWays = row.onDisk.has_value();
    } else if (kept.base == fileio::BaseState::Gone || (!kept.path.empty() && !kept.onDisk)) {
        row.note = QStringLiteral("The file is gone: Recover and save to write it again");
    }
    return row;
}

} // namespace quillet::ui
