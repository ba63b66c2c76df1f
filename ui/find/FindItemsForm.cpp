/*
 * Searches items across the open character sessions, the vault and the remembered save folders,
 * and lists the hits in a sortable table. The open sources are taken again on a zero-interval
 * timer whenever the windows, a session or the vault change. The folder sources come from a
 * background scan run with an empty query. Both kinds go into one model, and a folder file that is
 * open as a character is left out of it. showResults matches the query from the controls against
 * every source's items, fills the rows and the hit count, and marks the matches in open item
 * editors. Remove and Move act only on a character's item that no grid shows.
 */
#include "FindItemsForm.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "CharacterText.h"
#include "ItemCells.h"
#include "find/FindFolders.h"
#include "kit/Controls.h"
#include "kit/FilePaths.h"
#include "kit/Icons.h"
#include "kit/SheetScrollArea.h"
#include "session/CharacterSession.h"
#include "session/ItemEditModel.h"
#include "session/ItemMoves.h"
#include "session/VaultSession.h"

namespace quillet::ui {

namespace {

// query() casts the chosen index straight to ContainerFilter, and the flag lists to FlagFilter, so
// each list's order is its enum's order, with "any" at index 0.
const char* const ContainerNames[] = {"any", "stash", "inventory", "cube", "belt", "equipped", "outside any grid"};
const char* const FlagChoices[] = {"any", "yes", "no"};

QString fromLocal(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

// Every choice starts on its first entry, "any", so a fresh window filters on nothing.
QComboBox* makeChoice(const char* name, const QString& spoken, const QStringList& entries)
{
    QComboBox* list = makeList(name, entries);
    list->setCurrentIndex(0);
    list->setAccessibleName(spoken);
    return list;
}

// The special value -1 is shown as "any", and query() then sets no bound: from "any" to 40 gives
// only maxDurability = 40.
QSpinBox* makeDurability(const char* name, const QString& spoken)
{
    auto* box = new QSpinBox;
    box->setObjectName(QLatin1String(name));
    box->setAccessibleName(spoken);
    // The lowest value stands for no limit.
    box->setRange(-1, 255);
    box->setSpecialValueText(QStringLiteral("any"));
    box->setValue(-1);
    return box;
}

} // namespace

// Restores the remembered folders before the first search, so a scan starts at once only when some
// folder was remembered.
FindItemsForm::FindItemsForm(FindWorkspace& workspace, QString foldersFile, QWidget* parent)
    : QMdiSubWindow(parent),
      m_workspace(workspace),
      m_foldersFile(std::move(foldersFile)),
      FolderDialog(FileDialogRequest::Kind::Folder, QStringLiteral("Add a folder of save files"), QString(), QString())
{
    setObjectName(QStringLiteral("FindItemsForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Find Items"));
    setWindowIcon(programIcon());
    buildControls();
    m_folders = readFindFolders(m_foldersFile);
    FindFolders->addItems(m_folders);

    // Windows, each session and the vault can all signal in one event-loop turn. Each signal only
    // restarts this timer, so the sources are taken once and filtered once. m_closed keeps a
    // timeout that is already queued from refilling a closed window.
    m_openChanged.setSingleShot(true);
    m_openChanged.setInterval(0);
    connect(&m_openChanged, &QTimer::timeout, this, [this] {
        if (m_closed)
            return;
        takeOpenSources();
        showResults();
    });
    // New sessions are hooked up before the timer fires, so their later edits also restart it.
    connect(&m_workspace, &FindWorkspace::windowsChanged, this, [this] {
        connectSessions();
        m_openChanged.start();
    });
    connect(m_workspace.vaultSession(), &VaultSession::changed, &m_openChanged, qOverload<>(&QTimer::start));
    connect(&m_watcher, &QFutureWatcherBase::finished, this, &FindItemsForm::folderSearchDone);
    // The label is fed every 100 ms from the atomic counter that the worker writes, so the worker
    // never touches the widget.
    m_progressTimer.setInterval(100);
    connect(&m_progressTimer, &QTimer::timeout, this, [this] {
        FindProgress->setText(QStringLiteral("Searching the folders: %1 save files so far...").arg(m_filesDone->load()));
    });

    connect(FindText, &QLineEdit::textEdited, this, &FindItemsForm::FindTextEdited);
    for (QComboBox* list : {FindContainer, FindMagic, FindSet, FindSocketed, FindIdentified, FindNewbie})
        connect(list, &QComboBox::activated, this, &FindItemsForm::showResults);
    for (QSpinBox* box : {FindDurabilityMin, FindDurabilityMax})
        connect(box, &QSpinBox::valueChanged, this, &FindItemsForm::showResults);
    connect(FindAddFolderButton, &QPushButton::clicked, this, &FindItemsForm::FindAddFolderButtonClick);
    connect(FindRemoveFolderButton, &QPushButton::clicked, this, &FindItemsForm::FindRemoveFolderButtonClick);
    connect(FindCancelButton, &QPushButton::clicked, this, &FindItemsForm::FindCancelButtonClick);
    connect(FindResults, &QTableView::activated, this, &FindItemsForm::FindResultsActivated);
    connect(FindResults->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &FindItemsForm::updateItemButtons);
    connect(FindRemoveButton, &QPushButton::clicked, this, &FindItemsForm::FindRemoveButtonClick);
    connect(FindMoveButton, &QPushButton::clicked, this, &FindItemsForm::FindMoveButtonClick);

    // The open characters and the vault are listed before the folder scan begins, so hits appear
    // without waiting for it.
    connectSessions();
    takeOpenSources();
    showResults();
    if (!m_folders.isEmpty())
        searchFolders();
}

FindItemsForm::~FindItemsForm()
{
    // The worker holds its own share of the cache and flags; it is only
    // waited for, so no result arrives at a window that is gone.
    m_cancel->store(true);
    m_watcher.waitForFinished();
}

void FindItemsForm::buildControls()
{
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("FindSheet"));
    auto* column = new QVBoxLayout(body);

    auto* queryRow = new QHBoxLayout;
    FindText = makeEdit("FindText");
    FindText->setAccessibleName(QStringLiteral("Item type or id"));
    FindText->setPlaceholderText(QStringLiteral("ring, 0x119, axe"));
    queryRow->addWidget(makeLabel(QStringLiteral("&Find:"), FindText));
    queryRow->addWidget(FindText, 1);
    FindContainer = makeChoice("FindContainer", QStringLiteral("Container"), listOf(ContainerNames));
    queryRow->addWidget(makeLabel(QStringLiteral("&In:"), FindContainer));
    queryRow->addWidget(FindContainer);
    column->addLayout(queryRow);

    auto* filterRow = new QHBoxLayout;
    const auto addFlag = [&](const char* name, const QString& caption, const QString& spoken) {
        QComboBox* list = makeChoice(name, spoken, listOf(FlagChoices));
        filterRow->addWidget(makeLabel(caption, list));
        filterRow->addWidget(list);
        return list;
    };
    FindMagic = addFlag("FindMagic", QStringLiteral("&Magic:"), QStringLiteral("Magic"));
    FindSet = addFlag("FindSet", QStringLiteral("S&et:"), QStringLiteral("Set item"));
    FindSocketed = addFlag("FindSocketed", QStringLiteral("S&ocketed:"), QStringLiteral("Socketed"));
    FindIdentified = addFlag("FindIdentified", QStringLiteral("I&dentified:"), QStringLiteral("Identified"));
    FindNewbie = addFlag("FindNewbie", QStringLiteral("Ne&wbie:"), QStringLiteral("Newbie"));
    FindDurabilityMin = makeDurability("FindDurabilityMin", QStringLiteral("Lowest durability"));
    FindDurabilityMax = makeDurability("FindDurabilityMax", QStringLiteral("Highest durability"));
    filterRow->addWidget(makeLabel(QStringLiteral("D&urability from"), FindDurabilityMin));
    filterRow->addWidget(FindDurabilityMin);
    filterRow->addWidget(makeLabel(QStringLiteral("to"), FindDurabilityMax));
    filterRow->addWidget(FindDurabilityMax);
    filterRow->addStretch();
    column->addLayout(filterRow);

    auto* folderRow = new QHBoxLayout;
    FindFolders = new QListWidget(body);
    FindFolders->setObjectName(QStringLiteral("FindFolders"));
    FindFolders->setAccessibleName(QStringLiteral("Save folders searched"));
    // Tall enough for four lines of text plus 8 pixels of frame; longer lists scroll.
    FindFolders->setMaximumHeight(FindFolders->fontMetrics().height() * 4 + 8);
    folderRow->addWidget(makeLabel(QStringLiteral("Save f&olders:"), FindFolders), 0, Qt::AlignTop);
    folderRow->addWidget(FindFolders, 1);
    auto* folderButtons = new QVBoxLayout;
    FindAddFolderButton = makeButton("FindAddFolderButton", QStringLiteral("&Add Folder..."));
    FindAddFolderButton->setAccessibleName(QStringLiteral("Add a save folder"));
    FindRemoveFolderButton = makeButton("FindRemoveFolderButton", QStringLiteral("Remo&ve Folder"));
    FindRemoveFolderButton->setAccessibleName(QStringLiteral("Remove the save folder"));
    folderButtons->addWidget(FindAddFolderButton);
    folderButtons->addWidget(FindRemoveFolderButton);
    folderButtons->addStretch();
    folderRow->addLayout(folderButtons);
    column->addLayout(folderRow);

    auto* progressRow = new QHBoxLayout;
    FindProgress = new QLabel(body);
    FindProgress->setObjectName(QStringLiteral("FindProgress"));
    FindProgress->setAccessibleName(QStringLiteral("Folder search progress"));
    FindCancelButton = makeButton("FindCancelButton", QStringLiteral("&Cancel"));
    FindCancelButton->setAccessibleName(QStringLiteral("Cancel the folder search"));
    FindCancelButton->setEnabled(false);
    progressRow->addWidget(FindProgress, 1);
    progressRow->addWidget(FindCancelButton);
    column->addLayout(progressRow);

    m_model = new FindResultsModel(this);
    m_sorted = new FindResultsSorter(this);
    m_sorted->setSourceModel(m_model);
    FindResults = new QTableView(body);
    FindResults->setObjectName(QStringLiteral("FindResults"));
    FindResults->setAccessibleName(QStringLiteral("Items found"));
    FindResults->setModel(m_sorted);
    FindResults->setSelectionBehavior(QAbstractItemView::SelectRows);
    FindResults->setSelectionMode(QAbstractItemView::SingleSelection);
    FindResults->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FindResults->verticalHeader()->hide();
    // Rows of one height: a view of 50,000 rows never measures them.
    FindResults->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    FindResults->setWordWrap(false);
    // A long path keeps its file name in sight, a long type its id.
    FindResults->setTextElideMode(Qt::ElideMiddle);
    FindResults->horizontalHeader()->setStretchLastSection(true);
    // Each column as wide as a typical entry: measured once from samples,
    // never from the rows, which may be 50,000.
    const struct {
        int column;
        const char* sample;
    } widths[] = {{FindResultsModel::CharacterColumn, "Character"},
                  {FindResultsModel::FileColumn, "…/character.vks"},
                  {FindResultsModel::PlaceColumn, "inventory 9,3"},
                  {FindResultsModel::TypeColumn, "Double Axe (0x02)"},
                  {FindResultsModel::DurabilityColumn, "Durability"},
                  {FindResultsModel::QuantityColumn, "Quantity"}};
    // Each width is the sample's advance plus two average characters of padding.
    for (const auto& w : widths)
        FindResults->setColumnWidth(w.column, FindResults->fontMetrics().horizontalAdvance(QString::fromUtf8(w.sample))
                                                  + 2 * FindResults->fontMetrics().averageCharWidth());
    // In the order found until the player sorts by a column.
    FindResults->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    FindResults->setSortingEnabled(true);
    column->addWidget(FindResults, 1);

    auto* itemRow = new QHBoxLayout;
    FindHitCount = new QLabel(body);
    FindHitCount->setObjectName(QStringLiteral("FindHitCount"));
    FindHitCount->setAccessibleName(QStringLiteral("Number of items found"));
    FindRemoveButton = makeButton("FindRemoveButton", QStringLiteral("&Remove"));
    FindRemoveButton->setAccessibleName(QStringLiteral("Remove the item outside the grids"));
    FindRemoveButton->setToolTip(QStringLiteral("Take the item, which no grid shows, out of its character"));
    FindMoveButton = makeButton("FindMoveButton", QStringLiteral("&Move to a Free Place"));
    FindMoveButton->setAccessibleName(QStringLiteral("Move the item outside the grids to a free place"));
    FindMoveButton->setToolTip(QStringLiteral("Put the item, which no grid shows, in the first free place"));
    itemRow->addWidget(FindHitCount, 1);
    itemRow->addWidget(FindRemoveButton);
    itemRow->addWidget(FindMoveButton);
    column->addLayout(itemRow);

    FindUnreadable = new QListWidget(body);
    FindUnreadable->setObjectName(QStringLiteral("FindUnreadable"));
    FindUnreadable->setAccessibleName(QStringLiteral("Files that could not be read"));
    FindUnreadable->setMaximumHeight(FindUnreadable->fontMetrics().height() * 4 + 8);
    column->addWidget(makeLabel(QStringLiteral("Files that could not be &read:"), FindUnreadable));
    column->addWidget(FindUnreadable);

    // Scrolls, rather than clips, where the workspace is smaller than its least size.
    setWidget(new SheetScrollArea(body));
    resize(780, 560);
    updateItemButtons();
}

// An index of -1 (nothing selected) is clamped to 0, that is "any", so the casts never see a
// negative value.
ItemQuery FindItemsForm::query() const
{
    ItemQuery query;
    query.text = FindText->text().toStdString();
    query.container = static_cast<ContainerFilter>(std::max(FindContainer->currentIndex(), 0));
    const std::pair<ItemFlag, QComboBox*> flags[] = {{ItemFlag::Magic, FindMagic},
                                                     {ItemFlag::Set, FindSet},
                                                     {ItemFlag::Socketed, FindSocketed},
                                                     {ItemFlag::Identified, FindIdentified},
                                                     {ItemFlag::Newbie, FindNewbie}};
    for (const auto& [flag, list] : flags)
        query.flag(flag) = static_cast<FlagFilter>(std::max(list->currentIndex(), 0));
    if (FindDurabilityMin->value() >= 0)
        query.minDurability = FindDurabilityMin->value();
    if (FindDurabilityMax->value() >= 0)
        query.maxDurability = FindDurabilityMax->value();
    return query;
}

void FindItemsForm::focusQuery()
{
    FindText->setFocus();
    FindText->selectAll();
}

void FindItemsForm::setQueryText(const QString& text)
{
    FindText->setText(text);
    showResults();
}

void FindItemsForm::FindTextEdited()
{
    showResults();
}

// Each session becomes a snapshot: every item with its list index, a copy of it and its place. An
// unsaved session is shown as "(not saved)" and is not added to `open`, so it never hides a folder
// file. vaultPlaces is built page by page and item by item, and FindResultsActivated looks a vault
// hit up in it by the item's index.
void FindItemsForm::takeOpenSources()
{
    m_openSources.clear();
    QStringList open;
    for (CharacterSession* session : m_workspace.sessions()) {
        const CharacterDocument& document = session->document();
        auto file = std::make_shared<SearchedFile>();
        file->path = session->fileName();
        file->character = text::latin1ToUtf8(document.GetCharName());
        file->items.reserve(document.itemListCount());
        for (std::size_t i = 0; i < document.itemListCount(); ++i)
            file->items.push_back({i, document.Item(i), itemPlace(document.Item(i))});
        FindSource source;
        source.kind = FindSource::Kind::Character;
        source.character = QString::fromStdString(file->character);
        source.file = std::move(file);
        source.fileName = session->fileName().empty() ? QStringLiteral("(not saved)") : fromLocal(session->fileName());
        source.session = session;
        if (!session->fileName().empty())
            open << canonicalFileName(source.fileName);
        m_openSources.push_back(std::move(source));
    }
    VaultSession* vault = m_workspace.vaultSession();
    FindSource kept;
    kept.kind = FindSource::Kind::Vault;
    kept.file = std::make_shared<SearchedFile>(searchedVault(localPath(vault->fileName()), vault->vault().pages()));
    kept.character = QStringLiteral("(vault)");
    kept.fileName = vault->fileName();
    for (std::size_t p = 0; p < vault->vault().pages().size(); ++p)
        for (const VaultItem& item : vault->vault().pages()[p].items)
            kept.vaultPlaces.push_back({p, item.column, item.row});
    m_openSources.push_back(std::move(kept));

    // A file open as a character is searched as it is in its window.
    std::vector<FindSource> sources = m_openSources;
    for (const FindSource& source : m_folderSources)
        if (!open.contains(source.canonicalPath))
            sources.push_back(source);
    m_model->setSources(std::move(sources));
}

void FindItemsForm::showResults()
{
    // Shared, so the item editors can keep the matcher for their marks after this call returns.
    const auto matcher = std::make_shared<const ItemMatcher>(query());
    std::vector<FindRow> rows;
    const std::vector<FindSource>& sources = m_model->sources();
    // Rows are pairs of source index and item index, kept only when both the type test and the
    // full match accept the item.
    for (std::size_t s = 0; s < sources.size(); ++s) {
        const std::vector<SearchedItem>& items = sources[s].file->items;
        for (std::size_t i = 0; i < items.size(); ++i)
            if (matcher->matchesType(items[i].item.GetBaseType()) && matcher->matches(items[i].item, items[i].place))
                rows.push_back({s, i});
    }
    const std::size_t hits = rows.size();
    m_model->setRows(std::move(rows));
    // Only exactly one hit is singular; 0 reads "0 items found".
    FindHitCount->setText(hits == 1 ? QStringLiteral("1 item found") : QStringLiteral("%1 items found").arg(hits));
    markItems(matcher);
    updateItemButtons();
}

void FindItemsForm::markItems(const std::shared_ptr<const ItemMatcher>& matcher)
{
    // The marks are the item editors' to draw; an editor opened later gets
    // them when the windows change, which finds again.
    QList<QPointer<ItemEditModel>> marked;
    // Editors marked last time but absent now have their marks cleared; QPointer skips editors
    // already deleted.
    for (CharacterSession* session : m_workspace.sessions())
        if (ItemEditModel* items = m_workspace.itemModel(session)) {
            items->setFindMarks(matcher);
            marked << items;
        }
    for (const QPointer<ItemEditModel>& items : std::as_const(m_marked))
        if (items && !marked.contains(items))
            items->setFindMarks(nullptr);
    m_marked = marked;
}

// Called again on every window change; UniqueConnection keeps sessions that were already connected
// from firing the timer twice.
void FindItemsForm::connectSessions()
{
    for (CharacterSession* session : m_workspace.sessions()) {
        connect(session, &CharacterSession::changed, &m_openChanged, qOverload<>(&QTimer::start), Qt::UniqueConnection);
        connect(session, &CharacterSession::fileNameChanged, &m_openChanged, qOverload<>(&QTimer::start),
                Qt::UniqueConnection);
    }
}

void FindItemsForm::addFolder(const QString& folder)
{
    // cleanPath folds spellings such as "/saves/./x/" into "/saves/x", so one folder is added
    // once; an empty path is ignored.
    const QString cleaned = QDir::cleanPath(folder);
    if (cleaned.isEmpty() || m_folders.contains(cleaned))
        return;
    m_folders << cleaned;
    FindFolders->addItem(cleaned);
    rememberFolders();
    searchFolders();
}

void FindItemsForm::FindAddFolderButtonClick()
{
    if (FolderDialog.Execute(this))
        addFolder(FolderDialog.FileName());
}

void FindItemsForm::FindRemoveFolderButtonClick()
{
    const int row = FindFolders->currentRow();
    if (row < 0)
        return;
    // The list widget and m_folders hold the folders in the same order, so one row index removes
    // the same folder from both.
    m_folders.removeAt(row);
    delete FindFolders->takeItem(row);
    rememberFolders();
    searchFolders();
}

void FindItemsForm::rememberFolders()
{
    QString why;
    // A failed write is only reported; the folder list stays in use for this run.
    if (!writeFindFolders(m_foldersFile, m_folders, &why))
        FindProgress->setText(QStringLiteral("The folders will not be remembered: %1").arg(why));
}

void FindItemsForm::searchFolders()
{
    // With a scan already running, only a restart is asked for; folderSearchDone starts the new
    // scan.
    if (m_watcher.isRunning()) {
        // The folders changed under the running search: it stops, and the
        // new one starts once it has.
        m_searchAgain = true;
        m_cancel->store(true);
        return;
    }
    m_searchAgain = false;
    m_cancel->store(false);
    m_filesDone->store(0);
    std::vector<std::string> paths;
    for (const QString& folder : std::as_const(m_folders))
        paths.push_back(localPath(folder));
    FindCancelButton->setEnabled(!paths.empty());
    FindProgress->setText(paths.empty() ? QString() : QStringLiteral("Searching the folders..."));
    // With no folders the scan still runs over nothing, and folderSearchDone then drops the old
    // folder results.
    if (!paths.empty())
        m_progressTimer.start();
    // The shared pointers are captured by value, so the worker shares the cache, the cancel flag
    // and the counter with the window; the paths are a copy.
    m_watcher.setFuture(QtConcurrent::run([paths, cache = m_cache, cancel = m_cancel, done = m_filesDone] {
        FolderScan scan;
        scan.result = searchItems(paths, ItemQuery(), *cache, cancel.get(),
                                  [&done](const SearchProgress& progress) { done->store(progress.filesDone); });
        // Every item matched the empty query; the window filters them itself.
        scan.result.hits.clear();
        scan.result.hits.shrink_to_fit();
        // Canonical names are worked out on the worker, one per file in the same order, and
        // folderSearchDone pairs them with the files by index.
        for (const auto& file : scan.result.files)
            scan.canonical.push_back(canonicalFileName(fromLocal(file->path)));
        return scan;
    }));
}

void FindItemsForm::FindCancelButtonClick()
{
    m_cancel->store(true);
}

void FindItemsForm::folderSearchDone()
{
    m_progressTimer.stop();
    FindCancelButton->setEnabled(false);
    // A closed window takes no result; a result from a scan that was asked to restart is dropped
    // for the new scan.
    if (m_closed)
        return;
    if (m_searchAgain) {
        searchFolders();
        return;
    }
    const FolderScan scan = m_watcher.result();
    m_folderSources.clear();
    for (std::size_t i = 0; i < scan.result.files.size(); ++i) {
        FindSource source;
        source.kind = FindSource::Kind::Folder;
        source.file = scan.result.files[i];
        source.character = QString::fromStdString(source.file->character);
        source.fileName = fromLocal(source.file->path);
        source.canonicalPath = scan.canonical[i];
        m_folderSources.push_back(std::move(source));
    }
    m_unreadable = scan.result.unreadable;
    FindUnreadable->clear();
    for (const UnreadableFile& file : m_unreadable)
        FindUnreadable->addItem(QStringLiteral("%1: %2").arg(fromLocal(file.path), fromLocal(file.reason)));
    const std::size_t files = scan.result.files.size();
    // Three texts: no folders gives an empty label; a cancelled scan gives the count searched so
    // far; otherwise, for 120 files in 2 folders with 15 read, "Searched 120 save files in 2
    // folders (15 read, ...)".
    if (m_folders.isEmpty())
        FindProgress->clear();
    else if (scan.result.cancelled)
        FindProgress->setText(QStringLiteral("Cancelled: the items of the %1 save files searched by then are listed").arg(files));
    else
        FindProgress->setText(QStringLiteral("Searched %1 save files in %2 folders (%3 read, the others unchanged "
                                             "since the last search)")
                                  .arg(files)
                                  .arg(m_folders.size())
                                  .arg(scan.result.filesRead));
    // Sources are taken again so that the new folder files are checked against the open characters
    // by canonical path.
    takeOpenSources();
    showResults();
    emit searchFinished();
}

int FindItemsForm::currentRow() const
{
    const QModelIndex current = FindResults->currentIndex();
    // The view shows sorted rows; mapping back gives the model's row, and -1 when there is no
    // current row.
    return current.isValid() ? m_sorted->mapToSource(current).row() : -1;
}

void FindItemsForm::updateItemButtons()
{
    const int row = currentRow();
    // Only a character's item outside every grid enables the buttons; a vault hit never does.
    const bool outside = row >= 0 && m_model->sourceOf(row).kind != FindSource::Kind::Vault
                         && m_model->itemOf(row).place.outside;
    FindRemoveButton->setEnabled(outside);
    FindMoveButton->setEnabled(outside);
}

CharacterSession* FindItemsForm::sessionOf(int row)
{
    // A character hit carries its session. A folder hit is matched to an open session by canonical
    // path, and otherwise the workspace opens the file; callers treat a null result as nothing to
    // do.
    const FindSource& source = m_model->sourceOf(row);
    if (source.kind == FindSource::Kind::Character)
        return source.session;
    const QString fileName = source.fileName;
    const QString canonical = source.canonicalPath;
    for (CharacterSession* session : m_workspace.sessions())
        if (!session->fileName().empty() && canonicalFileName(fromLocal(session->fileName())) == canonical)
            return session;
    return m_workspace.openCharacter(fileName);
}

void FindItemsForm::FindResultsActivated(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    const int row = m_sorted->mapToSource(index).row();
    // Copies: opening a file refills the results.
    const SearchedItem found = m_model->itemOf(row);
    if (m_model->sourceOf(row).kind == FindSource::Kind::Vault) {
        const VaultPlace place = m_model->sourceOf(row).vaultPlaces.at(found.index);
        m_workspace.showVaultPlace(place);
        return;
    }
    CharacterSession* session = sessionOf(row);
    if (session == nullptr)
        return;
    // An open editor's item-size setting is passed on; with no editor yet, the new one gets false.
    const ItemEditModel* open = m_workspace.itemModel(session);
    m_workspace.openItemEditor(session, open != nullptr && open->ignoreItemSizes());
    ItemEditModel* items = m_workspace.itemModel(session);
    if (found.place.outside || items == nullptr)
        return; // no grid shows it: Remove and Move reach it
    // An equipped item is selected by its slot, every other item by its container cell.
    if (found.place.container == ItemContainer::Equipped)
        items->selectSlot(found.place.slot);
    else
        items->selectCell(found.place.container, found.place.column, found.place.row);
    // The keys then start from the item found.
    m_workspace.focusItemSelection(session);
}

std::optional<std::pair<CharacterSession*, std::size_t>> FindItemsForm::currentOutsideItem()
{
    const int row = currentRow();
    // The result may be stale. The item is acted on only when its index is still in the live list
    // and holds the same raw bytes. If an earlier item was removed since, that index now holds
    // another item, so nothing happens.
    if (row < 0 || !m_model->itemOf(row).place.outside)
        return std::nullopt;
    const SearchedItem found = m_model->itemOf(row);
    CharacterSession* session = sessionOf(row);
    if (session == nullptr)
        return std::nullopt;
    const CharacterDocument& document = session->document();
    // Only the item the result shows, where the list still holds it.
    if (found.index >= document.itemListCount() || document.Item(found.index).Raw() != found.item.Raw())
        return std::nullopt;
    return std::pair{session, found.index};
}

void FindItemsForm::FindRemoveButtonClick()
{
    const auto outside = currentOutsideItem();
    if (!outside)
        return;
    CharacterSession* const session = outside->first;
    showMessageFor(ItemMoves::remove(*session, outside->second, QStringLiteral("Remove")));
}

void FindItemsForm::FindMoveButtonClick()
{
    const auto outside = currentOutsideItem();
    if (!outside)
        return;
    showMessageFor(
        ItemMoves::moveToFirstFree(*outside->first, outside->second, QStringLiteral("Move to a Free Place")));
}

void FindItemsForm::showMessageFor(const MoveResult& result)
{
    // Only a refusal is reported; a move or removal that went through refills the results through
    // the session's change.
    if (result.outcome == MoveResult::Outcome::Refused)
        showMessage(this, result.caption, result.reason);
}

void FindItemsForm::closeEvent(QCloseEvent* event)
{
    // m_closed and the stopped timer keep a pending refill or a late scan result away. Cancel
    // stops the worker, and every marked editor drops this search's marks.
    m_closed = true;
    m_openChanged.stop();
    m_cancel->store(true);
    for (const QPointer<ItemEditModel>& items : std::as_const(m_marked))
        if (items)
            items->setFindMarks(nullptr);
    m_marked.clear();
    QMdiSubWindow::closeEvent(event);
}

} // namespace quillet::ui
