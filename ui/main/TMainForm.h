#pragma once

#include <optional>

#include <QMainWindow>
#include <QPointer>

#include "VarkanItem.h"

#include "main/OpeningSize.h"

class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolButton;

namespace quillet::ui {

class FindItemsForm;
class TMDIChild;
class Workspace;

// The frame that holds every other window of the program as a child window.
class TMainForm : public QMainWindow {
    Q_OBJECT

public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    QMdiArea* mdiArea() const { return m_mdiArea; }
    // The open characters and their windows.
    Workspace& workspace() const { return *m_workspace; }

    // Shows the window centred on its screen, large enough for a character
    // window at its natural size where the screen has room.
    // The size is measured each time unless `memory` remembers it.
    void showAtOpeningSize(const OpeningSizeMemory& memory = OpeningSizeMemory());

    // Creates a character window for the file and captions it with the path;
    // nullptr when the file could not be opened (the user was told).
    TMDIChild* CreateMDIChild(const QString& fileName);

    // Keeps the commands that need a child window in step with their number.
    void UpdateMenuItems();

    void FileNewItemClick();
    void FileOpenItemClick();
    void FileCloseItemClick();
    void FileSaveItemClick();
    void FileSaveAsItemClick();
    void FileExitItemClick();
    // What Save would change, or how the character differs from another save
    // file, listed in a window of its own.
    void FileReviewItemClick();
    void FileCompareItemClick();
    // What the game would not accept in the character, with mends.
    void FileCheckItemClick();
    void FileVaultItemClick();
    void WindowCascadeItemClick();
    void WindowTileItemClick();
    void WindowArrangeItemClick();
    void WindowMinimizeItemClick();
    void HelpAboutItemClick();
    // Undo and redo the active character's last step, in either of its windows.
    void EditUndoItemClick();
    void EditRedoItemClick();
    void CutClick();
    void CopyClick();
    void PasteClick();
    // Find Items: its one window, to the front.
    void EditFindItemClick();
    // Find Items, to the front, looking for this type text.
    void findItems(const QString& text);

    // The one item held by Cut and Copy: private to the program, and kept
    // after the window it came from has closed.
    const std::optional<VarkanItem>& ClipboardItem() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Closing the window (or Exit) asks about every unsaved character first.
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    void buildSpeedPanel();
    void fillWindowList();
    // Puts the part of a hint after "|" (or all of it) into the status line.
    void ShowHint(const QString& hint);

    QMdiArea* m_mdiArea;
    Workspace* m_workspace;
    QMenu* m_windowMenu = nullptr;
    QList<QAction*> m_windowListActions;
    // The controls that follow the number of child windows.
    QList<QAction*> m_childCommands;
    QList<QToolButton*> m_childButtons;
    QAction* m_undoItem = nullptr;
    QAction* m_redoItem = nullptr;
    QPointer<FindItemsForm> m_findItems;
};

} // namespace quillet::ui
