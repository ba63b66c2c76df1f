#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include <QFutureWatcher>
#include <QMdiSubWindow>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include "ItemSearch.h"
#include "find/FindResultsModel.h"
#include "find/FindWorkspace.h"
#include "kit/Dialogs.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSortFilterProxyModel;
class QSpinBox;
class QTableView;

namespace quillet::ui {

class CharacterSession;
class ItemEditModel;
struct MoveResult;

// Find Items: every item of the open characters (with their unsaved edits),
// of the vault and of the save folders the player adds, filtered as the
// query is typed. Folders are read in a worker, never written; what was
// read is kept, so typing filters it again without reading anything, and a
// later search of the same folders reads only the files that changed.
class FindItemsForm : public QMdiSubWindow {
    Q_OBJECT

public:
    // The folders are remembered in `foldersFile` (findFoldersPath()).
    FindItemsForm(FindWorkspace& workspace, QString foldersFile, QWidget* parent = nullptr);
    ~FindItemsForm() override;

    // Puts the focus in the query box, its text selected.
    void focusQuery();
    // Looks for this text, as if typed into the query box.
    void setQueryText(const QString& text);
    // Adds a folder to the scope and searches it, as Add Folder does.
    void addFolder(const QString& folder);
    // Whether a folder search is running.
    bool isSearching() const { return m_watcher.isRunning(); }
    // The results view's model (behind the sorting proxy), for tests.
    const FindResultsModel& results() const { return *m_model; }
    QSortFilterProxyModel* sorted() const { return m_sorted; }

signals:
    // A folder search ended, done or cancelled.
    void searchFinished();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    struct FolderScan {
        ItemSearchResult result;
        std::vector<QString> canonical; // per file, to leave out the ones open
    };

    void buildControls();
    ItemQuery query() const;
    // Refilters the items already read; reads nothing.
    void showResults();
    // The open characters and the vault as sources, taken again.
    void takeOpenSources();
    void searchFolders();
    void folderSearchDone();
    void connectSessions();
    void rememberFolders();
    // The session holding a result's character: the open one, or the file
    // opened now (nullptr when it could not be).
    CharacterSession* sessionOf(int row);
    // The current result's character and list index, when it is an item
    // outside every grid that the character's list still holds as found.
    std::optional<std::pair<CharacterSession*, std::size_t>> currentOutsideItem();
    // A result's row in the model, or -1.
    int currentRow() const;
    void updateItemButtons();
    // The open characters mark what matches, or nothing once this closes.
    void markItems(const std::shared_ptr<const ItemMatcher>& matcher);

    void FindTextEdited();
    void FindAddFolderButtonClick();
    void FindRemoveFolderButtonClick();
    void FindCancelButtonClick();
    void FindResultsActivated(const QModelIndex& index);
    void FindRemoveButtonClick();
    void FindMoveButtonClick();
    void showMessageFor(const MoveResult& result);

    FindWorkspace& m_workspace;
    QString m_foldersFile;
    QStringList m_folders;
    // Sources: open characters and the vault first, then the folders' files.
    std::vector<FindSource> m_openSources;
    std::vector<FindSource> m_folderSources;
    std::vector<UnreadableFile> m_unreadable;
    // What the folders held when last searched; one search at a time uses it.
    std::shared_ptr<ItemSearchCache> m_cache = std::make_shared<ItemSearchCache>();
    std::shared_ptr<std::atomic<bool>> m_cancel = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<std::size_t>> m_filesDone = std::make_shared<std::atomic<std::size_t>>(0);
    QFutureWatcher<FolderScan> m_watcher;
    bool m_searchAgain = false;
    // Closed: nothing is marked or shown any more while it goes.
    bool m_closed = false;
    QTimer m_progressTimer;
    // Changes of the open characters come in bursts: one refill for each.
    QTimer m_openChanged;
    QList<QPointer<ItemEditModel>> m_marked;

    QLineEdit* FindText = nullptr;
    QComboBox* FindContainer = nullptr;
    QComboBox* FindMagic = nullptr;
    QComboBox* FindSet = nullptr;
    QComboBox* FindSocketed = nullptr;
    QComboBox* FindIdentified = nullptr;
    QComboBox* FindNewbie = nullptr;
    QSpinBox* FindDurabilityMin = nullptr;
    QSpinBox* FindDurabilityMax = nullptr;
    QListWidget* FindFolders = nullptr;
    QPushButton* FindAddFolderButton = nullptr;
    QPushButton* FindRemoveFolderButton = nullptr;
    QLabel* FindProgress = nullptr;
    QPushButton* FindCancelButton = nullptr;
    QTableView* FindResults = nullptr;
    QLabel* FindHitCount = nullptr;
    QListWidget* FindUnreadable = nullptr;
    QPushButton* FindRemoveButton = nullptr;
    QPushButton* FindMoveButton = nullptr;
    FindResultsModel* m_model = nullptr;
    QSortFilterProxyModel* m_sorted = nullptr;
    FileDialog FolderDialog;
};

} // namespace quillet::ui
