#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include <QHash>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include "SnapshotStore.h"

class QTimer;

namespace quillet::ui {

class CharacterSession;

// Keeps a background snapshot of every modified character it watches, so a
// crash, a kill or a power cut loses at most the last few seconds of edits:
// written a moment after the last edit, at the latest a while after the
// first of a run of edits, and at once when asked (the editor losing the
// focus, a signal to end). A snapshot goes when its character is saved,
// undone back to the saved bytes, or closed without saving.
// The bytes are taken on the caller's thread; the snapshot is made, written
// and read back on a worker of its own, one file at a time in the order
// asked, so a removal never overtakes the write it follows.
class SnapshotKeeper : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds QuietDelay{3000};
    static constexpr std::chrono::milliseconds LongestDelay{30000};

    // Without a claim (the store could not be used) nothing is kept.
    explicit SnapshotKeeper(std::unique_ptr<fileio::SnapshotClaim> claim, QObject* parent = nullptr);
    ~SnapshotKeeper() override;

    const fileio::SnapshotClaim* claim() const { return m_claim.get(); }
    // After the last edit, and after the first edit not yet kept.
    void setDelays(std::chrono::milliseconds quiet, std::chrono::milliseconds longest);

    void watch(CharacterSession* session);
    // The character was closed without saving: its snapshot goes, and it is
    // no longer watched.
    void forget(CharacterSession* session);
    // The player chose not to keep the edits so far (Discard, the window
    // not yet closed): the snapshot goes, and none is made again until the
    // next edit.
    void discard(CharacterSession* session);

    // Every snapshot still to be written goes to the worker now.
    void flush();
    // Every modified character's snapshot is written before this returns.
    void keepAllNow();
    // From now on nothing is written or removed: what is kept stays for the
    // next start.
    void stop();
    // The end of the editor: a character still modified (the desktop
    // session ending it, say) is kept; when none is, every snapshot of this
    // editor goes, as after a normal exit. Then stop().
    void finish();
    // Every snapshot of this editor is removed before this returns.
    void removeAll();
    // Waits for the worker to finish what it was given.
    void waitForWrites();

signals:
    // A snapshot could not be written: why, for the status line.
    void writeFailed(const QString& text);

private:
    struct Kept {
        QTimer* quiet = nullptr;
        QTimer* longest = nullptr;
        // The name its last snapshot was written under, empty for none.
        std::string written;
        // For a character never saved, its number among this editor's.
        std::uint64_t sequence = 0;
        // Discarded and not edited since: not to be kept.
        bool letGo = false;
        // The quiet wait runs from the first edit and is taken up again for
        // what is left when it ends: an edit only notes its time, as
        // restarting a timer on every keystroke costs more than the edit.
        std::chrono::steady_clock::time_point lastEdit;
    };

    void edited(CharacterSession* session);
    void quietEnded(CharacterSession* session);
    void keep(CharacterSession* session);
    void drop(CharacterSession* session, Kept& kept);
    void enqueueRemove(const std::string& name);

    std::unique_ptr<fileio::SnapshotClaim> m_claim;
    QHash<CharacterSession*, Kept> m_kept;
    std::chrono::milliseconds m_quiet = QuietDelay;
    std::chrono::milliseconds m_longest = LongestDelay;
    std::uint64_t m_nextSequence = 1;
    bool m_stopped = false;
    QThreadPool m_worker;
};

} // namespace quillet::ui
