#include "HistoryStep.h"

#include "CharacterSession.h"

namespace quillet::ui {

HistoryStep::HistoryStep(CharacterSession& session, const QString& what, std::vector<std::uint8_t> before,
                           bool typing)
    : QUndoCommand(what), m_session(session), m_typing(typing)
{
    becomeWhole(std::move(before));
}

HistoryStep::HistoryStep(HistoryStep& from)
    : QUndoCommand(from.text()), m_session(from.m_session), m_before(std::move(from.m_before)),
      m_whole(from.m_whole), m_delta(std::move(from.m_delta)), m_done(from.m_done), m_typing(from.m_typing)
{
    if (m_session.m_wholeStep == &from)
        m_session.m_wholeStep = this;
    from.recount();
    recount();
}

HistoryStep::~HistoryStep()
{
    if (m_session.m_wholeStep == this)
        m_session.m_wholeStep = nullptr;
    m_session.m_historyBytes -= m_counted;
}

void HistoryStep::recount()
{
    const std::size_t now = memoryBytes();
    m_session.m_historyBytes = m_session.m_historyBytes - m_counted + now;
    m_counted = now;
}

void HistoryStep::becomeWhole(std::vector<std::uint8_t> before)
{
    m_before = std::move(before);
    m_whole = true;
    m_delta = ByteDelta();
    m_session.m_wholeStep = this;
    recount();
}

void HistoryStep::settle(std::span<const std::uint8_t> after)
{
    if (m_whole)
        keepDifference(m_before, after);
}

void HistoryStep::keepDifference(std::span<const std::uint8_t> before, std::span<const std::uint8_t> after)
{
    m_delta = ByteDelta::between(before, after);
    // Assigning {} would keep the capacity: the copy must really go.
    std::vector<std::uint8_t>().swap(m_before);
    m_whole = false;
    if (m_session.m_wholeStep == this)
        m_session.m_wholeStep = nullptr;
    recount();
}

std::size_t HistoryStep::memoryBytes() const
{
    const std::size_t own = sizeof(*this) + static_cast<std::size_t>(text().capacity()) * sizeof(QChar);
    return own + m_before.capacity() + m_delta.memoryBytes() - sizeof(ByteDelta);
}

bool HistoryStep::mergeWith(const QUndoCommand* other)
{
    if (m_session.m_restacking || other->text() != text())
        return false;
    // The next keystroke's step holds this step's after side whole; this
    // step takes its before side back whole, as the bytes after the
    // keystrokes are the session's now.
    const auto* next = static_cast<const HistoryStep*>(other);
    if (!m_whole)
        becomeWhole(m_delta.before(next->m_before));
    else
        m_session.m_wholeStep = this;
    // Typed back to where it started, the step changes nothing and goes.
    setObsolete(m_session.bytes() == m_before);
    return true;
}

void HistoryStep::undo()
{
    if (m_whole) {
        // Both sides are known now: the session holds the one before.
        const std::vector<std::uint8_t> after = m_session.exchangeContents(std::move(m_before));
        keepDifference(m_session.bytes(), after);
    } else {
        m_session.exchangeContents(m_delta.before(m_session.bytes()));
    }
    m_done = false;
}

void HistoryStep::redo()
{
    // The stack redoes a step as it is pushed; the edit has happened already.
    if (m_done)
        return;
    m_session.exchangeContents(m_delta.after(m_session.bytes()));
    m_done = true;
}

} // namespace quillet::ui
