#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include <QUndoCommand>

#include "ByteDelta.h"

namespace quillet::ui {

class CharacterSession;

// One step of a character's history. Made after the edit, it holds the
// character's bytes from before it whole, as the session does not yet know
// the bytes after it (an item placed or removed makes them only when next
// asked for). Once they are known, when the next step is recorded or this
// one is undone, it keeps only what differs between the two sides, so a
// history of small edits of a large file stays small; undo and redo make
// each side again exactly, whatever the edit was.
class HistoryStep : public QUndoCommand {
public:
    // A typing step joins the typing step before it when both are of the
    // same box.
    HistoryStep(CharacterSession& session, const QString& what, std::vector<std::uint8_t> before, bool typing);
    // Takes over the other step's text and bytes, leaving it empty, for a
    // history that drops its oldest steps.
    explicit HistoryStep(HistoryStep& from);
    ~HistoryStep() override;

    void undo() override;
    void redo() override;
    int id() const override { return m_typing ? TypingId : -1; }
    bool mergeWith(const QUndoCommand* other) override;

    // The bytes after this step, while it still holds the ones before it
    // whole: it keeps only what differs from then on.
    void settle(std::span<const std::uint8_t> after);
    // The memory this step holds, itself included.
    std::size_t memoryBytes() const;

private:
    void becomeWhole(std::vector<std::uint8_t> before);
    // Brings the session's count of history bytes up to date with this step.
    void recount();
    void keepDifference(std::span<const std::uint8_t> before, std::span<const std::uint8_t> after);

    CharacterSession& m_session;
    // Whole until settled: the bytes before the step.
    std::vector<std::uint8_t> m_before;
    bool m_whole = true;
    ByteDelta m_delta;
    bool m_done = true;
    bool m_typing;
    std::size_t m_counted = 0;
    static constexpr int TypingId = 1;
};

} // namespace quillet::ui
