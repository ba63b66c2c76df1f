#include "SnapshotStep.h"

#include "CharacterSession.h"

namespace quillet::ui {

SnapshotStep::SnapshotStep(CharacterSession& session, const QString& what, std::vector<std::uint8_t> before,
                           bool typing)
    : QUndoCommand(what), m_session(session), m_other(std::move(before)), m_typing(typing)
{
}

bool SnapshotStep::mergeWith(const QUndoCommand* other)
{
    if (other->text() != text())
        return false;
    // This step keeps the character from before the first keystroke; typed
    // back to that, the step changes nothing and goes.
    setObsolete(m_session.bytes() == m_other);
    return true;
}

void SnapshotStep::undo()
{
    trade();
    m_done = false;
}

void SnapshotStep::redo()
{
    // The stack redoes a step as it is pushed; the edit has happened already.
    if (m_done)
        return;
    trade();
    m_done = true;
}

void SnapshotStep::trade()
{
    m_other = m_session.exchangeContents(std::move(m_other));
}

} // namespace quillet::ui
