#pragma once

#include <QPointer>

#include "CharacterSession.h"

namespace quillet::ui {

// A view of a character session. An edit the view makes itself is followed
// by the view's own handler, which shows its result as it decides; the
// session's change signal for that edit is not refilled over it. Changes
// from anywhere else refill the view.
class SessionView {
public:
    explicit SessionView(CharacterSession* session) : m_session(session) {}

    CharacterSession* session() const { return m_session; }

protected:
    const CharacterDocument& document() const { return m_session->document(); }

    // Runs an edit of the view's own through the session.
    template <typename Edit>
    auto own(Edit&& edit)
    {
        Own mark(m_owning);
        return edit(*m_session);
    }
    bool apply(const QString& what, const std::function<void(CharacterDocument&)>& change, bool typing = false)
    {
        return own([&](CharacterSession& session) { return session.edit(what, change, typing); });
    }
    // True while the view's own edit runs: its change is not refilled.
    bool owning() const { return m_owning; }

private:
    class Own {
    public:
        explicit Own(bool& flag) : m_flag(flag), m_was(flag) { m_flag = true; }
        ~Own() { m_flag = m_was; }
        Own(const Own&) = delete;
        Own& operator=(const Own&) = delete;

    private:
        bool& m_flag;
        bool m_was;
    };

    QPointer<CharacterSession> m_session;
    bool m_owning = false;
};

} // namespace quillet::ui
