#include "TMainForm.h"

#include <QAction>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QEvent>
#include <QKeySequence>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyle>
#include <QStatusTipEvent>
#include <QToolBar>
#include <QToolButton>
#include <QUndoGroup>

#include "character/TMDIChild.h"
#include "main/TAboutBox.h"
#include "character/ChangeListDialog.h"
#include "character/CheckCharacterDialog.h"
#include "session/CharacterSession.h"
#include "items/ItemTransfer.h"
#include "items/TItemEditForm.h"
#include "kit/Icons.h"
#include "CharacterCheck.h"
#include "CharacterFile.h"
#include "SaveFileAdmission.h"
#include "kit/SubWindowPlacement.h"
#include "kit/WindowCaption.h"

namespace quillet::ui {

namespace {

const QString SaveFileFilter = QStringLiteral("Varkan II save files (*.vks)|*.vks|All files (*.*)|*.*");

// A caption shown as a menu entry: "&" would otherwise mark an access letter.
QString menuText(QString caption)
{
    return caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

TMainForm::TMainForm(QWidget* parent)
    : QMainWindow(parent),
      m_mdiArea(new QMdiArea(this)),
      OpenDialog(FileDialogRequest::Kind::Open, QStringLiteral("Select character save file to open"), SaveFileFilter,
                 QStringLiteral("vks")),
      SaveDialog1(FileDialogRequest::Kind::Save, QStringLiteral("Save character as..."), SaveFileFilter,
                  QStringLiteral("vks")),
      CompareDialog(FileDialogRequest::Kind::Open, QStringLiteral("Select a save file to compare with"),
                    QStringLiteral("Save files and backups (*.vks *.bak)|*.vks;*.bak|All files (*.*)|*.*"),
                    QStringLiteral("vks"))
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Varkan II Editor"));
    setWindowIcon(programIcon());
    resize(670, 547);
    m_mdiArea->setObjectName(QStringLiteral("MDIClient"));
    // A child that reaches past the area is scrolled to, either way.
    m_mdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_mdiArea);
    statusBar()->setObjectName(QStringLiteral("StatusBar"));
    statusBar()->setSizeGripEnabled(true);

    setAcceptDrops(true);
    buildMenus();
    buildSpeedPanel();
    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, &TMainForm::UpdateMenuItems);
    UpdateMenuItems();
}

TMainForm::~TMainForm()
{
    // The area still reports activations while it is torn down, after the
    // controls UpdateMenuItems touches are gone.
    disconnect(m_mdiArea, nullptr, this, nullptr);
}

void TMainForm::buildMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));

    auto addMenu = [&](const char* name, const QString& caption, const QString& hint) {
        QMenu* menu = bar->addMenu(caption);
        menu->setObjectName(QLatin1String(name));
        menu->menuAction()->setObjectName(QLatin1String(name));
        menu->menuAction()->setStatusTip(hint);
        // A highlighted item's hint goes when its menu does.
        connect(menu, &QMenu::aboutToHide, statusBar(), &QStatusBar::clearMessage);
        return menu;
    };
    auto addItem = [&](QMenu* menu, const char* name, const QString& caption, const QString& hint,
                       void (TMainForm::*handler)()) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(QLatin1String(name));
        action->setStatusTip(hint);
        if (handler != nullptr)
            connect(action, &QAction::triggered, this, handler);
        return action;
    };

    QMenu* file = addMenu("File1", QStringLiteral("&File"), QStringLiteral("File related commands"));
    QAction* newItem = addItem(file, "FileNewItem", QStringLiteral("&New"), QStringLiteral("Create a new file"),
                               &TMainForm::FileNewItemClick);
    QAction* openItem = addItem(file, "FileOpenItem", QStringLiteral("&Open"),
                                QStringLiteral("Open an existing file"), &TMainForm::FileOpenItemClick);
    QAction* close = addItem(file, "FileCloseItem", QStringLiteral("&Close"), QStringLiteral("Close current file"),
                             &TMainForm::FileCloseItemClick);
    QAction* save = addItem(file, "FileSaveItem", QStringLiteral("&Save"), QStringLiteral("Save current file"),
                            &TMainForm::FileSaveItemClick);
    QAction* saveAs = addItem(file, "FileSaveAsItem", QStringLiteral("Save &As..."),
                              QStringLiteral("Save current file as..."), &TMainForm::FileSaveAsItemClick);
    QAction* review = addItem(file, "FileReviewItem", QStringLiteral("&Review Changes..."),
                              QStringLiteral("Show what Save would change"), &TMainForm::FileReviewItemClick);
    QAction* compare = addItem(file, "FileCompareItem", QStringLiteral("Compare &With..."),
                               QStringLiteral("Show how the character differs from another save file"),
                               &TMainForm::FileCompareItemClick);
    QAction* check = addItem(file, "FileCheckItem", QStringLiteral("C&heck Character..."),
                             QStringLiteral("Look for values the game will not accept"), &TMainForm::FileCheckItemClick);
    file->addSeparator()->setObjectName(QStringLiteral("N1"));
    QAction* quitItem = addItem(file, "FileExitItem", QStringLiteral("E&xit"),
                                QStringLiteral("Exit the application"), &TMainForm::FileExitItemClick);

    QMenu* edit = addMenu("Edit1", QStringLiteral("&Edit"), QString());
    // A value still being typed is an edit too: it is applied before the
    // menu shows, so Undo offers it.
    connect(edit, &QMenu::aboutToShow, this, [this] {
        if (CharacterSession* session = activeSession())
            session->commitPendingEdits();
    });
    m_undoItem = addItem(edit, "EditUndoItem", QStringLiteral("&Undo"), QStringLiteral("Undo the last change"),
                         &TMainForm::EditUndoItemClick);
    m_redoItem = addItem(edit, "EditRedoItem", QStringLiteral("&Redo"), QStringLiteral("Redo the change last undone"),
                         &TMainForm::EditRedoItemClick);
    edit->addSeparator()->setObjectName(QStringLiteral("N2"));
    // The items follow the history of the active character, whichever of
    // its windows is active.
    m_history = new QUndoGroup(this);
    auto caption = [](const char* verb, const QString& step) {
        return step.isEmpty() ? QLatin1String(verb) : QLatin1String(verb) + QLatin1Char(' ') + step;
    };
    connect(m_history, &QUndoGroup::canUndoChanged, m_undoItem, &QAction::setEnabled);
    connect(m_history, &QUndoGroup::canRedoChanged, m_redoItem, &QAction::setEnabled);
    // The histories outlive this window's own members while it is torn down:
    // the captions are kept by the items alone.
    connect(m_history, &QUndoGroup::undoTextChanged, m_undoItem,
            [item = m_undoItem, caption](const QString& step) { item->setText(caption("&Undo", step)); });
    connect(m_history, &QUndoGroup::redoTextChanged, m_redoItem,
            [item = m_redoItem, caption](const QString& step) { item->setText(caption("&Redo", step)); });
    m_undoItem->setEnabled(false);
    m_redoItem->setEnabled(false);
    QAction* cut = addItem(edit, "CutItem", QStringLiteral("Cu&t"), QStringLiteral("Cut to clipboard"), &TMainForm::CutClick);
    QAction* copy =
        addItem(edit, "CopyItem", QStringLiteral("&Copy"), QStringLiteral("Copy to clipboard"), &TMainForm::CopyClick);
    QAction* paste = addItem(edit, "PasteItem", QStringLiteral("&Paste"), QStringLiteral("Paste from clipboard"),
                             &TMainForm::PasteClick);

    // The platform's keys, shown in the menus. A text box with the focus
    // takes its editing keys first (Qt asks it before any menu), so there
    // they edit the text; elsewhere they act on the character and its items.
    // Some platforms name no key for Save As or Quit; then the common one.
    const struct {
        QAction* action;
        QKeySequence::StandardKey key;
        QKeySequence otherwise;
    } keys[] = {
        {newItem, QKeySequence::New, {}},
        {openItem, QKeySequence::Open, {}},
        {save, QKeySequence::Save, {}},
        {saveAs, QKeySequence::SaveAs, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
        {close, QKeySequence::Close, {}},
        {m_undoItem, QKeySequence::Undo, {}},
        {m_redoItem, QKeySequence::Redo, {}},
        {cut, QKeySequence::Cut, {}},
        {copy, QKeySequence::Copy, {}},
        {paste, QKeySequence::Paste, {}},
        {quitItem, QKeySequence::Quit, QKeySequence(Qt::CTRL | Qt::Key_Q)},
    };
    for (const auto& k : keys) {
        k.action->setShortcuts(k.key);
        if (k.action->shortcuts().isEmpty())
            k.action->setShortcut(k.otherwise);
    }

    m_windowMenu = addMenu("Window1", QStringLiteral("&Window"),
                           QStringLiteral("Window related commands such as Tile and Cascade"));
    QAction* cascade = addItem(m_windowMenu, "WindowCascadeItem", QStringLiteral("&Cascade"),
                               QStringLiteral("Arrange windows to overlap"), &TMainForm::WindowCascadeItemClick);
    QAction* tile = addItem(m_windowMenu, "WindowTileItem", QStringLiteral("&Tile"),
                            QStringLiteral("Arrange windows without overlap"), &TMainForm::WindowTileItemClick);
    QAction* arrange = addItem(m_windowMenu, "WindowArrangeItem", QStringLiteral("&Arrange Icons"),
                               QStringLiteral("Arrange window icons at bottom of main window"),
                               &TMainForm::WindowArrangeItemClick);
    QAction* minimize = addItem(m_windowMenu, "WindowMinimizeItem", QStringLiteral("&Minimize All"),
                                QStringLiteral("Minimize all windows"), &TMainForm::WindowMinimizeItemClick);
    connect(m_windowMenu, &QMenu::aboutToShow, this, &TMainForm::fillWindowList);

    QMenu* help = addMenu("Help1", QStringLiteral("&Help"), QStringLiteral("Help topics"));
    addItem(help, "HelpAboutItem", QStringLiteral("&About"), QString(), &TMainForm::HelpAboutItemClick);

    m_childCommands = {close, save, saveAs, review, compare, check, cut, copy, paste, cascade, tile, arrange, minimize};
}

void TMainForm::showAtOpeningSize(const OpeningSizeMemory& memory)
{
    const QSize least(670, 547);
    const QString key = openingSizeKey(this);
    std::optional<OpeningSize> opening = memory.recall(key);
    if (!opening) {
        // Measured inside the area, where a child has its title bar and frame.
        TMDIChild measure;
        OpeningSize measured;
        {
            const QSignalBlocker quiet(m_mdiArea);
            m_mdiArea->addSubWindow(&measure);
            measured.natural = naturalSize(&measure);
            m_mdiArea->removeSubWindow(&measure);
        }
        // Room for a second window one cascade step further, so it does not
        // land exactly on the first, where the screen has it.
        measured.step = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &measure);
        memory.remember(key, measured);
        opening = measured;
    }
    resize(sizeToHold(this, m_mdiArea, opening->natural + QSize(opening->step, opening->step), least));
    centreOnScreen(this);
    show();
    // Again with the frame the window system gave it, where it tells.
    centreOnScreen(this);
}

void TMainForm::buildSpeedPanel()
{
    auto* panel = new QToolBar(this);
    panel->setObjectName(QStringLiteral("SpeedPanel"));
    panel->setMovable(false);
    panel->setFloatable(false);
    panel->setIconSize(QSize(16, 16));
    panel->toggleViewAction()->setVisible(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    addToolBar(Qt::TopToolBarArea, panel);

    auto addButton = [&](const char* name, ToolPicture picture, const QString& tip, void (TMainForm::*handler)()) {
        auto* button = new QToolButton(panel);
        button->setObjectName(QLatin1String(name));
        button->setIcon(toolIcon(picture));
        button->setToolTip(tip);
        button->setFixedSize(25, 25);
        button->setAutoRaise(true);
        // Each hint is "tooltip|": pointing at a button empties the status line.
        button->setProperty("hint", tip + QLatin1Char('|'));
        button->installEventFilter(this);
        if (handler != nullptr)
            connect(button, &QToolButton::clicked, this, handler);
        panel->addWidget(button);
        return button;
    };
    addButton("OpenBtn", ToolPicture::Open, QStringLiteral("Open"), &TMainForm::FileOpenItemClick);
    QToolButton* save = addButton("SaveBtn", ToolPicture::Save, QStringLiteral("Save"), &TMainForm::FileSaveItemClick);
    panel->addSeparator();
    QToolButton* cut = addButton("CutBtn", ToolPicture::Cut, QStringLiteral("Cut"), &TMainForm::CutClick);
    QToolButton* copy = addButton("CopyBtn", ToolPicture::Copy, QStringLiteral("Copy"), &TMainForm::CopyClick);
    QToolButton* paste = addButton("PasteBtn", ToolPicture::Paste, QStringLiteral("Paste"), &TMainForm::PasteClick);
    panel->addSeparator();
    addButton("ExitBtn", ToolPicture::Exit, QStringLiteral("Exit"), &TMainForm::FileExitItemClick);

    m_childButtons = {save, cut, copy, paste};
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Enter && watched->property("hint").isValid())
        ShowHint(watched->property("hint").toString());
    return QMainWindow::eventFilter(watched, event);
}

namespace {

// The local files of a drag, or nothing when any part of it is not one.
QStringList droppedFiles(const QMimeData* data)
{
    QStringList files;
    if (data == nullptr || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile() || url.toLocalFile().isEmpty())
            return {};
        files << url.toLocalFile();
    }
    return files;
}

} // namespace

void TMainForm::dragEnterEvent(QDragEnterEvent* event)
{
    if (droppedFiles(event->mimeData()).isEmpty())
        event->ignore();
    else
        event->acceptProposedAction();
}

void TMainForm::dragMoveEvent(QDragMoveEvent* event)
{
    if (droppedFiles(event->mimeData()).isEmpty())
        event->ignore();
    else
        event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* event)
{
    const QStringList files = droppedFiles(event->mimeData());
    if (files.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    for (const QString& file : files)
        CreateMDIChild(file);
}

void TMainForm::ShowHint(const QString& hint)
{
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    const QString text = bar < 0 ? hint : hint.mid(bar + 1);
    if (text.isEmpty())
        statusBar()->clearMessage();
    else
        statusBar()->showMessage(text);
}

void TMainForm::UpdateMenuItems()
{
    const bool any = !m_mdiArea->subWindowList().isEmpty();
    for (QAction* action : m_childCommands)
        action->setEnabled(any);
    for (QToolButton* button : m_childButtons)
        button->setEnabled(any);
    CharacterSession* session = activeSession();
    if (session != nullptr)
        m_history->addStack(session->history());
    m_history->setActiveStack(session != nullptr ? session->history() : nullptr);
}

void TMainForm::fillWindowList()
{
    for (QAction* action : m_windowListActions)
        delete action;
    m_windowListActions.clear();
    const QList<QMdiSubWindow*> windows = m_mdiArea->subWindowList();
    if (windows.isEmpty())
        return;
    m_windowListActions << m_windowMenu->addSeparator();
    QMdiSubWindow* current = m_mdiArea->currentSubWindow();
    int number = 1;
    for (QMdiSubWindow* window : windows) {
        // Only one digit can be an access key: from the tenth on, none.
        const QString prefix = number < 10 ? QStringLiteral("&%1 ") : QStringLiteral("%1 ");
        QAction* entry = m_windowMenu->addAction(prefix.arg(number++) + menuText(shownCaption(window)));
        entry->setCheckable(true);
        entry->setChecked(window == current);
        connect(entry, &QAction::triggered, this, [this, target = QPointer<QMdiSubWindow>(window)] {
            if (target) {
                if (target->isMinimized())
                    target->showNormal();
                m_mdiArea->setActiveSubWindow(target);
            }
        });
        m_windowListActions << entry;
    }
}

void TMainForm::yieldMenuKeys(QMdiSubWindow* child) const
{
    // A child's own window menu closes it with the same key as File > Close;
    // two owners of one key would leave it doing nothing.
    QMenu* own = child->systemMenu();
    if (own == nullptr)
        return;
    QList<QKeySequence> taken;
    for (QAction* command : findChildren<QAction*>())
        taken += command->shortcuts();
    for (QAction* action : own->actions()) {
        QList<QKeySequence> kept = action->shortcuts();
        kept.removeIf([&](const QKeySequence& key) { return taken.contains(key); });
        if (kept.size() != action->shortcuts().size())
            action->setShortcuts(kept);
    }
}

void TMainForm::showChild(TMDIChild* child)
{
    connect(child, &TMDIChild::itemEditorRequested, this, &TMainForm::openItemEditor);
    child->setSaveAsHandler([this, child] { return saveAs(child); });
    yieldMenuKeys(child);
    addAtNextCascadePosition(m_mdiArea, child);
    // The list is read after the window is really gone, not while it dies.
    connect(child, &QObject::destroyed, this, &TMainForm::UpdateMenuItems, Qt::QueuedConnection);
    child->show();
    m_mdiArea->setActiveSubWindow(child);
    UpdateMenuItems();
}

TMDIChild* TMainForm::CreateMDIChild(const QString& fileName)
{
    auto* child = new TMDIChild(fileName);
    if (!child->FormCreate()) {
        delete child;
        return nullptr;
    }
    child->setCaptionName(fileName);
    child->setCaptionNumber(freeCaptionNumber(child));
    showChild(child);
    if (!child->openNote().isEmpty())
        statusBar()->showMessage(child->openNote());
    return child;
}

int TMainForm::freeCaptionNumber(const TMDIChild* character) const
{
    // One file under two names (a link, a relative path) is still one file.
    const auto fileOf = [](const TMDIChild* window) {
        const QFileInfo file(window->fileName());
        return window->fileName().isEmpty() ? QString()
               : file.canonicalFilePath().isEmpty() ? file.absoluteFilePath()
                                                    : file.canonicalFilePath();
    };
    const QString file = fileOf(character);
    QList<int> taken;
    for (QMdiSubWindow* window : m_mdiArea->subWindowList())
        if (auto* other = qobject_cast<TMDIChild*>(window); other != nullptr && other != character && fileOf(other) == file)
            taken << other->captionNumber();
    int number = 1;
    while (taken.contains(number))
        ++number;
    return number;
}

void TMainForm::openItemEditor(CharacterSession* session, bool ignoreItemSizes)
{
    if (TItemEditForm* open = itemEditorOf(session)) {
        m_mdiArea->setActiveSubWindow(open);
        open->raise();
        return;
    }
    auto* editor = new TItemEditForm(session, ignoreItemSizes);
    // The editor names its character and follows its caption.
    for (QMdiSubWindow* window : m_mdiArea->subWindowList())
        if (auto* character = qobject_cast<TMDIChild*>(window); character != nullptr && character->session() == session) {
            editor->showCharacterCaption(character->caption(), character->isWindowModified());
            connect(character, &TMDIChild::captionChanged, editor, &TItemEditForm::showCharacterCaption);
        }
    yieldMenuKeys(editor);
    addAtNextCascadePosition(m_mdiArea, editor);
    editor->show();
    m_mdiArea->setActiveSubWindow(editor);
}

TItemEditForm* TMainForm::itemEditorOf(const CharacterSession* session) const
{
    for (QMdiSubWindow* window : m_mdiArea->subWindowList())
        if (auto* editor = qobject_cast<TItemEditForm*>(window); editor != nullptr && editor->session() == session)
            return editor;
    return nullptr;
}

TItemEditForm* TMainForm::itemEditorOf(const TMDIChild* character) const
{
    return character != nullptr ? itemEditorOf(character->session()) : nullptr;
}

TMDIChild* TMainForm::targetCharacterWindow() const
{
    // With an item editor active, its character is the one to save.
    if (TItemEditForm* editor = activeItemEditor()) {
        for (QMdiSubWindow* window : m_mdiArea->subWindowList())
            if (auto* character = qobject_cast<TMDIChild*>(window);
                character != nullptr && character->session() == editor->session())
                return character;
        return nullptr;
    }
    return qobject_cast<TMDIChild*>(m_mdiArea->currentSubWindow());
}

TItemEditForm* TMainForm::activeItemEditor() const
{
    return qobject_cast<TItemEditForm*>(m_mdiArea->currentSubWindow());
}

CharacterSession* TMainForm::activeSession() const
{
    if (TItemEditForm* editor = activeItemEditor())
        return editor->session();
    if (auto* character = qobject_cast<TMDIChild*>(m_mdiArea->currentSubWindow()))
        return character->session();
    return nullptr;
}

void TMainForm::EditUndoItemClick()
{
    if (CharacterSession* session = activeSession())
        session->undo();
}

void TMainForm::EditRedoItemClick()
{
    if (CharacterSession* session = activeSession())
        session->redo();
}

// The clipboard works on the selection of the character whose item editor
// is active.
void TMainForm::CopyClick()
{
    if (TItemEditForm* editor = activeItemEditor(); editor != nullptr && editor->session() != nullptr)
        m_clipboardItem = editor->session()->copySelected();
}

void TMainForm::CutClick()
{
    if (TItemEditForm* editor = activeItemEditor(); editor != nullptr && editor->session() != nullptr)
        m_clipboardItem = cutItem(editor, *editor->session());
}

void TMainForm::PasteClick()
{
    TItemEditForm* editor = activeItemEditor();
    if (editor != nullptr && editor->session() != nullptr && m_clipboardItem)
        pasteItem(editor, *editor->session(), *m_clipboardItem);
}

void TMainForm::FileNewItemClick()
{
    auto* child = new TMDIChild;
    child->FormCreate();
    child->setCaptionNumber(freeCaptionNumber(child));
    showChild(child);
}

void TMainForm::FileOpenItemClick()
{
    if (OpenDialog.Execute(this))
        CreateMDIChild(OpenDialog.FileName());
}

void TMainForm::FileCloseItemClick()
{
    if (QMdiSubWindow* active = m_mdiArea->currentSubWindow())
        active->close();
}

void TMainForm::FileSaveItemClick()
{
    TMDIChild* target = targetCharacterWindow();
    if (target == nullptr)
        return;
    // A character never saved has nowhere to go yet: the user says where.
    if (target->fileName().isEmpty())
        saveAs(target);
    else if (target->SaveCharacterData(QString()))
        showSaved(target);
}

void TMainForm::FileSaveAsItemClick()
{
    if (TMDIChild* target = targetCharacterWindow())
        saveAs(target);
}

bool TMainForm::saveAs(TMDIChild* target)
{
    if (!SaveDialog1.Execute(this) || !target->SaveCharacterData(SaveDialog1.FileName()))
        return false;
    target->setCaptionNumber(freeCaptionNumber(target));
    showSaved(target);
    return true;
}

void TMainForm::showSaved(TMDIChild* target)
{
    QString message = QStringLiteral("Saved ") + target->fileName();
    const std::size_t problems = countOf(checkCharacter(target->document()), Severity::Problem);
    if (problems > 0)
        message += QStringLiteral("; %1 %2: see Check Character")
                       .arg(problems)
                       .arg(problems == 1 ? QStringLiteral("problem") : QStringLiteral("problems"));
    statusBar()->showMessage(message);
}

void TMainForm::FileCheckItemClick()
{
    TMDIChild* target = targetCharacterWindow();
    if (target == nullptr)
        return;
    target->session()->commitPendingEdits();
    auto* check = new CheckCharacterDialog(target->session(), QStringLiteral("Check Character: ") + target->caption(),
                                           this);
    check->show();
}

void TMainForm::FileReviewItemClick()
{
    TMDIChild* target = targetCharacterWindow();
    if (target == nullptr)
        return;
    CharacterSession* session = target->session();
    session->commitPendingEdits();
    auto* review = new ChangeListDialog(QStringLiteral("Review Changes: ") + target->caption(),
                                        session->lastSaved(), session->document(), this);
    review->show();
}

void TMainForm::FileCompareItemClick()
{
    TMDIChild* target = targetCharacterWindow();
    if (target == nullptr || !CompareDialog.Execute(this))
        return;
    CharacterDocument other;
    SaveFileRefusal refusal;
    if (CharacterFile().load(localPath(CompareDialog.FileName()), other, &refusal) != LoadResult::Loaded) {
        showMessage(this, QStringLiteral("Error"), withReason(QStringLiteral("Failed to open file"), refusal.reason));
        return;
    }
    target->session()->commitPendingEdits();
    auto* compare = new ChangeListDialog(QStringLiteral("Compared with ") + CompareDialog.FileName(), other,
                                         target->session()->document(), this);
    compare->show();
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // Every modified character is asked about before anything closes; a
    // Cancel, or a save that fails, keeps them all.
    QList<TMDIChild*> characters;
    for (QMdiSubWindow* window : m_mdiArea->subWindowList())
        if (auto* character = qobject_cast<TMDIChild*>(window))
            characters << character;
    for (TMDIChild* character : characters) {
        if (!character->confirmClose()) {
            for (TMDIChild* asked : characters)
                asked->forgetCloseConfirmation();
            event->ignore();
            return;
        }
    }
    QMainWindow::closeEvent(event);
}

void TMainForm::FileExitItemClick()
{
    close();
}

void TMainForm::WindowCascadeItemClick()
{
    m_mdiArea->cascadeSubWindows();
}

void TMainForm::WindowTileItemClick()
{
    m_mdiArea->tileSubWindows();
}

void TMainForm::WindowArrangeItemClick()
{
    // Minimised windows in rows along the bottom, left to right, upward when
    // a row is full.
    const QRect area = m_mdiArea->viewport()->rect();
    int x = 0;
    int y = area.bottom() + 1;
    int rowHeight = 0;
    for (QMdiSubWindow* window : m_mdiArea->subWindowList()) {
        if (!window->isMinimized())
            continue;
        const QSize size = window->size();
        if (x > 0 && x + size.width() > area.width()) {
            x = 0;
            y -= rowHeight;
            rowHeight = 0;
        }
        if (rowHeight == 0)
            rowHeight = size.height();
        window->move(x, y - rowHeight);
        x += size.width();
    }
}

void TMainForm::WindowMinimizeItemClick()
{
    const QList<QMdiSubWindow*> windows = m_mdiArea->subWindowList();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        (*it)->showMinimized();
}

void TMainForm::HelpAboutItemClick()
{
    auto* box = new TAboutBox(this);
    box->show();
}

} // namespace quillet::ui
