/*
 * Lists characters whose edits were never saved and lets the user give the selected rows Recover,
 * Discard or Later; chosen rows leave the list, and the dialog accepts when none are left.
 * m_choices runs parallel to m_rows and starts at Later, so a row never chosen stays Later. Each
 * item keeps its index in m_rows under RowRole, since the positions in the list shift as items are
 * deleted. Compare opens change lists for the current row against its copy on disk, and
 * updateButtons enables the buttons from the selection and the current row.
 */
#include "RecoverChangesDialog.h"

#include <algorithm>

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ChangeListDialog.h"
#include "kit/Controls.h"

namespace quillet::ui {

namespace {

// The row's index in the list given, kept on its item as rows leave the list.
constexpr int RowRole = Qt::UserRole;

} // namespace

RecoverChangesDialog::RecoverChangesDialog(std::vector<RecoverRow> rows, QWidget* parent)
    : QDialog(parent), m_rows(std::move(rows)), m_choices(m_rows.size(), RecoverChoice::Later)
{
    setObjectName(QStringLiteral("RecoverChangesDialog"));
    setWindowTitle(QStringLiteral("Recover unsaved changes"));
    auto* intro = new QLabel(QStringLiteral("These characters were being edited when the editor stopped, and the "
                                            "edits were never saved."));
    intro->setWordWrap(true);

    m_list = new QTreeWidget;
    m_list->setObjectName(QStringLiteral("RecoverList"));
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setHeaderLabels({QStringLiteral("Character"), QStringLiteral("Last edit"), QStringLiteral("Changes"),
                             QStringLiteral("Note")});
    m_list->header()->setStretchLastSection(true);
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const RecoverRow& row = m_rows[i];
        auto* item = new QTreeWidgetItem(QStringList{row.file, row.lastEdit, row.changes, row.note});
        item->setData(0, RowRole, static_cast<int>(i));
        item->setToolTip(3, row.note);
        m_list->addTopLevelItem(item);
    }
    // Only the first three columns are sized to their text; the Note column stretches to fill the
    // rest.
    for (int column = 0; column < 3; ++column)
        m_list->resizeColumnToContents(column);
    // Every row chosen: the usual answer is to have them all back.
    m_list->selectAll();
    // NoUpdate makes the first row current without dropping the selection that selectAll made.
    m_list->setCurrentItem(m_list->topLevelItem(0), 0, QItemSelectionModel::NoUpdate);

    m_recover = makeButton("RecoverButton", QStringLiteral("&Recover"));
    m_discard = makeButton("DiscardButton", QStringLiteral("&Discard"));
    m_later = makeButton("LaterButton", QStringLiteral("&Later"));
    m_compare = makeButton("CompareButton", QStringLiteral("&Compare"));
    // As default, Enter recovers the selected rows.
    m_recover->setDefault(true);
    auto* buttons = new QDialogButtonBox;
    buttons->addButton(m_recover, QDialogButtonBox::ActionRole);
    buttons->addButton(m_discard, QDialogButtonBox::ActionRole);
    buttons->addButton(m_later, QDialogButtonBox::ActionRole);
    buttons->addButton(m_compare, QDialogButtonBox::ActionRole);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(m_list);
    layout->addWidget(buttons);
    // Screen order: the list, then the buttons left to right.
    setTabOrder(m_list, m_recover);
    setTabOrder(m_recover, m_discard);
    setTabOrder(m_discard, m_later);
    setTabOrder(m_later, m_compare);

    connect(m_recover, &QPushButton::clicked, this, [this] { choose(RecoverChoice::Recover); });
    connect(m_discard, &QPushButton::clicked, this, [this] { choose(RecoverChoice::Discard); });
    connect(m_later, &QPushButton::clicked, this, [this] { choose(RecoverChoice::Later); });
    connect(m_compare, &QPushButton::clicked, this, &RecoverChangesDialog::compare);
    // Both signals are followed, since the choice buttons depend on the selection and Compare on
    // the current row.
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &RecoverChangesDialog::updateButtons);
    connect(m_list, &QTreeWidget::currentItemChanged, this, &RecoverChangesDialog::updateButtons);
    updateButtons();
    fitToRows();
    m_list->setFocus();
}

void RecoverChangesDialog::fitToRows()
{
    // At least as wide as all columns together plus a margin, then held within nine tenths of the
    // available screen.
    const QSize wanted = sizeHint().expandedTo(QSize(m_list->header()->length() + 40, 0)) + QSize(0, 60);
    QSize size = wanted;
    if (const QScreen* shown = screen())
        size = size.boundedTo(shown->availableGeometry().size() * 9 / 10);
    resize(size);
}

void RecoverChangesDialog::choose(RecoverChoice choice)
{
    // The list is copied before any item is deleted; deleting an item takes it out of the tree.
    const QList<QTreeWidgetItem*> chosen = m_list->selectedItems();
    for (QTreeWidgetItem* item : chosen) {
        // The choice is stored by the kept index, not by the item's current position.
        m_choices[static_cast<std::size_t>(item->data(0, RowRole).toInt())] = choice;
        delete item;
    }
    if (m_list->topLevelItemCount() == 0) {
        accept();
        return;
    }
    // Where the deletion left nothing selected, the new current row is selected, so the buttons
    // stay usable without a click.
    if (m_list->selectedItems().isEmpty() && m_list->currentItem() != nullptr)
        m_list->currentItem()->setSelected(true);
    updateButtons();
}

void RecoverChangesDialog::compare()
{
    // Compare follows the current row, not the selection.
    const QTreeWidgetItem* item = m_list->currentItem();
    if (item == nullptr)
        return;
    const RecoverRow& row = m_rows[static_cast<std::size_t>(item->data(0, RowRole).toInt())];
    // With no copy on disk there is nothing to compare against; updateButtons keeps the button
    // disabled for such a row.
    if (!row.onDisk)
        return;
    // The first list goes from the disk copy to the recovered one. With bothWays a second list
    // goes the other way, and both stay open beside this dialog.
    auto* edits = new ChangeListDialog(QStringLiteral("Unsaved changes to ") + row.file, *row.onDisk, row.recovered, this);
    edits->show();
    if (row.bothWays) {
        auto* since = new ChangeListDialog(row.file + QStringLiteral(" as saved since, against the unsaved changes"),
                                           row.recovered, *row.onDisk, this);
        since->show();
    }
}

void RecoverChangesDialog::updateButtons()
{
    const bool chosen = !m_list->selectedItems().isEmpty();
    m_recover->setEnabled(chosen);
    m_discard->setEnabled(chosen);
    m_later->setEnabled(chosen);
    const QTreeWidgetItem* current = m_list->currentItem();
    // Index by RowRole, as elsewhere, because the row's position in the list no longer matches
    // m_rows once items have gone.
    m_compare->setEnabled(current != nullptr
                          && m_rows[static_cast<std::size_t>(current->data(0, RowRole).toInt())].onDisk.has_value());
}

QStringList RecoverChangesDialog::rowTexts() const
{
    QStringList rows;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = m_list->topLevelItem(i);
        QStringList columns;
        for (int column = 0; column < m_list->columnCount(); ++column)
            columns << item->text(column);
        // Each row reads as its cells in column order, joined by " | ".
        rows << columns.join(QStringLiteral(" | "));
    }
    return rows;
}

} // namespace quillet::ui
