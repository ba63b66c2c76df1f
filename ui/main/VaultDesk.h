#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include "items/VaultForm.h"

class QMdiArea;
class QUndoGroup;

namespace quillet::ui {

class CharacterSession;
class VaultSession;

// The vault as the workspace's second kind of document: its session, read
// at first use, its one window, and the characters it follows, so that an
// item a character took from the vault leaves the vault's file only once
// that character is saved holding it.
class VaultDesk : public QObject {
    Q_OBJECT

public:
    VaultDesk(QMdiArea* area, QUndoGroup* history, QObject* parent = nullptr);
    ~VaultDesk() override;

    // The vault, read from its file the first time.
    VaultSession* session();
    // The open vault window, or nullptr.
    VaultForm* window() const { return m_window; }
    // File > Vault: the one window, to the front.
    VaultForm* show();
    // Adds the item of an item file at the first free place, saying where
    // in the status line; a file that is not one is said in a message.
    bool addItemFile(const QString& fileName);

    // A character's items changed, it was saved, or it is gone.
    void itemsChanged(const CharacterSession* character);
    void saved(const CharacterSession* character);
    void closed(const CharacterSession* character);

signals:
    void message(const QString& text);
    // A right click or the menu key on a cell of the vault's window.
    void cellMenuRequested(const QPoint& at);

private:
    QMdiArea* m_area;
    QUndoGroup* m_history;
    VaultSession* m_session = nullptr;
    QPointer<VaultForm> m_window;
};

} // namespace quillet::ui
