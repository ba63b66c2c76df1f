#include "VaultDesk.h"

#include <vector>

#include <QFileInfo>
#include <QMdiArea>
#include <QUndoGroup>

#include "BaseTypes.h"
#include "CharacterSession.h"
#include "ItemFile.h"
#include "VaultFile.h"
#include "items/VaultForm.h"
#include "session/VaultSession.h"
#include "kit/Dialogs.h"
#include "kit/SubWindowPlacement.h"

namespace quillet::ui {

namespace {

const ItemSizeTables& itemSizes()
{
    static const ItemSizeTables sizes = buildItemSizeTables(false);
    return sizes;
}

std::vector<ItemRecord> recordsOf(const CharacterSession& character)
{
    const CharacterDocument& document = character.document();
    std::vector<ItemRecord> records;
    records.reserve(document.itemListCount());
    for (std::size_t i = 0; i < document.itemListCount(); ++i)
        records.push_back(document.Item(i).Raw());
    return records;
}

} // namespace

VaultDesk::VaultDesk(QMdiArea* area, QUndoGroup* history, QObject* parent)
    : QObject(parent), m_area(area), m_history(history)
{
}

VaultDesk::~VaultDesk() = default;

VaultSession* VaultDesk::session()
{
    if (m_session == nullptr) {
        m_session = new VaultSession(itemSizes(), vaultFilePath(), this);
        connect(m_session, &VaultSession::message, this, &VaultDesk::message);
        if (!m_session->load())
            emit message(QStringLiteral("The vault is read-only: %1").arg(m_session->readOnlyReason()));
        m_history->addStack(m_session->history());
    }
    return m_session;
}

VaultForm* VaultDesk::show()
{
    if (!m_window) {
        m_window = new VaultForm(session());
        connect(m_window, &VaultForm::message, this, &VaultDesk::message);
        connect(m_window, &VaultForm::cellMenuRequested, this, &VaultDesk::cellMenuRequested);
        // Beside the window in use (an item editor, say), so items can be
        // dragged between the two without moving either first.
        QMdiSubWindow* inUse = m_area->activeSubWindow();
        addAtNextCascadePosition(m_area, m_window);
        placeBeside(m_area, m_window, inUse);
        m_window->show();
    }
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
    if (!session()->putAnywhere(read.item->Raw(), QStringLiteral("Add Item File"), &where)) {
        showMessage(nullptr, QStringLiteral("Error"), m_session->lastError());
        return false;
    }
    emit message(QStringLiteral("Added %1 to the vault, page %2")
                     .arg(QFileInfo(fileName).fileName())
                     .arg(where.page + 1));
    if (m_window)
        m_window->selectPlace(where);
    return true;
}

void VaultDesk::itemsChanged(const CharacterSession* character)
{
    if (m_session != nullptr)
        m_session->keepOnlyHeld(character, recordsOf(*character));
}

void VaultDesk::saved(const CharacterSession* character)
{
    if (m_session != nullptr && !m_session->settleTaken(character, recordsOf(*character)))
        showMessage(nullptr, QStringLiteral("Error"),
                    m_session->lastError()
                        + QStringLiteral("\nThe items the character took are still in the vault as well."));
}

void VaultDesk::closed(const CharacterSession* character)
{
    if (m_session != nullptr)
        m_session->release(character);
}

} // namespace quillet::ui
