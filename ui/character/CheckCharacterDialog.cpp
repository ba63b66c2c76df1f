#include "CheckCharacterDialog.h"

#include <algorithm>
#include <vector>

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

#include "CharacterCheck.h"
#include "CharacterSession.h"
#include "FindingListModel.h"
#include "MendButtonDelegate.h"

namespace quillet::ui {

namespace {

// Measuring a sentence is the dear part of fitting the list; past this many
// changed rows only the longest in bytes are measured, among which the
// widest on screen is.
constexpr std::size_t MeasuredSentences = 256;

} // namespace

CheckCharacterDialog::CheckCharacterDialog(CharacterSession* session, const QString& title, QWidget* parent)
    : QDialog(parent), m_session(session)
{
    setObjectName(QStringLiteral("CheckCharacterDialog"));
    setWindowTitle(title);
    setAttribute(Qt::WA_DeleteOnClose);
    m_model = new FindingListModel(this);
    m_list = new QTableView;
    m_list->setObjectName(QStringLiteral("FindingList"));
    auto* buttons = new MendButtonDelegate(m_list);
    m_list->setItemDelegate(buttons);
    m_list->setModel(m_model);
    m_list->horizontalHeader()->hide();
    m_list->verticalHeader()->hide();
    m_list->setShowGrid(false);
    m_list->setWordWrap(false);
    // Every sentence whole on one line, rows as high as those with a button;
    // the list is read, not selected: the keys go from Mend to Mend (the
    // arrows within the list, Space or Enter mends) and Tab leaves it.
    m_list->setTextElideMode(Qt::ElideNone);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setTabKeyNavigation(false);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_list->verticalHeader()->setDefaultSectionSize(MendButtonDelegate::buttonSize(m_list, QStringLiteral("Mend")).height());
    // Widths are set from what the rows hold, never by scanning the view.
    m_list->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_list->horizontalHeader()->setStretchLastSection(false);
    m_list->installEventFilter(this);
    connect(buttons, &MendButtonDelegate::clicked, this, &CheckCharacterDialog::mend);

    auto* close = new QDialogButtonBox(QDialogButtonBox::Close);
    connect(close, &QDialogButtonBox::rejected, this, &QDialog::close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addWidget(close);

    // Edits come in bursts (a mend, a box and its neighbours, keys as they
    // are typed): one check after the burst serves them all.
    m_refresh.setSingleShot(true);
    m_refresh.setInterval(0);
    connect(&m_refresh, &QTimer::timeout, this, &CheckCharacterDialog::refresh);
    if (m_session) {
        connect(m_session, &CharacterSession::changed, this, [this] { m_refresh.start(); });
        connect(m_session, &CharacterSession::closing, this, &QWidget::close);
    }
    refresh();
    fitToFindings();
}

void CheckCharacterDialog::refresh()
{
    m_refresh.stop();
    if (!m_session)
        return;
    const auto [first, rows] = m_model->setFindings(checkCharacter(m_session->document()));
    fitColumns(first, rows);
    if (m_list->hasFocus())
        keepCurrentOnAMend();
}

void CheckCharacterDialog::fitColumns(int firstRow, int rows)
{
    QHeaderView* header = m_list->horizontalHeader();
    const QFontMetrics metrics = m_list->fontMetrics();
    const int margin = 2 * (m_list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_list) + 1);

    QFont bold = m_list->font();
    bold.setBold(true);
    const int severity = std::max(QFontMetrics(bold).horizontalAdvance(QStringLiteral("Problem")),
                                  metrics.horizontalAdvance(QStringLiteral("Note")));
    header->resizeSection(FindingListModel::SeverityColumn, severity + margin);

    const auto widestButton = [this](const QStringList& texts) {
        int width = 0;
        for (const QString& text : texts)
            width = std::max(width, MendButtonDelegate::buttonSize(m_list, text).width());
        return width;
    };
    header->resizeSection(FindingListModel::MendColumn, widestButton(m_model->buttonTexts(true)));
    const int later = widestButton(m_model->buttonTexts(false));
    for (int mend = 1; mend < FindingListModel::MendColumns; ++mend) {
        const int column = FindingListModel::MendColumn + mend;
        m_list->setColumnHidden(column, m_model->mostMends() <= mend);
        header->resizeSection(column, later);
    }

    // The sentence column grows to the widest sentence among the rows that
    // are new; it never narrows while the list is open, so a mend does not
    // make the list jump.
    const std::vector<Finding>& findings = m_model->findings();
    const auto begin = findings.begin() + std::min<std::ptrdiff_t>(firstRow, std::ssize(findings));
    const auto end = begin + std::min<std::ptrdiff_t>(rows, findings.end() - begin);
    std::vector<const std::string*> texts;
    texts.reserve(static_cast<std::size_t>(end - begin));
    for (auto it = begin; it != end; ++it)
        texts.push_back(&it->text);
    if (texts.size() > MeasuredSentences) {
        std::nth_element(texts.begin(), texts.begin() + MeasuredSentences, texts.end(),
                         [](const std::string* a, const std::string* b) { return a->size() > b->size(); });
        texts.resize(MeasuredSentences);
    }
    int widest = findings.empty() ? metrics.horizontalAdvance(QStringLiteral("No problems found")) : 0;
    for (const std::string* text : texts)
        widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdString(*text)));
    m_textWidth = std::max(m_textWidth, widest + margin);
    header->resizeSection(FindingListModel::TextColumn, m_textWidth);
}

void CheckCharacterDialog::fitToFindings()
{
    // Wide enough for the longest sentence where the screen has room (the
    // list scrolls sideways where it has not), high enough for a dozen rows.
    const int width = 2 * m_list->frameWidth() + m_list->verticalScrollBar()->sizeHint().width()
                      + m_list->horizontalHeader()->length();
    const int row = m_list->verticalHeader()->defaultSectionSize();
    QSize wanted(std::max(width + 2 * layout()->contentsMargins().left(), 480),
                 std::max(row * 12, 240) + sizeHint().height() - m_list->sizeHint().height());
    if (const QScreen* screen = this->screen())
        wanted = wanted.boundedTo(screen->availableGeometry().size() * 9 / 10);
    resize(wanted);
}

void CheckCharacterDialog::mend(const QModelIndex& index)
{
    if (!m_session || !index.isValid())
        return;
    const int row = index.row();
    const int column = index.column();
    const QString shown = index.data(Qt::ToolTipRole).toString();
    // A mend is meant for the character as it was checked: where it has
    // changed since, check first and mend only if the same button holds
    // the same mend.
    if (m_refresh.isActive()) {
        refresh();
        if (m_model->index(row, column).data(Qt::ToolTipRole).toString() != shown)
            return;
    }
    const Mend* found = m_model->mendAt(m_model->index(row, column));
    if (found == nullptr)
        return;
    const Mend chosen = *found; // the rows change with the edit
    m_session->edit(QString::fromStdString(chosen.text), chosen.apply);
}

void CheckCharacterDialog::keepCurrentOnAMend()
{
    const QModelIndex current = m_list->currentIndex();
    if (m_model->mendAt(current) != nullptr)
        return;
    // The nearest button at or below the row the focus was on, else above.
    const std::vector<Finding>& findings = m_model->findings();
    const int count = static_cast<int>(findings.size());
    const int from = std::clamp(current.isValid() ? current.row() : 0, 0, std::max(count - 1, 0));
    int row = -1;
    for (int r = from; r < count && row < 0; ++r)
        if (!findings[static_cast<std::size_t>(r)].mends.empty())
            row = r;
    for (int r = from - 1; r >= 0 && row < 0; --r)
        if (!findings[static_cast<std::size_t>(r)].mends.empty())
            row = r;
    if (row >= 0)
        m_list->selectionModel()->setCurrentIndex(m_model->index(row, FindingListModel::MendColumn),
                                                  QItemSelectionModel::NoUpdate);
}

bool CheckCharacterDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list && event->type() == QEvent::FocusIn)
        keepCurrentOnAMend();
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const QModelIndex current = m_list->currentIndex();
        if ((key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)
            && m_model->mendAt(current) != nullptr) {
            mend(current);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

QStringList CheckCharacterDialog::lines() const
{
    return m_model->lines();
}

} // namespace quillet::ui
