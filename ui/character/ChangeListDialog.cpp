/*
 * Builds a dialog that lists how two character documents differ, using the changes
 * compareCharacters returns, as a two-level tree of bold area headings with one child line per
 * change. The constructor fills the tree once and nothing changes it afterwards. lines() reads the
 * tree back flat, with headings first and their children indented by two spaces, so tests can
 * check what the user sees.
 */
#include "ChangeListDialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "CharacterComparison.h"

namespace quillet::ui {

ChangeListDialog::ChangeListDialog(const QString& title, const CharacterDocument& before, const CharacterDocument& after,
                                   QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ChangeListDialog"));
    setWindowTitle(title);
    // The dialog frees itself when closed, so no pointer to it may be used after close().
    setAttribute(Qt::WA_DeleteOnClose);
    m_list = new QTreeWidget;
    m_list->setObjectName(QStringLiteral("ChangeList"));
    m_list->setHeaderHidden(true);
    m_list->setRootIsDecorated(false);
    const std::vector<Change> changes = compareCharacters(before, after);
    // With no changes, the only item is a top-level "No changes" line with no children, and
    // lines() returns just that line.
    if (changes.empty())
        m_list->addTopLevelItem(new QTreeWidgetItem(QStringList(QStringLiteral("No changes"))));
    QTreeWidgetItem* area = nullptr;
    for (const Change& change : changes) {
        const QString areaName = QString::fromStdString(change.area);
        // A heading starts whenever a change's area differs from the previous change's, so only
        // adjacent changes share one. Areas A, A, B, A give three headings, with A appearing
        // twice.
        if (area == nullptr || area->text(0) != areaName) {
            area = new QTreeWidgetItem(QStringList(areaName));
            QFont bold = area->font(0);
            bold.setBold(true);
            area->setFont(0, bold);
            m_list->addTopLevelItem(area);
        }
        area->addChild(new QTreeWidgetItem(QStringList(QString::fromStdString(change.text()))));
    }
    m_list->expandAll();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addWidget(buttons);
    resize(520, 420);
}

QStringList ChangeListDialog::lines() const
{
    QStringList lines;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* area = m_list->topLevelItem(i);
        lines << area->text(0);
        for (int j = 0; j < area->childCount(); ++j)
            lines << QStringLiteral("  ") + area->child(j)->text(0);
    }
    return lines;
}

} // namespace quillet::ui
