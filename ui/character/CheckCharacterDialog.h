#pragma once

#include <QDialog>
#include <QPointer>

class QTreeWidget;

namespace quillet::ui {

class CharacterSession;

// What the game would not accept in a character, problems first, each in a
// sentence, with a Mend button where one change clears it. The list follows
// the character: any edit (a mend, undo, a box) checks it again, and it goes
// when the character's window does. Shows "No problems found" when there is
// nothing to say.
class CheckCharacterDialog : public QDialog {
    Q_OBJECT

public:
    CheckCharacterDialog(CharacterSession* session, const QString& title, QWidget* parent = nullptr);

    // The rows shown ("Problem: ... [Set experience to 7876]"), for tests.
    QStringList lines() const;

private:
    void fill();
    void fitToFindings();

    QPointer<CharacterSession> m_session;
    QTreeWidget* m_list = nullptr;
};

} // namespace quillet::ui
