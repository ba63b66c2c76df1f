/*
 * Ties character files, their windows and the vault into one workspace. Opening routes item files
 * to the vault, offers the file's crash snapshots and recovery copy first, and otherwise loads a
 * CharacterSession and shows it in a TMDIChild. Each shown session gets an Open entry in m_open
 * and a place in m_order; its undo stack joins m_history, the snapshot keeper watches it and the
 * vault follows it, and its closing signal removes it again. Save, Save As and closing all go
 * through confirmClose and write, which warns before replacing a file changed on disk. Edit
 * commands go to the active vault window if there is one, otherwise to the active character.
 */
#include "Workspace.h"

#include <algorithm>
#include <exception>

#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QUndoGroup>

#include "CharacterCheck.h"
#include "CharacterCodec.h"
#include "CharacterFile.h"
#include "SaveFileAdmission.h"
#include "FileIO.h"
#include "ItemFile.h"
#include "character/ChangeListDialog.h"
#include "character/CheckCharacterDialog.h"
#include "character/RecoverChangesDialog.h"
#include "character/TMDIChild.h"
#include "items/TItemEditForm.h"
#include "items/VaultForm.h"
#include "main/CellMenus.h"
#include "main/VaultDesk.h"
#include "kit/FilePaths.h"
#include "kit/SubWindowPlacement.h"
#include "main/RecoveryOffers.h"
#include "session/CharacterSession.h"
#include "session/VaultSession.h"
#include "session/SnapshotKeeper.h"

namespace quillet::ui {

namespace {

// Description and pattern pairs, separated by '|', for the file dialogs below.
const QString SaveFileFilter = QStringLiteral("Varkan II save files (*.vks)|*.vks|All files (*.*)|*.*");

// Why a recovery copy that exists is not offered, for the status line.
QString recoveryNote(const fileio::RecoveryCopy& copy, const QString& name)
{
    // Offered and Unneeded copies return an empty string, which callers treat as no note.
    QString reason;
    switch (copy.state) {
    case fileio::RecoveryState::Damaged:
        reason = QStringLiteral("it is not whole.");
        break;
    case fileio::RecoveryState::FileChanged:
        reason = QStringLiteral("the file was written by another program since.");
        break;
    case fileio::RecoveryState::FileGone:
        reason = QStringLiteral("the file is gone.");
        break;
    case fileio::RecoveryState::NotTrusted:
        reason = QString::fromStdString(fileio::recoveryTrustText(copy.trust, fileio::recoveryFolder()));
        break;
    case fileio::RecoveryState::Offered:
    case fileio::RecoveryState::Unneeded:
        return {};
    }
    return QStringLiteral("A recovery copy of %1 is kept aside, not offered (%2): %3")
        .arg(name, QString::fromStdString(fileio::displayPath(copy.file)), reason);
}

// The name Save As offers: the character's own file, or, for one never
// saved, its name in the folder last saved to. Only letters, digits, '-'
// and '_' of the name are kept, so no name can point elsewhere.
QString suggestedSaveName(const QString& fileName, const std::string& charName, const QString& lastSaved)
{
    if (!fileName.isEmpty())
        return fileName;
    QString base;
    // Example: a character named "Ash Vale!" with the last save at "/saves/old.vks" gives
    // "/saves/AshVale.vks".
    for (const QChar c : QString::fromStdString(charName))
        if (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_'))
            base += c;
    // A name made only of dropped characters, or an empty one, becomes "character.vks".
    if (base.isEmpty())
        base = QStringLiteral("character");
    base += QStringLiteral(".vks");
    // Only the folder of the last saved file is used, never its name.
    return lastSaved.isEmpty() ? base : QFileInfo(lastSaved).dir().filePath(base);
}

} // namespace

// m_vault reads m_snapshots while it is constructed, so it relies on m_snapshots being declared
// before it in the class; without a claim the vault's editor id is 0.
Workspace::Workspace(QMdiArea* area, QWidget* window)
    : FindWorkspace(window),
      m_area(area),
      m_window(window),
      m_history(new QUndoGroup(this)),
      m_snapshots(new SnapshotKeeper(fileio::SnapshotClaim::take(), this)),
      m_vault(new VaultDesk(area, m_history,
                            m_snapshots->claim() != nullptr ? m_snapshots->claim()->processId() : 0, this)),
      OpenDialog(FileDialogRequest::Kind::Open, QStringLiteral("Select character save file to open"), SaveFileFilter,
                 QStringLiteral("vks")),
      SaveDialog1(FileDialogRequest::Kind::Save, QStringLiteral("Save character as..."), SaveFileFilter,
                  QStringLiteral("vks")),
      CompareDialog(FileDialogRequest::Kind::Open, QStringLiteral("Select a save file to compare with"),
                    QStringLiteral("Save files and backups (*.vks *.bak)|*.vks;*.bak|All files (*.*)|*.*"),
                    QStringLiteral("vks"))
{
    connect(m_vault, &VaultDesk::message, this, &Workspace::message);
    // The vault's cell menu is built against this workspace, as the item editors' menus are.
    connect(m_vault, &VaultDesk::cellMenuRequested, this,
            [this](const QPoint& at) { showCellMenu(*this, m_vault->window(), at); });
    connect(m_snapshots, &SnapshotKeeper::writeFailed, this, &Workspace::message);
    // The player may be leaving for the game, which could crash the desktop
    // with it: what is due is kept now.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, m_snapshots, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            m_snapshots->flush();
    });
}

TMDIChild* Workspace::open(const QString& fileName)
{
    // An item file adds to the vault and never opens a character window, so the result is nullptr
    // even when it succeeds.
    if (isItemFileName(fileName.toStdString())) {
        m_vault->addItemFile(fileName);
        return nullptr;
    }
    const std::string path = localPath(fileName);
    // Edits of this file a crash left unsaved, and the old bytes a save cut
    // off while rewriting the file in place left aside: the player decides,
    // and saving puts the chosen bytes in place.
    GatheredOffers gathered = gatherSnapshots(m_snapshots->claim(), QDateTime::currentSecsSinceEpoch(),
                                              localPath(QFileInfo(fileName).absoluteFilePath()));
    QString note = gathered.note;
    // The recovery copy is looked for with the largest save file size as its limit.
    const auto copy = fileio::findRecoveryCopy(path, CharacterCodec::MaxFileSize);
    // A copy that exists but is not offered replaces the snapshot note with the reason it is held
    // back.
    if (copy && !copy->offered() && copy->state != fileio::RecoveryState::Unneeded)
        note = recoveryNote(*copy, QFileInfo(fileName).fileName());
    // A recovery copy worth offering joins the snapshots in the same dialog.
    if (copy)
        if (std::optional<KeptAside> kept = recoveryCopyOffer(path, *copy))
            gathered.offers.push_back(std::move(*kept));
    if (!gathered.offers.empty()) {
        const QList<TMDIChild*> recovered = offer(gathered.offers, fileName);
        // When the player recovers anything, the first recovered window stands for this open and
        // the file on disk is not read; when every offer was discarded or put off, the file is
        // loaded as usual.
        if (!recovered.isEmpty()) {
            if (!note.isEmpty())
                emit message(note);
            return recovered.constFirst();
        }
    }

    // The session is deleted at once on a failed load, so a failed open leaves nothing behind.
    auto* session = new CharacterSession(this);
    SaveFileRefusal refusal;
    if (session->load(path, &refusal) != LoadResult::Loaded) {
        showMessage(nullptr, QStringLiteral("Error"), withReason(QStringLiteral("Failed to open file"), refusal.reason));
        delete session;
        return nullptr;
    }
    TMDIChild* child = show(session, fileName);
    if (!note.isEmpty())
        emit message(note);
    return child;
}

void Workspace::offerKeptAside()
{
    // No file path is given, so snapshots of every file are gathered.
    GatheredOffers gathered = gatherSnapshots(m_snapshots->claim(), QDateTime::currentSecsSinceEpoch());
    // Saves cut off while rewriting a file in place, in the same window.
    for (const std::string& target : fileio::recoveryCopyTargets())
        if (const auto copy = fileio::findRecoveryCopy(target, CharacterCodec::MaxFileSize))
            if (std::optional<KeptAside> kept = recoveryCopyOffer(target, *copy))
                gathered.offers.push_back(std::move(*kept));
    // Offers put off with Later earlier in this run are not asked about again.
    std::erase_if(gathered.offers, [this](const KeptAside& kept) { return m_later.contains(kept.key()); });
    if (!gathered.note.isEmpty())
        emit message(gathered.note);
    if (!gathered.offers.empty())
        offer(gathered.offers);
    // What crashed editors took from the vault or gave it is settled now that
    // the player has chosen what to recover.
    m_vault->settleLeftMarks();
}

QList<TMDIChild*> Workspace::offer(const std::vector<KeptAside>& offers, const QString& fileName)
{
    std::vector<RecoverRow> rows;
    rows.reserve(offers.size());
    for (const KeptAside& kept : offers)
        rows.push_back(rowOf(kept));
    // The rows follow the order of offers, so choices()[i] is the answer for offers[i].
    RecoverChangesDialog window(std::move(rows), m_window);
    runModal(window);
    QList<TMDIChild*> recovered;
    std::vector<std::string> taken;
    for (std::size_t i = 0; i < offers.size(); ++i) {
        const KeptAside& kept = offers[i];
        switch (window.choices()[i]) {
        case RecoverChoice::Recover:
            // Only a recovered snapshot's name is collected for removal; if recovering fails, the
            // snapshot stays on disk.
            if (TMDIChild* child = recover(kept, fileName)) {
                recovered << child;
                if (kept.kind == KeptAside::Kind::Snapshot)
                    taken.push_back(kept.name);
            }
            break;
        case RecoverChoice::Discard:
            // Discard deletes the snapshot or the recovery copy for good.
            if (kept.kind == KeptAside::Kind::Snapshot)
                fileio::removeFoundSnapshot(kept.name);
            else
                fileio::discardRecoveryCopy(kept.path);
            break;
        case RecoverChoice::Later:
            // Later is kept only in memory, so it holds for this run and the offer returns at the
            // next start.
            m_later.insert(kept.key());
            break;
        }
    }
    // The edits are open again, and modified: only once this editor keeps
    // them as its own may the snapshots they came from go.
    if (!taken.empty()) {
        m_snapshots->keepAllNow();
        for (const std::string& name : taken)
            fileio::removeFoundSnapshot(name);
    }
    return recovered;
}

TMDIChild* Workspace::recover(const KeptAside& kept, const QString& fileName)
{
    // Opening a file names the window after that file; an offer chosen at start takes its name
    // from the kept path.
    const QString caption = !fileName.isEmpty() ? fileName : QFile::decodeName(QByteArray::fromStdString(kept.path));
    auto* session = new CharacterSession(this);
    if (kept.kind == KeptAside::Kind::RecoveryCopy) {
        // Judged again as it loads: the file may have changed meanwhile.
        if (session->loadRecoveryCopy(kept.path) != LoadResult::Loaded) {
            delete session;
            emit message(QStringLiteral("The recovery copy of %1 could not be opened.")
                             .arg(QString::fromStdString(fileio::displayPath(kept.path))));
            return nullptr;
        }
        return show(session, caption);
    }
    // Edits the game has saved over since stay bound to the file they
    // started from, so Save asks before it replaces the newer one: a file of
    // that size and time whose bytes, hashed as this program hashes, are
    // not known, which the file now on disk never matches.
    std::optional<fileio::DiskFingerprint> bound = kept.disk;
    // Otherwise the session is bound to the fingerprint recorded with the snapshot, or to none.
    if (kept.base == fileio::BaseState::Changed && kept.startedFrom) {
        bound = fileio::DiskFingerprint{};
        bound->size = kept.startedFrom->size;
        bound->modifiedSeconds = kept.startedFrom->modifiedSeconds;
        bound->modifiedNanoseconds = kept.startedFrom->modifiedNanoseconds;
        bound->recentlyModified = true;
    }
    // A snapshot without bytes of the file on disk passes an empty vector.
    session->loadKeptAside(kept.path, kept.bytes, kept.onDisk.value_or(std::vector<std::uint8_t>()),
                           bound ? &*bound : nullptr);
    return show(session, caption);
}

void Workspace::openChosen()
{
    if (!OpenDialog.Execute(m_window))
        return;
    const QString fileName = OpenDialog.FileName();
    // The file is matched against open windows by canonical name, so another spelling of the same
    // path is caught too.
    if (TMDIChild* open = windowOf(fileName)) {
        // A second copy read from disk would not hold the first one's edits.
        const QString answer =
            askChoice(m_window, QStringLiteral("Open"),
                      QStringLiteral("%1 is already open.").arg(QFileInfo(fileName).fileName()),
                      {QStringLiteral("Switch to it"), QStringLiteral("Open a second copy"), QStringLiteral("Cancel")},
                      QStringLiteral("Switch to it"));
        // Only "Open a second copy" goes on to open; Switch activates the open window, and Cancel
        // or any other answer stops here.
        if (answer == QLatin1String("Switch to it"))
            m_area->setActiveSubWindow(open);
        if (answer != QLatin1String("Open a second copy"))
            return;
    }
    this->open(fileName);
}

TMDIChild* Workspace::windowOf(const QString& fileName) const
{
    if (fileName.isEmpty())
        return nullptr;
    const QString wanted = canonicalFileName(fileName);
    // m_order is in opening order, so the first-opened window of a file is the one returned.
    for (CharacterSession* session : m_order) {
        const TMDIChild* window = m_open.value(session).window;
        // Windows of characters never saved have no file name and never match.
        if (window != nullptr && !window->fileName().isEmpty() && canonicalFileName(window->fileName()) == wanted)
            return m_open.value(session).window;
    }
    return nullptr;
}

TMDIChild* Workspace::openOrShow(const QString& fileName)
{
    if (TMDIChild* open = windowOf(fileName)) {
        m_area->setActiveSubWindow(open);
        return open;
    }
    return this->open(fileName);
}

TMDIChild* Workspace::openNew()
{
    return show(new CharacterSession(this), QString());
}

TMDIChild* Workspace::show(CharacterSession* session, const QString& captionName)
{
    auto* child = new TMDIChild(session);
    // FormCreate runs before the caption is set.
    child->FormCreate();
    if (!captionName.isEmpty())
        child->setCaptionName(captionName);
    // The number is chosen after the caption name is set, since it depends on the file: two
    // windows of one file get 1 and 2.
    child->setCaptionNumber(freeCaptionNumber(child));
    // The entry starts with no item editor and no confirmed close.
    m_open.insert(session, Open{child, nullptr, false});
    m_order << session;
    m_history->addStack(session->history());
    m_snapshots->watch(session);
    // The last session to save each file is recorded, so write() can say whether the change on
    // disk came from another window.
    connect(session, &CharacterSession::saved, this, [this, session](const QString& fileName) {
        m_lastSaver.insert(canonicalFileName(fileName), session);
    });
    connect(child, &TMDIChild::itemEditorRequested, this, &Workspace::openItemEditor);
    // Close events of the window reach eventFilter, which asks about unsaved changes.
    child->installEventFilter(this);
    // A closed window is no longer counted, though it is deleted later; the
    // session outlives its views, which refer to it while they go.
    connect(session, &CharacterSession::closing, this, [this, session] { forget(session); });
    // Its saves and its closing settle what it took from the vault or gave it.
    m_vault->follow(session);
    // The session is deleted once its window is destroyed, through deleteLater.
    connect(child, &QObject::destroyed, session, &QObject::deleteLater);
    // The list is read after the window is really gone, not while it dies.
    connect(child, &QObject::destroyed, this, &Workspace::windowsChanged, Qt::QueuedConnection);
    addWindow(child);
    emit windowsChanged();
    return child;
}

void Workspace::forget(CharacterSession* session)
{
    // Closed: saved, unmodified, or its edits discarded.
    m_snapshots->forget(session);
    m_open.remove(session);
    m_order.removeOne(session);
}

void Workspace::addWindow(QMdiSubWindow* child)
{
    // Clashing keys are removed from the child's own menu before it is shown.
    yieldMenuKeys(child);
    addAtNextCascadePosition(m_area, child);
    child->show();
    m_area->setActiveSubWindow(child);
}

void Workspace::yieldMenuKeys(QMdiSubWindow* child) const
{
    // A child's own window menu closes it with the same key as File > Close;
    // two owners of one key would leave it doing nothing.
    QMenu* own = child->systemMenu();
    if (own == nullptr)
        return;
    QList<QKeySequence> taken;
    // Every shortcut of every action under the main window counts as taken.
    for (QAction* command : m_window->findChildren<QAction*>())
        taken += command->shortcuts();
    for (QAction* action : own->actions()) {
        QList<QKeySequence> kept = action->shortcuts();
        kept.removeIf([&](const QKeySequence& key) { return taken.contains(key); });
        // Shortcuts are reset only for actions that lost one.
        if (kept.size() != action->shortcuts().size())
            action->setShortcuts(kept);
    }
}

// Returns the smallest number from 1 not used by another window of the same file: with 1 and 3
// taken it returns 2.
int Workspace::freeCaptionNumber(const TMDIChild* character) const
{
    // One file under two names (a link, a relative path) is still one file.
    const auto fileOf = [](const TMDIChild* window) { return canonicalFileName(window->fileName()); };
    const QString file = fileOf(character);
    QList<int> taken;
    for (const Open& open : m_open)
        if (open.window != character && fileOf(open.window) == file)
            taken << open.window->captionNumber();
    int number = 1;
    while (taken.contains(number))
        ++number;
    return number;
}

void Workspace::openItemEditor(CharacterSession* session, bool ignoreItemSizes)
{
    // One item editor per session: a second request brings the open one to the front, keeping the
    // ignoreItemSizes it was created with.
    if (TItemEditForm* open = itemEditor(session)) {
        m_area->setActiveSubWindow(open);
        open->raise();
        return;
    }
    auto* editor = new TItemEditForm(session, ignoreItemSizes);
    connect(editor, &TItemEditForm::cellMenuRequested, this,
            [this, editor](const QPoint& at) { showCellMenu(*this, editor, at); });
    // The editor names its character and follows its caption.
    if (auto found = m_open.find(session); found != m_open.end()) {
        found->editor = editor;
        TMDIChild* character = found->window;
        editor->showCharacterCaption(character->caption(), character->isWindowModified());
        connect(character, &TMDIChild::captionChanged, editor, &TItemEditForm::showCharacterCaption);
    }
    addWindow(editor);
}

TMDIChild* Workspace::characterWindow(const CharacterSession* session) const
{
    const auto found = m_open.constFind(session);
    return found != m_open.constEnd() ? found->window : nullptr;
}

TItemEditForm* Workspace::itemEditor(const CharacterSession* session) const
{
    const auto found = m_open.constFind(session);
    // data() reads null once the editor has been destroyed.
    return found != m_open.constEnd() ? found->editor.data() : nullptr;
}

VaultSession* Workspace::vaultSession()
{
    return m_vault->session();
}

CharacterSession* Workspace::openCharacter(const QString& fileName)
{
    TMDIChild* window = open(fileName);
    return window != nullptr ? window->session() : nullptr;
}

ItemEditModel* Workspace::itemModel(const CharacterSession* session) const
{
    const TItemEditForm* editor = itemEditor(session);
    return editor != nullptr ? editor->items() : nullptr;
}

void Workspace::focusItemSelection(const CharacterSession* session)
{
    if (TItemEditForm* editor = itemEditor(session))
        editor->focusSelection();
}

void Workspace::showVaultPlace(const VaultPlace& place)
{
    m_vault->show()->selectPlace(place);
}

TItemEditForm* Workspace::activeItemEditor() const
{
    // Null when the current window is not an item editor.
    return qobject_cast<TItemEditForm*>(m_area->currentSubWindow());
}

CharacterSession* Workspace::activeSession() const
{
    // An item editor leads to its character's session, as its character window does.
    if (TItemEditForm* editor = activeItemEditor())
        return editor->session();
    if (auto* character = qobject_cast<TMDIChild*>(m_area->currentSubWindow()))
        return character->session();
    return nullptr;
}

void Workspace::followActiveWindow()
{
    // The active undo stack follows the window in use: the vault's, a character's, or none.
    if (VaultForm* vault = activeVault()) {
        m_history->setActiveStack(vault->session()->history());
        return;
    }
    CharacterSession* session = activeSession();
    m_history->setActiveStack(session != nullptr ? session->history() : nullptr);
}

VaultForm* Workspace::activeVault() const
{
    return qobject_cast<VaultForm*>(m_area->currentSubWindow());
}

void Workspace::cut()
{
    // The vault window comes first; otherwise the active item editor, which is null when the
    // current window is neither.
    if (VaultForm* vault = activeVault())
        m_clipboard.cutFrom(vault);
    else
        m_clipboard.cutFrom(activeItemEditor());
}

void Workspace::copy()
{
    if (VaultForm* vault = activeVault())
        m_clipboard.copyFrom(vault);
    else
        m_clipboard.copyFrom(activeItemEditor());
}

void Workspace::paste()
{
    if (VaultForm* vault = activeVault())
        m_clipboard.pasteInto(vault);
    else
        m_clipboard.pasteInto(activeItemEditor());
}

void Workspace::undo()
{
    // The vault's history is undone directly; a character goes through its session.
    if (VaultForm* vault = activeVault())
        vault->session()->history()->undo();
    else if (CharacterSession* session = activeSession())
        session->undo();
}

void Workspace::redo()
{
    if (VaultForm* vault = activeVault())
        vault->session()->history()->redo();
    else if (CharacterSession* session = activeSession())
        session->redo();
}

bool Workspace::write(CharacterSession* session, const QString& fileName)
{
    TMDIChild* window = characterWindow(session);
    if (window == nullptr)
        return false;
    // An empty fileName means the window's own file, as Save uses.
    const QString path = fileName.isEmpty() ? window->fileName() : fileName;
    // The game may have saved the character since it was read here: its
    // progress is not replaced without a word. A file that is gone is
    // simply written.
    if (!path.isEmpty() && localPath(path) == session->fileName()
        && session->file().changedOnDisk() == fileio::DiskChange::Changed) {
        const CharacterSession* saver = m_lastSaver.value(canonicalFileName(path));
        // Example: windows A and B of one file, B saved: A's file now differs on disk while B's
        // does not, so A's warning names the other window.
        const bool fromOtherWindow = saver != nullptr && saver != session && m_open.contains(saver)
                                     && saver->file().changedOnDisk() == fileio::DiskChange::Unchanged;
        const QString text =
            fromOtherWindow
                ? QStringLiteral("%1 was saved from the other window of %2 since it was opened here. Saving now "
                                 "replaces what was saved there.")
                      .arg(path, QFileInfo(path).fileName())
                : QStringLiteral("%1 was changed by another program since it was opened here (the game may have saved "
                                 "this character). Saving now replaces those changes.")
                      .arg(path);
        const QString answer = askChoice(window, QStringLiteral("File changed on disk"), text,
                                         {QStringLiteral("Save Anyway"), QStringLiteral("Cancel")});
        if (answer != QLatin1String("Save Anyway"))
            return false;
    }
    try {
        // The player's untouched original is kept beside the file, once.
        const SaveResult result = session->save(localPath(path));
        if (result.ok()) {
            showSaved(window);
            return true;
        }
        showMessage(window, QStringLiteral("Error saving the character"), QString::fromStdString(result.text()));
    } catch (const std::exception&) {
        showMessage(window, QStringLiteral("Error saving the character"),
                    QStringLiteral("An unknown error has occured"));
    }
    return false;
}

bool Workspace::save(CharacterSession* session)
{
    TMDIChild* window = characterWindow(session);
    if (window == nullptr)
        return false;
    // A character never saved has nowhere to go yet: the user says where.
    if (window->fileName().isEmpty())
        return saveAs(session);
    return write(session, QString());
}

bool Workspace::saveAs(CharacterSession* session)
{
    TMDIChild* window = characterWindow(session);
    if (window == nullptr)
        return false;
    // The file last chosen in the Save As dialog supplies the folder for a character never saved.
    const QString suggested =
        suggestedSaveName(window->fileName(), window->document().GetCharName(), SaveDialog1.FileName());
    if (!SaveDialog1.Execute(m_window, suggested) || !write(session, SaveDialog1.FileName()))
        return false;
    // The new file may match another open window's, so the caption number is chosen again.
    window->setCaptionNumber(freeCaptionNumber(window));
    return true;
}

void Workspace::showSaved(const TMDIChild* window)
{
    QString text = QStringLiteral("Saved ") + window->fileName();
    // Only Problem findings are counted: 2 give "; 2 problems: see Check Character".
    const std::size_t problems = countOf(checkCharacter(window->document()), Severity::Problem);
    if (problems > 0)
        text += QStringLiteral("; %1 %2: see Check Character")
                    .arg(problems)
                    .arg(problems == 1 ? QStringLiteral("problem") : QStringLiteral("problems"));
    emit message(text);
}

bool Workspace::confirmClose(CharacterSession* session)
{
    const auto found = m_open.find(session);
    if (found == m_open.end())
        return true;
    // Pending edits are committed first, so an edit still in progress counts as a change.
    session->commitPendingEdits();
    // The assignment yields true and remembers it, so later close events of this session do not
    // ask again.
    if (found->closeConfirmed || !session->isModified())
        return found->closeConfirmed = true;
    TMDIChild* window = found->window;
    const QString name = session->fileName().empty() ? QLatin1String(CharacterSession::NewCharacterName)
                                                      : QFileInfo(window->fileName()).fileName();
    QString question = QStringLiteral("Save the changes to %1?").arg(name);
    // Items it gave the vault are in its file still: a Discard leaves them there.
    if (const int given = m_vault->givenBackOnDiscard(session); given > 0)
        question += QLatin1Char('\n')
                    + (given == 1 ? QStringLiteral("1 item given to the vault goes back to %1 if you discard.").arg(name)
                                  : QStringLiteral("%1 items given to the vault go back to %2 if you discard.")
                                        .arg(QString::number(given), name));
    const QString answer = askChoice(window, QStringLiteral("Unsaved changes"), question,
                                     {QStringLiteral("Save"), QStringLiteral("Discard"), QStringLiteral("Cancel")});
    // Cancel, or any answer but Discard or Save, leaves the close refused.
    bool confirmed = answer == QLatin1String("Discard");
    if (confirmed)
        m_snapshots->discard(session);
    // Save as File > Save does, or as Save As for a character never saved.
    if (answer == QLatin1String("Save"))
        confirmed = save(session);
    // The save may have run the event loop; the window may be gone.
    if (const auto still = m_open.find(session); still != m_open.end())
        still->closeConfirmed = confirmed;
    return confirmed;
}

bool Workspace::confirmCloseAll()
{
    // The list is copied because confirmClose can run the event loop, and closing sessions remove
    // themselves from m_order.
    const QList<CharacterSession*> sessions = m_order;
    for (CharacterSession* session : sessions) {
        if (!confirmClose(session)) {
            // One refusal clears every earlier confirmation, so the next close asks about each
            // character again.
            for (Open& open : m_open)
                open.closeConfirmed = false;
            return false;
        }
    }
    return true;
}

bool Workspace::keepForSessionEnd(bool mayAsk)
{
    if (mayAsk)
        return confirmCloseAll();
    // Without asking, nothing is refused: the snapshot keeper keeps every session's edits now.
    m_snapshots->keepAllNow();
    return true;
}

bool Workspace::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Close) {
        // Only character windows are asked about; ignoring the event and returning true keeps the
        // window open.
        if (auto* character = qobject_cast<TMDIChild*>(watched); character != nullptr && !confirmClose(character->session())) {
            event->ignore();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void Workspace::check(CharacterSession* session)
{
    TMDIChild* window = characterWindow(session);
    if (window == nullptr)
        return;
    session->commitPendingEdits();
    // The dialog is not modal and is a child of the main window; its title follows the character's
    // caption.
    auto* dialog = new CheckCharacterDialog(session, QStringLiteral("Check Character: ") + window->caption(), m_window);
    dialog->show();
}

void Workspace::review(CharacterSession* session)
{
    TMDIChild* window = characterWindow(session);
    if (window == nullptr)
        return;
    session->commitPendingEdits();
    // The changes listed run from the session's last saved state to its current document.
    auto* dialog = new ChangeListDialog(QStringLiteral("Review Changes: ") + window->caption(), session->lastSaved(),
                                        session->document(), m_window);
    dialog->show();
}

void Workspace::compareChosen(CharacterSession* session)
{
    // Nothing is asked for a session without a character window.
    if (characterWindow(session) == nullptr || !CompareDialog.Execute(m_window))
        return;
    CharacterDocument other;
    SaveFileRefusal refusal;
    // The compared file is read into a separate document and never opened as a session.
    if (CharacterFile().load(localPath(CompareDialog.FileName()), other, &refusal) != LoadResult::Loaded) {
        showMessage(m_window, QStringLiteral("Error"), withReason(QStringLiteral("Failed to open file"), refusal.reason));
        return;
    }
    session->commitPendingEdits();
    auto* dialog = new ChangeListDialog(QStringLiteral("Compared with ") + CompareDialog.FileName(), other,
                                        session->document(), m_window);
    dialog->show();
}

} // namespace quillet::ui
