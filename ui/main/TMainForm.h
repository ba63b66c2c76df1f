#pragma once

#include <optional>

#include <QMainWindow>

#include "VarkanItem.h"

#include "kit/Dialogs.h"
#include "main/OpeningSize.h"

class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolButton;
class QUndoGroup;

namespace quillet::ui {

class CharacterSession;
class TItemEditForm;
class TMDIChild;

// The frame that holds every other window of the program as a child window.
class TMainForm : public QMainWindow {
    Q_OBJECT

public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    QMdiArea* mdiArea() const { return m_mdiArea; }

    // Shows the window centred on its screen, large enough for a character
    // window at its natural size where the screen has room.
    // The size is measured each time unless `memory` remembers it.
    void showAtOpeningSize(const OpeningSizeMemory& memory = OpeningSizeMemory());

    // Creates a character window for the file and captions it with the path;
    // nullptr when the file could not be opened (the window reported it).
    TMDIChild* CreateMDIChild(const QString& fileName);

    // The open item editor of a character, or nullptr.
    TItemEditForm* itemEditorOf(const TMDIChild* character) const;
    TItemEditForm* itemEditorOf(const CharacterSession* session) const;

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

    // The one item held by Cut and Copy: private to the program, and kept
    // after the window it came from has closed.
    const std::optional<VarkanItem>& ClipboardItem() const { return m_clipboardItem; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Closing the window (or Exit) asks about every unsaved character first.
    void closeEvent(QCloseEvent* event) override;
    // Files dropped on the window open as File Open would open them.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void buildMenus();
    void buildSpeedPanel();
    void fillWindowList();
    // Takes the main menus' keys off a child's own window menu.
    void yieldMenuKeys(QMdiSubWindow* child) const;
    void showChild(TMDIChild* child);
    // Save As for a character: the dialog, the save, the status line.
    bool saveAs(TMDIChild* target);
    // "Saved <path>", and how many problems the saved character has.
    void showSaved(TMDIChild* target);
    // A character's item editor: the open one to the front, or a new one.
    void openItemEditor(CharacterSession* session, bool ignoreItemSizes);
    // Puts the part of a hint after "|" (or all of it) into the status line.
    void ShowHint(const QString& hint);
    TMDIChild* targetCharacterWindow() const;
    // The number after the caption of a character's window: the lowest no
    // other window on the same file (or of a new character) has.
    int freeCaptionNumber(const TMDIChild* character) const;

    TItemEditForm* activeItemEditor() const;
    // The character of the active window, character window or item editor.
    CharacterSession* activeSession() const;

    QMdiArea* m_mdiArea;
    std::optional<VarkanItem> m_clipboardItem;
    QMenu* m_windowMenu = nullptr;
    QList<QAction*> m_windowListActions;
    // The controls that follow the number of child windows.
    QList<QAction*> m_childCommands;
    QList<QToolButton*> m_childButtons;
    QUndoGroup* m_history = nullptr;
    QAction* m_undoItem = nullptr;
    QAction* m_redoItem = nullptr;
    FileDialog OpenDialog;
    FileDialog SaveDialog1;
    FileDialog CompareDialog;
};

} // namespace quillet::ui
