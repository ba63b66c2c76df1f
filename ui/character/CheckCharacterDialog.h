#pragma once

#include <QDialog>
#include <QPointer>
#include <QTimer>

class QModelIndex;
class QTableView;

namespace quillet::ui {

class CharacterSession;
class FindingListModel;

// What the game would not accept in a character, problems first, each in a
// sentence, with a Mend button where one change clears it (two where an
// item can move or go). The list follows the character: after any edit (a
// mend, undo, a box) it is checked again once the edits of the moment are
// done, so typing never waits for it; only the rows that differ change. It
// goes when the character's window does. Shows "No problems found" when
// there is nothing to say.
class CheckCharacterDialog : public QDialog {
    Q_OBJECT

public:
    CheckCharacterDialog(CharacterSession* session, const QString& title, QWidget* parent = nullptr);

    // The rows shown ("Problem: ... [Set experience to 7876]"), for tests.
    QStringList lines() const;
    // Whether a check is due that has not run yet.
    bool refreshPending() const { return m_refresh.isActive(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void mend(const QModelIndex& index);
    // The keys work on the current cell: it stays on a button.
    void keepCurrentOnAMend();
    void fitColumns(int firstRow, int rows);
    void fitToFindings();

    QPointer<CharacterSession> m_session;
    FindingListModel* m_model = nullptr;
    QTableView* m_list = nullptr;
    QTimer m_refresh;
    int m_textWidth = 0;
};

} // namespace quillet::ui
