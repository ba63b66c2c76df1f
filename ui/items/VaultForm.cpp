/*
 * Shows one vault page at a time in a cell grid, with tabs for the pages, a label for the selected
 * item and rows of page and folder commands, all read from a VaultSession. The session's changed
 * signal drives showVault, which refits the tabs and calls showPage; showPage rebuilds the grid
 * only when the page's size differs, then refreshes the properties. The grid's current cell is the
 * selection: selectedItem maps it through the vault's itemAt to an item id, and the properties,
 * drawing, export, remove and move all start from that id. m_page names the page shown and is
 * shared state: the grid callbacks and the drag helper read it when they run.
 */
#include "VaultForm.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabBar>
#include <QVBoxLayout>

#include "CharacterText.h"
#include "ItemQuery.h"
#include "ItemColours.h"
#include "ItemDrag.h"
#include "ItemNames.h"
#include "ItemPainter.h"
#include "ItemTransfer.h"
#include "session/VaultSession.h"
#include "kit/CellGrid.h"
#include "kit/Dialogs.h"
#include "kit/Icons.h"
#include "kit/SheetScrollArea.h"

namespace quillet::ui {

namespace {

// The dimmed look of an item taken into a character and not yet saved there.
const QColor TakenColour(96, 96, 160);

// Joins the item's flag names with commas, so two flags read "A, B"; an item with none reads "no
// flags" rather than leaving the field blank.
QString flagsText(const VarkanItem& item)
{
    QStringList flags;
    // Each name is a string_view, so its length is passed explicitly rather than relying on a
    // terminating zero.
    for (const std::string_view name : itemFlagNames(item))
        flags << QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
    return flags.isEmpty() ? QStringLiteral("no flags") : flags.join(QStringLiteral(", "));
}

} // namespace

// The session is held in a QPointer, so the methods that test it see null once the session object
// is gone.
VaultForm::VaultForm(VaultSession* session, QWidget* parent) : QMdiSubWindow(parent), m_session(session)
{
    setObjectName(QStringLiteral("VaultForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Vault"));
    setWindowIcon(programIcon());
    // The drag helper learns the shown page through a callback, so it reads m_page as it is at
    // each drag, not as it was at construction.
    m_drag = new ItemDrag(session, this, [this] { return static_cast<std::size_t>(m_page); });
    buildControls();
    // showVault needs the tabs, labels and buttons that buildControls makes, and it is what first
    // creates the grid, through showPage.
    showVault();
    // Scrolls, rather than clips, where the workspace is smaller than the
    // page. Wrapped once filled: the scroll area measures the controls then,
    // and a tab bar not yet shown does not ask to be measured again.
    setWidget(new SheetScrollArea(m_body));
    // Any change in the session refills the whole view.
    connect(m_session, &VaultSession::changed, this, &VaultForm::showVault);
    // The window closes itself when its session object is destroyed.
    connect(m_session, &QObject::destroyed, this, &QWidget::close);
}

// Builds every control except the grid, which showPage creates and puts into m_gridPlace once it
// knows the page's size; the buttons' and tabs' slots are wired here.
void VaultForm::buildControls()
{
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("VaultSheet"));
    m_body = body;
    auto* column = new QVBoxLayout(body);
    VaultReadOnlyNote = new QLabel(body);
    VaultReadOnlyNote->setObjectName(QStringLiteral("VaultReadOnlyNote"));
    VaultReadOnlyNote->setWordWrap(true);
    column->addWidget(VaultReadOnlyNote);

    VaultPages = new QTabBar(body);
    VaultPages->setObjectName(QStringLiteral("VaultPages"));
    // Tabs keep their own widths instead of stretching across the bar.
    VaultPages->setExpanding(false);
    column->addWidget(VaultPages);
    // An empty layout between the tabs and the properties, where showPage places each grid it
    // creates.
    m_gridPlace = new QVBoxLayout;
    column->addLayout(m_gridPlace);

    VaultItemProperties = new QLabel(body);
    VaultItemProperties->setObjectName(QStringLiteral("VaultItemProperties"));
    VaultItemProperties->setTextInteractionFlags(Qt::TextSelectableByMouse);
    VaultItemProperties->setWordWrap(true);
    // Room from the start for what a selected item shows (its type, its
    // bytes over two lines, who took it), so selecting one does not push
    // the buttons out of the window.
    VaultItemProperties->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    VaultItemProperties->setMinimumHeight(4 * VaultItemProperties->fontMetrics().lineSpacing());
    column->addWidget(VaultItemProperties);

    auto* pageRow = new QHBoxLayout;
    VaultPageName = new QLineEdit(body);
    VaultPageName->setObjectName(QStringLiteral("VaultPageName"));
    VaultPageName->setAccessibleName(QStringLiteral("Page name"));
    VaultRenamePageButton = new QPushButton(QStringLiteral("&Rename Page"), body);
    VaultRenamePageButton->setObjectName(QStringLiteral("VaultRenamePageButton"));
    VaultAddPageButton = new QPushButton(QStringLiteral("&Add Page"), body);
    VaultAddPageButton->setObjectName(QStringLiteral("VaultAddPageButton"));
    VaultRemovePageButton = new QPushButton(QStringLiteral("Re&move Page"), body);
    VaultRemovePageButton->setObjectName(QStringLiteral("VaultRemovePageButton"));
    pageRow->addWidget(VaultPageName, 1);
    pageRow->addWidget(VaultRenamePageButton);
    pageRow->addWidget(VaultAddPageButton);
    pageRow->addWidget(VaultRemovePageButton);
    column->addLayout(pageRow);
    auto* fileRow = new QHBoxLayout;
    VaultImportFolderButton = new QPushButton(QStringLiteral("&Import Folder..."), body);
    VaultImportFolderButton->setObjectName(QStringLiteral("VaultImportFolderButton"));
    VaultExportPageButton = new QPushButton(QStringLiteral("E&xport Page..."), body);
    VaultExportPageButton->setObjectName(QStringLiteral("VaultExportPageButton"));
    fileRow->addWidget(VaultImportFolderButton);
    fileRow->addWidget(VaultExportPageButton);
    fileRow->addStretch(1);
    column->addLayout(fileRow);
    // The stretch keeps the rows at the top when the window is taller than the controls.
    column->addStretch(1);

    connect(VaultPages, &QTabBar::currentChanged, this, &VaultForm::VaultPagesCurrentChanged);
    connect(VaultRenamePageButton, &QPushButton::clicked, this, &VaultForm::VaultRenamePageButtonClick);
    // Enter in the name box renames, just as the button does.
    connect(VaultPageName, &QLineEdit::returnPressed, this, &VaultForm::VaultRenamePageButtonClick);
    connect(VaultAddPageButton, &QPushButton::clicked, this, &VaultForm::VaultAddPageButtonClick);
    connect(VaultRemovePageButton, &QPushButton::clicked, this, &VaultForm::VaultRemovePageButtonClick);
    connect(VaultImportFolderButton, &QPushButton::clicked, this, &VaultForm::VaultImportFolderButtonClick);
    connect(VaultExportPageButton, &QPushButton::clicked, this, &VaultForm::VaultExportPageButtonClick);
}

// Refits the tab bar to the session's pages, sets the read-only note and which editing controls
// are enabled, then shows the page m_page names.
void VaultForm::showVault()
{
    if (!m_session)
        return;
    const auto& pages = m_session->vault().pages();
    // Keeps the index in range after pages go; with three pages and m_page 4, the shown page
    // becomes 2.
    m_page = std::clamp(m_page, 0, static_cast<int>(pages.size()) - 1);
    {
        // Signals are blocked while the tabs are refitted, so adding, removing or renaming tabs
        // does not reach VaultPagesCurrentChanged and showPage midway; showPage runs once, at the
        // end.
        const QSignalBlocker filling(VaultPages);
        // Surplus tabs are removed from the end; existing ones are renamed in place and missing
        // ones appended.
        while (VaultPages->count() > static_cast<int>(pages.size()))
            VaultPages->removeTab(VaultPages->count() - 1);
        for (std::size_t i = 0; i < pages.size(); ++i) {
            const QString name = QString::fromStdString(pages[i].name);
            if (static_cast<int>(i) < VaultPages->count())
                VaultPages->setTabText(static_cast<int>(i), name);
            else
                VaultPages->addTab(name);
        }
        VaultPages->setCurrentIndex(m_page);
    }
    VaultReadOnlyNote->setVisible(m_session->isReadOnly());
    VaultReadOnlyNote->setText(QStringLiteral("The vault is read-only: %1").arg(m_session->readOnlyReason()));
    // Export Page is not in this list, so it stays enabled on a read-only vault.
    for (QWidget* control : {static_cast<QWidget*>(VaultPageName), static_cast<QWidget*>(VaultRenamePageButton),
                             static_cast<QWidget*>(VaultAddPageButton), static_cast<QWidget*>(VaultRemovePageButton),
                             static_cast<QWidget*>(VaultImportFolderButton)})
        control->setEnabled(!m_session->isReadOnly());
    showPage(m_page);
}

// Makes page the shown one, replacing the grid only when its column or row count differs from the
// page's, so moving between pages of the same size keeps one grid and its current cell.
void VaultForm::showPage(int page)
{
    m_page = page;
    const VaultPage& shown = m_session->vault().pages()[static_cast<std::size_t>(page)];
    if (VaultGrid == nullptr || VaultGrid->columns() != shown.columns || VaultGrid->rows() != shown.rows) {
        // Deleting the old grid also takes it out of m_gridPlace and drops its connections.
        delete VaultGrid;
        VaultGrid = new CellGrid(shown.columns, shown.rows, m_body);
        VaultGrid->setObjectName(QStringLiteral("VaultGrid"));
        VaultGrid->setAccessibleName(QStringLiteral("Vault page"));
        // Every callback reads m_page when called, so one grid serves whichever page of its size
        // is shown.
        VaultGrid->setDrawCell(
            [this](QPainter& painter, const QRect& rect, int c, int r) { drawCell(painter, rect, c, r); });
        VaultGrid->setDrawOver([this](QPainter& painter) { drawItems(painter); });
        VaultGrid->setCellToolTip([this](int c, int r) {
            const auto page = static_cast<std::size_t>(m_page);
            const auto index = m_session->vault().itemAt(page, c, r);
            // A cell with no item gives an empty tip, which CellGrid replaces with the widget's
            // own tooltip.
            return index ? itemToolTip(VarkanItem(m_session->vault().pages()[page].items[*index].record)) : QString();
        });
        VaultGrid->setCellName([this](int c, int r) {
            const auto page = static_cast<std::size_t>(m_page);
            const auto index = m_session->vault().itemAt(page, c, r);
            const QString place = QStringLiteral("Vault page %1,%2").arg(c).arg(r);
            if (!index)
                return spokenPlace(place, nullptr);
            const VarkanItem item(m_session->vault().pages()[page].items[*index].record);
            return spokenPlace(place, &item);
        });
        connect(VaultGrid, &CellGrid::selectCell, this, &VaultForm::VaultGridSelectCell);
        connect(VaultGrid, &CellGrid::moveRequested, this, &VaultForm::moveSelectedItem);
        connect(VaultGrid, &CellGrid::menuRequested, this, &VaultForm::cellMenuRequested);
        // Each new grid is a new widget, so it must be attached to the drag helper again.
        m_drag->attachVaultGrid(VaultGrid);
        m_gridPlace->addWidget(VaultGrid, 0, Qt::AlignLeft);
        // Tab goes from the page tabs into the grid; set again for each grid made.
        setTabOrder(VaultPages, VaultGrid);
    }
    // The box is left alone while it has the focus, so a name being typed survives a refill.
    if (!VaultPageName->hasFocus())
        VaultPageName->setText(QString::fromStdString(shown.name));
    VaultGrid->update();
    showProperties();
}

// Writes the selected item's type, durability, flags and raw bytes into the label, adding the
// session's mark text on its own line when there is any.
void VaultForm::showProperties()
{
    const auto id = selectedItem();
    if (!id) {
        VaultItemProperties->setText(QStringLiteral("No item selected"));
        return;
    }
    // find gives the page and the index within it for the item's id.
    const auto at = m_session->vault().find(*id);
    const VaultItem& kept = m_session->vault().pages()[at->first].items[at->second];
    const VarkanItem item(kept.record);
    // The bytes follow a line break, so they start on the label's second line.
    QString text = QStringLiteral("%1, durability %2/%3, %4\n%5")
                       .arg(QString::fromStdString(text::itemTypeName(item.GetBaseType())))
                       .arg(item.GetCurrentDurability())
                       .arg(item.GetMaxDurability())
                       .arg(flagsText(item), rawBytesText(kept.record));
    if (const QString mark = m_session->markText(*id); !mark.isEmpty())
        text += QLatin1Char('\n') + mark;
    VaultItemProperties->setText(text);
}

// Paints only empty cells: the current one as a black border around a gray fill, the rest silver;
// occupied cells are left to drawItems.
void VaultForm::drawCell(QPainter& painter, const QRect& rect, int column, int row) const
{
    using namespace colours;
    if (m_session->vault().itemAt(static_cast<std::size_t>(m_page), column, row))
        return; // drawItems covers it
    if (column == VaultGrid->currentColumn() && row == VaultGrid->currentRow()) {
        painter.fillRect(rect, Black);
        painter.fillRect(rect.adjusted(Inset, Inset, -Inset, -Inset), Gray);
    } else {
        painter.fillRect(rect, Silver);
    }
}

void VaultForm::drawItems(QPainter& painter) const
{
    using namespace colours;
    const auto selected = selectedItem();
    // Each footprint comes from the vault's size for the record and is clipped to the grid by
    // cellsRect; the item whose id is selected is painted highlighted.
    for (const VaultItem& entry : m_session->vault().pages()[static_cast<std::size_t>(m_page)].items) {
        const CellSize size = m_session->vault().sizeOf(entry.record);
        const QRect footprint = VaultGrid->cellsRect(entry.column, entry.row, static_cast<int>(size.columns),
                                                     static_cast<int>(size.rows));
        // An item taken into a character, or given by one, and not yet
        // saved there is dimmed: it is not the vault's to hand out yet.
        const bool taken = m_session->isTaken(entry.id);
        ItemPainter::paintItem(painter, footprint, VarkanItem(entry.record), taken ? TakenColour : Navy,
                               selected && *selected == entry.id, taken ? Silver : Yellow);
    }
}

VaultPlace VaultForm::selectedPlace() const
{
    // Dereferences VaultGrid, so it needs the grid showPage creates.
    return {static_cast<std::size_t>(m_page), VaultGrid->currentColumn(), VaultGrid->currentRow()};
}

std::optional<std::uint64_t> VaultForm::selectedItem() const
{
    // No item before the grid exists or once the session is gone.
    if (!m_session || VaultGrid == nullptr)
        return std::nullopt;
    // An item covering several cells is found from any of them, since the lookup goes by cell, not
    // by the item's corner.
    const auto index =
        m_session->vault().itemAt(static_cast<std::size_t>(m_page), VaultGrid->currentColumn(), VaultGrid->currentRow());
    if (!index)
        return std::nullopt;
    return m_session->vault().pages()[static_cast<std::size_t>(m_page)].items[*index].id;
}

void VaultForm::selectPlace(const VaultPlace& place)
{
    // A page index out of range is ignored.
    if (place.page >= m_session->vault().pages().size())
        return;
    {
        // The tab is set with signals blocked, so showPage runs once, here, before the cell is
        // chosen.
        const QSignalBlocker filling(VaultPages);
        VaultPages->setCurrentIndex(static_cast<int>(place.page));
    }
    showPage(static_cast<int>(place.page));
    // setCurrentCell clamps to the grid and emits no selectCell, which is why the properties are
    // refreshed directly after.
    VaultGrid->setCurrentCell(place.column, place.row);
    showProperties();
}

void VaultForm::VaultPagesCurrentChanged(int page)
{
    // The tab bar reports -1 when it has no tabs; that is not shown.
    if (page >= 0)
        showPage(page);
}

void VaultForm::VaultGridSelectCell(int, int)
{
    // Repaints so the current cell's mark and the selected item's highlight follow the new cell.
    VaultGrid->update();
    showProperties();
}

void VaultForm::exportSelectedItem()
{
    const auto id = selectedItem();
    // Nothing happens without a selected item; the dialog and any error message come from the
    // ItemTransfer functions.
    if (!id)
        return;
    // The item as it is now: the dialog runs an event loop.
    const auto at = m_session->vault().find(*id);
    const VarkanItem item(m_session->vault().pages()[at->first].items[at->second].record);
    FileDialog dialog = itemExportDialog();
    if (dialog.Execute(this))
        exportItemFile(this, dialog.FileName(), item);
}

void VaultForm::removeSelectedItem()
{
    const auto id = selectedItem();
    // On failure the session's last error is shown.
    if (id && !m_session->remove(*id, QStringLiteral("Remove Item")))
        showMessage(this, QStringLiteral("Error"), m_session->lastError());
}

void VaultForm::moveSelectedItem(int dColumn, int dRow)
{
    const auto id = selectedItem();
    // The cursor goes with the item, on the same cell of it.
    if (id && m_session->moveBy(*id, dColumn, dRow))
        VaultGrid->setCurrentCell(VaultGrid->currentColumn() + dColumn, VaultGrid->currentRow() + dRow);
}

void VaultForm::VaultAddPageButtonClick()
{
    // The lowest "Page N" no page has yet.
    const auto& pages = m_session->vault().pages();
    // Counts up from 1 until a name is free: with "Page 1" and "Page 3" present, n = 2 gives "Page
    // 2". A free name always turns up, as there are only so many pages.
    for (int n = 1;; ++n) {
        const std::string name = "Page " + std::to_string(n);
        if (std::none_of(pages.begin(), pages.end(), [&](const VaultPage& p) { return p.name == name; })) {
            if (m_session->addPage(QString::fromStdString(name))) {
                // The new page is taken to be the last, so it is shown at once.
                m_page = static_cast<int>(m_session->vault().pages().size()) - 1;
                showVault();
            }
            // Returns whether or not the page was added; a refusal is not reported here.
            return;
        }
    }
}

void VaultForm::VaultRenamePageButtonClick()
{
    // The name is trimmed before renaming.
    if (!m_session->renamePage(static_cast<std::size_t>(m_page), VaultPageName->text().trimmed()))
        showMessage(this, QStringLiteral("Vault"), m_session->lastError());
    // The box is reset to the page's stored name afterwards, so a refused or altered name is not
    // left showing.
    VaultPageName->setText(QString::fromStdString(m_session->vault().pages()[static_cast<std::size_t>(m_page)].name));
}

void VaultForm::VaultRemovePageButtonClick()
{
    // If the last page goes, showVault pulls m_page back into range when it next runs.
    if (!m_session->removePage(static_cast<std::size_t>(m_page)))
        showMessage(this, QStringLiteral("Vault"), m_session->lastError());
}

namespace {

// "3 item files", "1 item file".
QString countOf(int n, const char* one, const char* many)
{
    // Only n == 1 takes the singular, so 0 reads "0 item files".
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

} // namespace

void VaultForm::VaultImportFolderButtonClick()
{
    // An empty answer means the folder choice was cancelled.
    const QString folder = dialogs().chooseFile(
        this, {FileDialogRequest::Kind::Folder, QStringLiteral("Select a folder of item files to import"), {}, {}, {}});
    if (folder.isEmpty())
        return;
    QStringList files;
    // Only .ite and .item files directly in the folder, not in its subfolders, sorted by name.
    for (const QFileInfo& file : QDir(folder).entryInfoList({QStringLiteral("*.ite"), QStringLiteral("*.item")},
                                                            QDir::Files, QDir::Name))
        files << file.filePath();
    // The batch gives a count of files done and a list of refused ones, each shown on its own line
    // of the message.
    const auto batch = m_session->importItemFiles(files);
    // The status line reports the count even when it is zero.
    emit message(QStringLiteral("Imported %1 into the vault").arg(countOf(batch.done, "item file", "item files")));
    if (!batch.refused.isEmpty())
        showMessage(this, QStringLiteral("Import Folder"),
                    QStringLiteral("Not imported:\n") + batch.refused.join(QLatin1Char('\n')));
}

void VaultForm::VaultExportPageButtonClick()
{
    const QString folder = dialogs().chooseFile(
        this, {FileDialogRequest::Kind::Folder, QStringLiteral("Select a folder to export the page's items to"), {}, {}, {}});
    if (folder.isEmpty())
        return;
    // The page's name for the status line is read from the vault after the export.
    const auto batch = m_session->exportPage(static_cast<std::size_t>(m_page), folder);
    emit message(QStringLiteral("Exported %1 of %2")
                     .arg(countOf(batch.done, "item", "items"),
                          QString::fromStdString(m_session->vault().pages()[static_cast<std::size_t>(m_page)].name)));
    if (!batch.refused.isEmpty())
        showMessage(this, QStringLiteral("Export Page"),
                    QStringLiteral("Not exported:\n") + batch.refused.join(QLatin1Char('\n')));
}

} // namespace quillet::ui
