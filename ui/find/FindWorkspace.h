#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include "Vault.h"

namespace quillet::ui {

class CharacterSession;
class ItemEditModel;
class VaultSession;

// What Find Items asks of the workspace around it: the open characters and
// the vault to search, and the windows that show what was found. The main
// window's workspace answers; Find Items knows none of its classes.
class FindWorkspace : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Every open character's session, in opening order.
    virtual const QList<CharacterSession*>& sessions() const = 0;
    // The vault, read from its file the first time.
    virtual VaultSession* vaultSession() = 0;
    // Opens a save file as File > Open does: its character's session, or
    // nullptr when it could not be opened (the user was told).
    virtual CharacterSession* openCharacter(const QString& fileName) = 0;
    // A character's item editor: the open one to the front, or a new one.
    virtual void openItemEditor(CharacterSession* session, bool ignoreItemSizes) = 0;
    // The keys to the selected cell of the character's item editor, when
    // one is open.
    virtual void focusItemSelection(const CharacterSession* session) = 0;
    // The cells and selection of the character's open item editor, nullptr
    // when none is open: where Find selects an item found and marks matches.
    virtual ItemEditModel* itemModel(const CharacterSession* session) const = 0;
    // The vault's window to the front, the item at `place` selected.
    virtual void showVaultPlace(const VaultPlace& place) = 0;

signals:
    // A window came or went.
    void windowsChanged();
};

} // namespace quillet::ui
