#include "CheckCharacterDialog.h"

#include <algorithm>

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "CharacterCheck.h"
#include "CharacterSession.h"

namespace quillet::ui {

namespace {

// The buttons before the sentences: on a narrow screen a long sentence
// scrolls, and no Mend goes out of sight with it.
enum Column { SeverityColumn, MendColumn, TextColumn };

} // namespace

CheckCharacterDialog::CheckCharacterDialog(CharacterSession* session, const QString& title, QWidget* parent)
    : QDialog(parent), m_session(session)
{
    setObjectName(QStringLiteral("CheckCharacterDialog"));
    setWindowTitle(title);
    setAttribute(Qt::WA_DeleteOnClose);
    m_list = new QTreeWidget;
    m_list->setObjectName(QStringLiteral("FindingList"));
    m_list->setColumnCount(3);
    m_list->setHeaderHidden(true);
    m_list->setRootIsDecorated(false);
    // Every sentence whole on one line, rows as high as those with a button;
    // the list is read, not selected: Tab goes from Mend to Mend.
    m_list->setTextElideMode(Qt::ElideNone);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addWidget(buttons);

    if (m_session) {
        connect(m_session, &CharacterSession::changed, this, &CheckCharacterDialog::fill);
        connect(m_session, &CharacterSession::closing, this, &QWidget::close);
    }
    fill();
    fitToFindings();
}

void CheckCharacterDialog::fitToFindings()
{
    // Wide enough for the longest sentence where the screen has room (the
    // list scrolls sideways where it has not), high enough for a dozen rows.
    int width = 2 * m_list->frameWidth() + m_list->verticalScrollBar()->sizeHint().width();
    for (int column = 0; column < m_list->columnCount(); ++column)
        width += m_list->header()->sectionSize(column);
    const int row = m_list->topLevelItemCount() > 0 ? m_list->visualItemRect(m_list->topLevelItem(0)).height() : 24;
    QSize wanted(std::max(width + 2 * layout()->contentsMargins().left(), 480),
                 std::max(row * 12, 240) + sizeHint().height() - m_list->sizeHint().height());
    if (const QScreen* screen = this->screen())
        wanted = wanted.boundedTo(screen->availableGeometry().size() * 9 / 10);
    resize(wanted);
}

void CheckCharacterDialog::fill()
{
    m_list->clear();
    if (!m_session)
        return;
    const std::vector<Finding> findings = checkCharacter(m_session->document());
    if (findings.empty()) {
        auto* row = new QTreeWidgetItem(m_list);
        row->setText(TextColumn, QStringLiteral("No problems found"));
        return;
    }
    for (const Finding& finding : findings) {
        auto* row = new QTreeWidgetItem(m_list);
        row->setText(SeverityColumn, QLatin1String(severityName(finding.severity)));
        row->setText(TextColumn, QString::fromStdString(finding.text));
        row->setToolTip(TextColumn, row->text(TextColumn));
        if (finding.severity == Severity::Problem) {
            QFont bold = row->font(SeverityColumn);
            bold.setBold(true);
            row->setFont(SeverityColumn, bold);
        }
        if (finding.mends.empty())
            continue;
        auto* mends = new QWidget;
        auto* buttons = new QHBoxLayout(mends);
        buttons->setContentsMargins(0, 0, 0, 0);
        for (std::size_t i = 0; i < finding.mends.size(); ++i) {
            const QString what = QString::fromStdString(finding.mends[i].text);
            // Buttons side by side differ: the first says "Mend", any other its own words.
            auto* mend = new QPushButton(i == 0 ? QStringLiteral("Mend") : what);
            mend->setObjectName(QStringLiteral("MendButton"));
            mend->setToolTip(what);
            mend->setStatusTip(what);
            // The mend sets the value this check chose; the list is checked
            // again after every change, so it always belongs to the document.
            connect(mend, &QPushButton::clicked, this, [this, what, apply = finding.mends[i].apply] {
                if (m_session)
                    m_session->edit(what, CharacterSession::Everything, apply);
            });
            buttons->addWidget(mend);
        }
        m_list->setItemWidget(row, MendColumn, mends);
    }
}

QStringList CheckCharacterDialog::lines() const
{
    QStringList lines;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = m_list->topLevelItem(i);
        QString line = row->text(SeverityColumn).isEmpty() ? row->text(TextColumn)
                                                           : row->text(SeverityColumn) + ": " + row->text(TextColumn);
        if (const QWidget* mends = m_list->itemWidget(row, MendColumn))
            for (const QPushButton* mend : mends->findChildren<QPushButton*>())
                line += " [" + mend->toolTip() + "]";
        lines << line;
    }
    return lines;
}

} // namespace quillet::ui
