/*
 * Writes a background snapshot of each watched, modified character through a one-thread pool,
 * driven by two single-shot timers per character: a quiet timer for when edits pause and a longest
 * timer that caps the wait after the first unkept edit. watch ties a character's signals to
 * edited, drop and forget; edited starts the timers, quietEnded re-arms for the quiet time still
 * left, and keep takes the bytes on the calling thread and queues the write. drop queues removal
 * of the last name written. Once stop or finish sets m_stopped, keep, edited and drop leave the
 * store alone, so what is on disk stays for the next start.
 */
#include "SnapshotKeeper.h"

#include <ctime>
#include <filesystem>
#include <utility>
#include <vector>

#include <QTimer>

#include "CharacterSession.h"
#include "FileIO.h"

namespace quillet::ui {

SnapshotKeeper::SnapshotKeeper(std::unique_ptr<fileio::SnapshotClaim> claim, QObject* parent)
    : QObject(parent), m_claim(std::move(claim))
{
    // One file at a time, in the order asked.
    m_worker.setMaxThreadCount(1);
}

SnapshotKeeper::~SnapshotKeeper()
{
    // Queued writes and removals use this object and m_claim, so they must end before either goes.
    m_worker.waitForDone();
}

void SnapshotKeeper::setDelays(std::chrono::milliseconds quiet, std::chrono::milliseconds longest)
{
    m_quiet = quiet;
    m_longest = longest;
}

void SnapshotKeeper::watch(CharacterSession* session)
{
    // A session already watched is not connected again, so its signals never reach edited twice
    // for one change.
    if (!m_claim || m_kept.contains(session))
        return;
    Kept kept;
    // Both timers are children of this keeper; forget deletes them when the character goes.
    kept.quiet = new QTimer(this);
    kept.longest = new QTimer(this);
    for (QTimer* timer : {kept.quiet, kept.longest})
        timer->setSingleShot(true);
    connect(kept.quiet, &QTimer::timeout, this, [this, session] { quietEnded(session); });
    // The longest timer does not look at the quiet time: when it fires the snapshot is kept at
    // once, however recent the last edit.
    connect(kept.longest, &QTimer::timeout, this, [this, session] { keep(session); });
    m_kept.insert(session, kept);
    // Whether the character is modified is asked only when the snapshot is
    // due: after items were moved it costs making the bytes again.
    connect(session, &CharacterSession::changed, this, [this, session] { edited(session); });
    connect(session, &CharacterSession::fileNameChanged, this, [this, session] { edited(session); });
    // Back to unmodified (saved, or undone to the saved bytes) removes the snapshot at once,
    // without waiting for keep.
    connect(session, &CharacterSession::modifiedChanged, this, [this, session](bool modified) {
        if (modified)
            edited(session);
        else if (const auto found = m_kept.find(session); found != m_kept.end())
            drop(session, *found);
    });
    // A destroyed character is forgotten, so its timers go and a removal of its snapshot is
    // queued.
    connect(session, &QObject::destroyed, this, [this, session] { forget(session); });
}

void SnapshotKeeper::forget(CharacterSession* session)
{
    const auto found = m_kept.find(session);
    if (found == m_kept.end())
        return;
    drop(session, *found);
    // The entry holds the only pointers to its timers, so they are deleted before it is erased.
    delete found->quiet;
    delete found->longest;
    m_kept.erase(found);
    // Every connection from this character to the keeper goes, so a later watch starts afresh.
    disconnect(session, nullptr, this, nullptr);
}

void SnapshotKeeper::discard(CharacterSession* session)
{
    if (const auto found = m_kept.find(session); found != m_kept.end()) {
        drop(session, *found);
        // Set after drop: keep returns early until the next edit clears it.
        found->letGo = true;
    }
}

void SnapshotKeeper::edited(CharacterSession* session)
{
    const auto found = m_kept.find(session);
    // After stop, edits no longer start timers.
    if (m_stopped || found == m_kept.end())
        return;
    found->letGo = false;
    found->lastEdit = std::chrono::steady_clock::now();
    // A running timer is not restarted; quietEnded works out from lastEdit what is left. Example:
    // quiet 3000 ms, edits at 0 and 2000 ms; the timer fires at 3000, left is 2000 + 3000 - 3000 =
    // 2000 ms, so it waits again and keeps at 5000 unless another edit came.
    if (!found->quiet->isActive())
        found->quiet->start(m_quiet);
    if (!found->longest->isActive())
        found->longest->start(m_longest);
}

void SnapshotKeeper::quietEnded(CharacterSession* session)
{
    const auto found = m_kept.find(session);
    if (found == m_kept.end())
        return;
    // Rounded up, so a fraction of a millisecond still left counts as time to wait rather than
    // keeping early.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(found->lastEdit + m_quiet
                                                                   - std::chrono::steady_clock::now());
    if (left.count() > 0)
        found->quiet->start(left);
    else
        keep(session);
}

void SnapshotKeeper::keep(CharacterSession* session)
{
    const auto found = m_kept.find(session);
    if (m_stopped || found == m_kept.end())
        return;
    Kept& kept = *found;
    // Whichever timer or call led here, both stop; the next edit starts the cycle again.
    kept.quiet->stop();
    kept.longest->stop();
    if (kept.letGo)
        return;
    // Undone back to what is saved: the old snapshot goes instead of a new one being written.
    if (!session->isModified()) {
        drop(session, kept);
        return;
    }

    // Taken here, as the session is not to be read from another thread;
    // the rest is the worker's.
    fileio::Snapshot snapshot;
    if (!session->fileName().empty()) {
        std::error_code ec;
        // The name is made absolute and normalised, so a file opened by different relative names
        // gives the same path and so the same snapshot name; if that fails the name is used as
        // given.
        const std::filesystem::path absolute = std::filesystem::absolute(session->fileName(), ec);
        snapshot.path = ec ? session->fileName() : absolute.lexically_normal().string();
    }
    snapshot.takenAt = static_cast<std::int64_t>(std::time(nullptr));
    snapshot.processId = m_claim->processId();
    snapshot.character = session->currentBytes();
    std::vector<std::uint8_t> saved;
    // The saved bytes are taken only when the file has a known disk state; the worker turns them
    // and the modification time into the snapshot's base.
    const fileio::DiskFingerprint* disk = session->file().diskState();
    if (disk != nullptr)
        saved = session->savedBytes();
    const std::int64_t seconds = disk != nullptr ? disk->modifiedSeconds : 0;
    const std::int64_t nanoseconds = disk != nullptr ? disk->modifiedNanoseconds : 0;

    // A character never saved gets its number the first time and keeps it, so its later snapshots
    // write over the same file; numbers start at 1, so 0 means none yet.
    if (snapshot.path.empty() && kept.sequence == 0)
        kept.sequence = m_nextSequence++;
    const std::string name = snapshot.path.empty()
                                 ? fileio::detail::unsavedSnapshotFileName(m_claim->processId(), kept.sequence)
                                 : fileio::detail::snapshotFileName(snapshot.path, m_claim->processId());
    // When the name changed, for example once an unsaved character is saved under a path, the old
    // file is removed after the new one is written, in the same worker task.
    const std::string replaced = kept.written != name ? kept.written : std::string();
    kept.written = name;
    // Only copies and moved buffers go to the worker; it never reads the session.
    m_worker.start([this, name, replaced, snapshot = std::move(snapshot), saved = std::move(saved), disk = disk != nullptr,
                    seconds, nanoseconds]() mutable {
        if (disk)
            snapshot.base = fileio::detail::baseFileOf(saved, seconds, nanoseconds);
        fileio::WriteFailure why;
        if (!m_claim->write(name, snapshot, &why)) {
            const QString text = QStringLiteral("Unsaved changes could not be kept in the background: %1")
                                     .arg(QString::fromStdString(fileio::failureText(why, name)));
            // Queued to this object's thread, so writeFailed is emitted there and not on the
            // worker.
            QMetaObject::invokeMethod(this, [this, text] { emit writeFailed(text); }, Qt::QueuedConnection);
        }
        if (!replaced.empty())
            m_claim->remove(replaced); // saved under another name since
    });
}

void SnapshotKeeper::drop(CharacterSession*, Kept& kept)
{
    kept.quiet->stop();
    kept.longest->stop();
    // Nothing written yet, or stopped: there is nothing to remove.
    if (m_stopped || kept.written.empty())
        return;
    enqueueRemove(kept.written);
    kept.written.clear();
}

void SnapshotKeeper::enqueueRemove(const std::string& name)
{
    m_worker.start([this, name] { m_claim->remove(name); });
}

void SnapshotKeeper::flush()
{
    // Only a character with a timer running has edits not yet kept.
    for (auto it = m_kept.begin(); it != m_kept.end(); ++it)
        if (it->quiet->isActive() || it->longest->isActive())
            keep(it.key());
}

void SnapshotKeeper::keepAllNow()
{
    // Committed edits only: a value half typed into a box is not asked for,
    // as the views may be going.
    for (auto it = m_kept.begin(); it != m_kept.end(); ++it)
        keep(it.key());
    // Waits, so every snapshot is on disk before this returns.
    waitForWrites();
}

void SnapshotKeeper::stop()
{
    for (Kept& kept : m_kept) {
        kept.quiet->stop();
        kept.longest->stop();
    }
    // Timers stop and the flag blocks later writes and removals; tasks already queued still run.
    m_stopped = true;
}

void SnapshotKeeper::finish()
{
    if (m_stopped)
        return;
    bool keptAny = false;
    // Some character is still modified and not discarded: every one is passed to keep, which
    // itself drops those that are not; otherwise the whole store of this editor is emptied.
    for (auto it = m_kept.begin(); it != m_kept.end(); ++it)
        keptAny = keptAny || (!it->letGo && it.key()->isModified());
    if (keptAny)
        keepAllNow();
    else
        removeAll();
    stop();
}

void SnapshotKeeper::removeAll()
{
    for (Kept& kept : m_kept) {
        kept.quiet->stop();
        kept.longest->stop();
        // Cleared so a later drop does not queue a removal of a file removeAll already takes away.
        kept.written.clear();
    }
    if (m_claim && !m_stopped)
        m_worker.start([this] { m_claim->removeAll(); });
    waitForWrites();
}

void SnapshotKeeper::waitForWrites()
{
    m_worker.waitForDone();
}

} // namespace quillet::ui
