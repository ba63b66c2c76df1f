#pragma once

#include <cstdint>
#include <vector>

#include <QUndoCommand>

namespace quillet::ui {

class CharacterSession;

// One step of a character's history. It holds the character's bytes from
// the other side of the step and trades them for the current ones each time
// it is undone or redone, so a step costs one copy of the file whatever the
// edit was, and every kind of edit comes back exactly.
class SnapshotStep : public QUndoCommand {
public:
    // Made after the edit: the session already holds its result. A typing
    // step joins the typing step before it when both are of the same box.
    SnapshotStep(CharacterSession& session, const QString& what, std::vector<std::uint8_t> before, bool typing);

    void undo() override;
    void redo() override;
    int id() const override { return m_typing ? TypingId : -1; }
    bool mergeWith(const QUndoCommand* other) override;

private:
    void trade();

    CharacterSession& m_session;
    std::vector<std::uint8_t> m_other;
    bool m_done = true;
    bool m_typing;
    static constexpr int TypingId = 1;
};

} // namespace quillet::ui
