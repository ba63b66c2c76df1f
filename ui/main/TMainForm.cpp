/*
 * Main window: a multiple-document area in the centre, a Workspace given that area that does the
 * actual opening, saving, clipboard and undo work, and a menu bar and tool panel whose handlers
 * mostly forward to the Workspace. Whenever the active child window changes or the workspace
 * reports its windows changed, UpdateMenuItems enables or disables the commands that need a child
 * window and tells the workspace to follow the active one. Status-line hints come from menu status
 * tips and from a "hint" property on the tool buttons, read in eventFilter and shown by ShowHint.
 * The window is sized and centred by showAtOpeningSize, which the caller runs after construction.
 */
#include "TMainForm.h"

#include <QAction>
#include <QCloseEvent>
#include <QEvent>
#include <QKeySequence>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QUndoGroup>

#include "character/TMDIChild.h"
#include "main/TAboutBox.h"
#include "main/VaultDesk.h"
#include "find/FindFolders.h"
#include "find/FindItemsForm.h"
#include "main/Workspace.h"
#include "session/CharacterSession.h"
#include "kit/FileDrops.h"
#include "kit/Icons.h"
#include "kit/SubWindowPlacement.h"
#include "kit/WindowCaption.h"

namespace quillet::ui {

TMainForm::TMainForm(QWidget* parent)
    : QMainWindow(parent),
      m_mdiArea(new QMdiArea(this)),
      m_workspace(new Workspace(m_mdiArea, this))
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

    // Files dropped on the window open as File Open would open them; one
    // open already comes to the front, as from the command line.
    connect(new FileDrops(this), &FileDrops::filesDropped, m_workspace, [this](const QStringList& files) {
        for (const QString& file : files)
            m_workspace->openOrShow(file);
    });
    // Both builders must run before the connections and UpdateMenuItems below, which fill
    // m_childCommands and m_childButtons from what they create.
    buildMenus();
    buildSpeedPanel();
    // Either change can alter whether any child exists or which one is active, so both lead to the
    // same refresh.
    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, &TMainForm::UpdateMenuItems);
    connect(m_workspace, &Workspace::windowsChanged, this, &TMainForm::UpdateMenuItems);
    connect(m_workspace, &Workspace::findItemsRequested, this, &TMainForm::findItems);
    // A message with no timeout stays on the status line until a later message or hint replaces or
    // clears it.
    connect(m_workspace, &Workspace::message, statusBar(), [bar = statusBar()](const QString& text) { bar->showMessage(text); });
    // Run once now, with no child windows, so the child commands and buttons start disabled.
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

    // The menu and its bar entry get the same object name, so either can be found by it; the hint
    // shows while the bar entry is highlighted.
    auto addMenu = [&](const char* name, const QString& caption, const QString& hint) {
        QMenu* menu = bar->addMenu(caption);
        menu->setObjectName(QLatin1String(name));
        menu->menuAction()->setObjectName(QLatin1String(name));
        menu->menuAction()->setStatusTip(hint);
        // A highlighted item's hint goes when its menu does.
        connect(menu, &QMenu::aboutToHide, statusBar(), &QStatusBar::clearMessage);
        return menu;
    };
    // A null handler leaves the action unconnected; name and status tip are set either way.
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
    addItem(file, "FileVaultItem", QStringLiteral("&Vault"), QStringLiteral("Open the vault: items kept outside every character"),
            &TMainForm::FileVaultItemClick);
    file->addSeparator()->setObjectName(QStringLiteral("N1"));
    QAction* quitItem = addItem(file, "FileExitItem", QStringLiteral("E&xit"),
                                QStringLiteral("Exit the application"), &TMainForm::FileExitItemClick);

    QMenu* edit = addMenu("Edit1", QStringLiteral("&Edit"), QString());
    // A value still being typed is an edit too: it is applied before the
    // menu shows, so Undo offers it.
    connect(edit, &QMenu::aboutToShow, this, [this] {
        // With no active character there is nothing to commit and the menu simply shows.
        if (CharacterSession* session = m_workspace->activeSession())
            session->commitPendingEdits();
    });
    m_undoItem = addItem(edit, "EditUndoItem", QStringLiteral("&Undo"), QStringLiteral("Undo the last change"),
                         &TMainForm::EditUndoItemClick);
    m_redoItem = addItem(edit, "EditRedoItem", QStringLiteral("&Redo"), QStringLiteral("Redo the change last undone"),
                         &TMainForm::EditRedoItemClick);
    edit->addSeparator()->setObjectName(QStringLiteral("N2"));
    // The items follow the history of the active character, whichever of
    // its windows is active.
    QUndoGroup* history = m_workspace->history();
    // For example, the step "Rename" gives "&Undo Rename"; an empty step leaves just "&Undo".
    auto caption = [](const char* verb, const QString& step) {
        return step.isEmpty() ? QLatin1String(verb) : QLatin1String(verb) + QLatin1Char(' ') + step;
    };
    connect(history, &QUndoGroup::canUndoChanged, m_undoItem, &QAction::setEnabled);
    connect(history, &QUndoGroup::canRedoChanged, m_redoItem, &QAction::setEnabled);
    // The histories outlive this window's own members while it is torn down:
    // the captions are kept by the items alone.
    connect(history, &QUndoGroup::undoTextChanged, m_undoItem,
            [item = m_undoItem, caption](const QString& step) { item->setText(caption("&Undo", step)); });
    connect(history, &QUndoGroup::redoTextChanged, m_redoItem,
            [item = m_redoItem, caption](const QString& step) { item->setText(caption("&Redo", step)); });
    // Disabled until the group first reports that a step can be undone or redone.
    m_undoItem->setEnabled(false);
    m_redoItem->setEnabled(false);
    QAction* cut = addItem(edit, "CutItem", QStringLiteral("Cu&t"), QStringLiteral("Cut to clipboard"), &TMainForm::CutClick);
    QAction* copy =
        addItem(edit, "CopyItem", QStringLiteral("&Copy"), QStringLiteral("Copy to clipboard"), &TMainForm::CopyClick);
    QAction* paste = addItem(edit, "PasteItem", QStringLiteral("&Paste"), QStringLiteral("Paste from clipboard"),
                             &TMainForm::PasteClick);
    edit->addSeparator()->setObjectName(QStringLiteral("N3"));
    QAction* find = addItem(edit, "EditFindItem", QStringLiteral("&Find Items..."),
                            QStringLiteral("Find items in open characters, the vault and save folders"),
                            &TMainForm::EditFindItemClick);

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
        {find, QKeySequence::Find, QKeySequence(Qt::CTRL | Qt::Key_F)},
        {quitItem, QKeySequence::Quit, QKeySequence(Qt::CTRL | Qt::Key_Q)},
    };
    // Each action first takes the platform's keys; only when that yields none is the fallback
    // used, and an empty fallback leaves the action with no key.
    for (const auto& k : keys) {
        k.action->setShortcuts(k.key);
        if (k.action->shortcuts().isEmpty())
            k.action->setShortcut(k.otherwise);
    }

    // Kept as a member because fillWindowList rebuilds its window entries each time it is about to
    // show.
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

    // UpdateMenuItems disables exactly these while the area has no child; New, Open, Vault, Undo,
    // Redo, Find Items, Exit and About stay available.
    m_childCommands = {close, save, saveAs, review, compare, check, cut, copy, paste, cascade, tile, arrange, minimize};
}

void TMainForm::showAtOpeningSize(const OpeningSizeMemory& memory)
{
    // The same size the constructor gives the window, passed as the floor for the computed size.
    const QSize least(670, 547);
    const QString key = openingSizeKey(this);
    // The measured size is remembered under this window's key, so only the first start has to
    // measure it.
    std::optional<OpeningSize> opening = memory.recall(key);
    if (!opening) {
        opening = measureOpeningSize(m_mdiArea);
        memory.remember(key, *opening);
    }
    // One step is added each way to the natural size: for example, natural 600 by 400 with step 20
    // asks sizeToHold for 620 by 420.
    resize(sizeToHold(this, m_mdiArea, opening->natural + QSize(opening->step, opening->step), least));
    // This first centring uses the geometry before the window system has added a frame, so the
    // window appears roughly in place.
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
    // With no context menu, right-clicking the panel offers no way to hide it, matching its hidden
    // toggle action.
    setContextMenuPolicy(Qt::NoContextMenu);
    addToolBar(Qt::TopToolBarArea, panel);

    // Each button is filtered by this window, so eventFilter sees the pointer entering it and can
    // show its hint.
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

    // Open and Exit are left out, so they stay usable with no child window open.
    m_childButtons = {save, cut, copy, paste};
}

// Only Enter events on objects carrying a "hint" property are acted on; the event is never
// consumed and goes on to the base filter.
bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Enter && watched->property("hint").isValid())
        ShowHint(watched->property("hint").toString());
    return QMainWindow::eventFilter(watched, event);
}

// The text after the first bar is what shows: "Open|Open a file" shows "Open a file", "Save|"
// clears the line, and a hint with no bar shows whole.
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
    // Any child counts, including the Find Items form, which is added to the same area.
    const bool any = !m_mdiArea->subWindowList().isEmpty();
    for (QAction* action : m_childCommands)
        action->setEnabled(any);
    for (QToolButton* button : m_childButtons)
        button->setEnabled(any);
    // Called on every refresh so the workspace's notion of the active character keeps pace with
    // the area.
    m_workspace->followActiveWindow();
}

void TMainForm::fillWindowList()
{
    // The previous entries are deleted before the list is rebuilt, so they do not pile up across
    // openings of the menu.
    qDeleteAll(m_windowListActions);
    m_windowListActions = addWindowList(m_windowMenu, m_mdiArea);
}

TMDIChild* TMainForm::CreateMDIChild(const QString& fileName)
{
    return m_workspace->open(fileName);
}

const std::optional<VarkanItem>& TMainForm::ClipboardItem() const
{
    return m_workspace->clipboard().item();
}

void TMainForm::FileVaultItemClick()
{
    m_workspace->vault()->show();
}

void TMainForm::EditFindItemClick()
{
    // The form is created once and placed at the next cascade position; while m_findItems holds
    // it, later calls only activate it and focus the query.
    if (!m_findItems) {
        m_findItems = new FindItemsForm(*m_workspace, findFoldersPath());
        addAtNextCascadePosition(m_mdiArea, m_findItems);
        m_findItems->show();
    }
    m_mdiArea->setActiveSubWindow(m_findItems);
    m_findItems->focusQuery();
}

void TMainForm::findItems(const QString& text)
{
    // Going through EditFindItemClick makes sure the form exists and is active before the text is
    // set.
    EditFindItemClick();
    m_findItems->setQueryText(text);
}

void TMainForm::EditUndoItemClick()
{
    m_workspace->undo();
}

void TMainForm::EditRedoItemClick()
{
    m_workspace->redo();
}

// The clipboard works on the selection of the character whose item editor
// is active.
void TMainForm::CopyClick()
{
    m_workspace->copy();
}

void TMainForm::CutClick()
{
    m_workspace->cut();
}

void TMainForm::PasteClick()
{
    m_workspace->paste();
}

void TMainForm::FileNewItemClick()
{
    m_workspace->openNew();
}

void TMainForm::FileOpenItemClick()
{
    m_workspace->openChosen();
}

void TMainForm::FileCloseItemClick()
{
    // With no current child nothing happens; otherwise the child's own close handling decides
    // whether it closes.
    if (QMdiSubWindow* active = m_mdiArea->currentSubWindow())
        active->close();
}

void TMainForm::FileSaveItemClick()
{
    // Save, Save As, Check, Review and Compare all act on the workspace's active session, and
    // UpdateMenuItems disables them while no child is open.
    m_workspace->save(m_workspace->activeSession());
}

void TMainForm::FileSaveAsItemClick()
{
    m_workspace->saveAs(m_workspace->activeSession());
}

void TMainForm::FileCheckItemClick()
{
    m_workspace->check(m_workspace->activeSession());
}

void TMainForm::FileReviewItemClick()
{
    m_workspace->review(m_workspace->activeSession());
}

void TMainForm::FileCompareItemClick()
{
    m_workspace->compareChosen(m_workspace->activeSession());
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // The window closes only when the workspace confirms closing everything; otherwise the event
    // is ignored and the editor stays open. Exit reaches here through close().
    if (m_workspace->confirmCloseAll())
        QMainWindow::closeEvent(event);
    else
        event->ignore();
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
    arrangeMinimized(m_mdiArea);
}

void TMainForm::WindowMinimizeItemClick()
{
    // The children are minimised from the last in the area's list to the first.
    const QList<QMdiSubWindow*> windows = m_mdiArea->subWindowList();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        (*it)->showMinimized();
}

void TMainForm::HelpAboutItemClick()
{
    // Parented to this window but not modal; each click creates a new box, which deletes itself
    // when closed.
    auto* box = new TAboutBox(this);
    box->show();
}

} // namespace quillet::ui
