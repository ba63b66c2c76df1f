#include "CheckCharacterDialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "CharacterCheck.h"
#include "CharacterSession.h"

namespace quillet::ui {

namespace {

enum Column { SeverityColumn, TextColumn, MendColumn };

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
    m_list->setWordWrap(true);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(SeverityColumn, QHeaderView::ResizeToContents);
    m_list->header()->setSectionResizeMode(TextColumn, QHeaderView::Stretch);
    m_list->header()->setSectionResizeMode(MendColumn, QHeaderView::ResizeToContents);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addWidget(buttons);
    resize(640, 360);

    if (m_session) {
        connect(m_session, &CharacterSession::changed, this, &CheckCharacterDialog::fill);
        connect(m_session, &CharacterSession::closing, this, &QWidget::close);
    }
    fill();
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
        if (!finding.mend)
            continue;
        auto* mend = new QPushButton(QStringLiteral("Mend"));
        mend->setObjectName(QStringLiteral("MendButton"));
        const QString what = QString::fromStdString(finding.mend->text);
        mend->setToolTip(what);
        mend->setStatusTip(what);
        // The mend sets the value this check chose; the list is checked
        // again after every change, so it always belongs to the document.
        connect(mend, &QPushButton::clicked, this, [this, what, apply = finding.mend->apply] {
            if (m_session)
                m_session->edit(what, CharacterSession::Everything, apply);
        });
        m_list->setItemWidget(row, MendColumn, mend);
    }
}

QStringList CheckCharacterDialog::lines() const
{
    QStringList lines;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = m_list->topLevelItem(i);
        QString line = row->text(SeverityColumn).isEmpty() ? row->text(TextColumn)
                                                           : row->text(SeverityColumn) + ": " + row->text(TextColumn);
        if (const auto* mend = qobject_cast<const QPushButton*>(m_list->itemWidget(row, MendColumn)))
            line += " [" + mend->toolTip() + "]";
        lines << line;
    }
    return lines;
}

} // namespace quillet::ui
