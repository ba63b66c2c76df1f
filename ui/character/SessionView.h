#pragma once

#include <QPointer>

#include "CharacterSession.h"

namespace quillet::ui {

// A view of a character session. Its edits go to the session, and it shows
// them, as every other change, when the session says what changed: an edit
// that changes no byte is followed by no refill.
class SessionView {
public:
    explicit SessionView(CharacterSession* session) : m_session(session) {}

    CharacterSession* session() const { return m_session; }

protected:
    const CharacterDocument& document() const { return m_session->document(); }

    bool apply(const QString& what, const std::function<void(CharacterDocument&)>& change, bool typing = false)
    {
        return m_session->edit(what, change, typing);
    }

private:
    QPointer<CharacterSession> m_session;
};

} // namespace quillet::ui
