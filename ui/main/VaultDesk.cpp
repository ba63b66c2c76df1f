/*
 * Keeps the vault's one VaultSession, its one window and the characters it follows. session()
 * creates the session on first use, loads it from the vault file, adds its undo stack to the
 * shared group and hands it every character recorded by follow() so far. follow() records a
 * character whether or not the session exists yet, so a vault read late still follows every open
 * character. show() builds the window once and activates it on each call. addItemFile puts an item
 * file's item at a free place. settleLeftMarks gives the session a test that names the marked
 * files it must leave alone.
 */
#include "VaultDesk.h"

#include <vector>

#include <QDateTime>
#include <QFileInfo>
#include <QMdiArea>
#include <QUndoGroup>

#include "BaseTypes.h"
#include "GameSizes.h"
#include "CharacterSession.h"
#include "ItemFile.h"
#include "SnapshotStore.h"
#include "VaultMarks.h"
#include "items/VaultForm.h"
#include "session/VaultSession.h"
#include "kit/Dialogs.h"
#include "kit/SubWindowPlacement.h"

namespace quillet::ui {

namespace {

const ItemSizeTables& itemSizes()
{
    return gameItemSizes();
}

} // namespace

VaultDesk::VaultDesk(QMdiArea* area, QUndoGroup* history, std::uint64_t editor, QObject* parent)
    : QObject(parent), m_area(area), m_history(history), m_editor(editor)
{
}

VaultDesk::~VaultDesk() = default;

VaultSession* VaultDesk::session()
{
    if (m_session == nullptr) {
        // The session is a child of this desk and is deleted with it.
        m_session = new VaultSession(itemSizes(), vaultFilePath(), m_editor, this);
        connect(m_session, &VaultSession::message, this, &VaultDesk::message);
        // A failed load does not discard the session: it is kept and the reason goes to the status
        // line.
        if (!m_session->load())
            emit message(QStringLiteral("The vault is read-only: %1").arg(m_session->readOnlyReason()));
        // Joining the shared undo group lets the vault's history become the active stack while its
        // window is in use.
        m_history->addStack(m_session->history());
        // Characters followed before the session existed are handed over now; a null pointer is a
        // character whose session has already been deleted.
        for (const QPointer<CharacterSession>& character : std::as_const(m_characters))
            if (character)
                m_session->follow(character);
    }
    return m_session;
}

VaultForm* VaultDesk::show()
{
    // m_window is a QPointer, so it reads null once the window is destroyed, and the next call
    // builds a new one.
    if (!m_window) {
        m_window = new VaultForm(session());
        connect(m_window, &VaultForm::message, this, &VaultDesk::message);
        connect(m_window, &VaultForm::cellMenuRequested, this, &VaultDesk::cellMenuRequested);
        // Beside the window in use (an item editor, say), so items can be
        // dragged between the two without moving either first.
        QMdiSubWindow* inUse = m_area->activeSubWindow();
        // inUse is read before the vault window is added, so it names the window that was in use
        // and not the vault's own.
        addAtNextCascadePosition(m_area, m_window);
        placeBeside(m_area, m_window, inUse);
        m_window->show();
    }
    // Activating on every call brings an already open window to the front.
    m_area->setActiveSubWindow(m_window);
    return m_window;
}

bool VaultDesk::addItemFile(const QString& fileName)
{
    const ItemFileReadResult read = readItemFile(localPath(fileName));
    if (!read.item) {
        showMessage(nullptr, QStringLiteral("Error"),
                    withReason(QStringLiteral("Failed to open file"), read.reason));
        return false;
    }
    VaultPlace where;
    // Calling session() here reads the vault if needed, so m_session is set by the error branch
    // below.
    if (!session()->putAnywhere(read.item->Raw(), QStringLiteral("Add Item File"), &where)) {
        showMessage(nullptr, QStringLiteral("Error"), m_session->lastError());
        return false;
    }
    // VaultPlace pages count from zero and the message counts from one: page 0 is reported as
    // "page 1".
    emit message(QStringLiteral("Added %1 to the vault, page %2")
                     .arg(QFileInfo(fileName).fileName())
                     .arg(where.page + 1));
    if (m_window)
        m_window->selectPlace(where);
    return true;
}

void VaultDesk::follow(CharacterSession* character)
{
    // Entries whose session is gone are pruned on each call, so the list does not keep closed
    // characters.
    m_characters.removeIf([](const QPointer<CharacterSession>& gone) { return gone.isNull(); });
    m_characters << character;
    if (m_session != nullptr)
        m_session->follow(character);
}

void VaultDesk::settleLeftMarks()
{
    // Nothing to settle in a vault never written; reading it costs little.
    if (m_session == nullptr && !QFileInfo::exists(vaultFilePath()))
        return;
    // One reading of the clock serves every snapshot search in the test below.
    const std::int64_t now = QDateTime::currentSecsSinceEpoch();
    // The test returns true for a file to leave unsettled: open in this editor, or with a snapshot
    // still offered.
    session()->settleDeadMarks([&](const std::string& file) {
        for (const QPointer<CharacterSession>& character : std::as_const(m_characters))
            if (character && markFileName(character->fileName()) == file)
                return true;
        // An empty file name passes no filter to the snapshot search.
        const auto only = file.empty() ? std::nullopt : std::optional(file);
        for (const fileio::FoundSnapshot& found : fileio::findSnapshots(nullptr, now, only))
            if (found.state == fileio::SnapshotFound::Offered && found.snapshot.path == file)
                return true;
        return false;
    });
}

int VaultDesk::givenBackOnDiscard(const CharacterSession* character) const
{
    // Zero while the vault has not been read in this run, since no session means nothing was
    // given.
    return m_session != nullptr ? m_session->givenBackOnDiscard(character) : 0;
}

} // namespace quillet::ui
