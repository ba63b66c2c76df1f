/*
 * Holds the findings of a character check as table rows of severity, up to MendColumns mend cells
 * and the sentence, and answers the view by role. mendAt is the one test for whether a cell holds
 * a mend; data, flags and the dialog's keys all rely on it. A mend cell gives its mend's text as
 * tooltip, which the dialog compares before it mends. setFindings matches the new list against the
 * old by common head and tail, so only the rows between are removed, inserted or reported changed.
 * An empty list is shown as a single placeholder row.
 */
#include "FindingListModel.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>

#include <QFont>

namespace quillet::ui {

namespace {

// Two rows are alike when severity, sentence, area and each mend's text, in order, match; nothing
// else of a mend is compared.
bool sameRow(const Finding& a, const Finding& b)
{
    if (a.severity != b.severity || a.text != b.text || a.area != b.area || a.mends.size() != b.mends.size())
        return false;
    for (std::size_t i = 0; i < a.mends.size(); ++i)
        if (a.mends[i].text != b.mends[i].text)
            return false;
    return true;
}

// Converts by the string's own length, so the text is not cut at an embedded NUL.
QString fromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

// With no findings there is still one row, the placeholder that data fills with "No problems
// found".
int FindingListModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return m_findings.empty() ? 1 : static_cast<int>(m_findings.size());
}

int FindingListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

// Only the columns from MendColumn up to TextColumn hold mends, and the row test also turns away
// the placeholder row. For example, column 2 on a finding with one mend gives which 1, past the
// end, so nullptr.
const Mend* FindingListModel::mendAt(const QModelIndex& index) const
{
    if (!index.isValid() || index.column() < MendColumn || index.column() >= TextColumn
        || static_cast<std::size_t>(index.row()) >= m_findings.size())
        return nullptr;
    const std::vector<Mend>& mends = m_findings[static_cast<std::size_t>(index.row())].mends;
    const auto which = static_cast<std::size_t>(index.column() - MendColumn);
    return which < mends.size() ? &mends[which] : nullptr;
}

// Both at() calls throw on a row or mend out of range, so callers pass only cells that hold a
// mend.
QString FindingListModel::buttonText(int row, int mend) const
{
    const Mend& chosen = m_findings.at(static_cast<std::size_t>(row)).mends.at(static_cast<std::size_t>(mend));
    return chosen.label.empty() ? QStringLiteral("Mend") : fromUtf8(chosen.label);
}

// The std::set keeps each word once, sorted. With first, "Mend" is always in it, even with no
// findings, so the first mend column is never narrower than a plain Mend button.
QStringList FindingListModel::buttonTexts(bool first) const
{
    std::set<QString> texts;
    if (first)
        texts.insert(QStringLiteral("Mend"));
    for (std::size_t row = 0; row < m_findings.size(); ++row)
        for (std::size_t i = 0; i < m_findings[row].mends.size(); ++i)
            if ((i == 0) == first)
                texts.insert(buttonText(static_cast<int>(row), static_cast<int>(i)));
    return {texts.begin(), texts.end()};
}

QVariant FindingListModel::data(const QModelIndex& index, int role) const
{
    // The row test covers the placeholder row, which has no finding behind it.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (m_findings.empty())
        return index.column() == TextColumn && role == Qt::DisplayRole ? QVariant(QStringLiteral("No problems found"))
                                                                        : QVariant();
    const Finding& finding = m_findings[static_cast<std::size_t>(index.row())];
    // Mend cells are answered before the column switch, so a button's cell never shows sentence or
    // severity.
    if (const Mend* mend = mendAt(index)) {
        switch (role) {
        case Qt::DisplayRole: return buttonText(index.row(), index.column() - MendColumn);
        case Qt::ToolTipRole:
        case Qt::StatusTipRole:
        case Qt::AccessibleTextRole: return fromUtf8(mend->text);
        case IsMendRole: return true;
        default: return {};
        }
    }
    switch (index.column()) {
    case SeverityColumn:
        if (role == Qt::DisplayRole)
            return QString::fromLatin1(severityName(finding.severity));
        if (role == Qt::FontRole && finding.severity == Severity::Problem) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    case TextColumn:
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
            return fromUtf8(finding.text);
        return {};
    default: return {};
    }
}

// Selectable as well as enabled, so the view's current index can rest on a button.
Qt::ItemFlags FindingListModel::flags(const QModelIndex& index) const
{
    if (mendAt(index) != nullptr)
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    return Qt::ItemNeverHasChildren;
}

std::pair<int, int> FindingListModel::setFindings(std::vector<Finding> findings)
{
    // Computed from the new list before any signal, so mostMends already fits the rows that the
    // views are told about.
    int most = 0;
    for (const Finding& finding : findings)
        most = std::max(most, static_cast<int>(finding.mends.size()));
    m_mostMends = most;

    // Between the placeholder row and findings nothing is alike.
    if (m_findings.empty() || findings.empty()) {
        const bool same = m_findings.empty() && findings.empty();
        if (!same) {
            beginResetModel();
            m_findings = std::move(findings);
            endResetModel();
        }
        // Both empty gives {0, 0}. Otherwise rowCount is already the new one: three findings going
        // to none gives {0, 1}, the placeholder row.
        return {0, same ? 0 : rowCount()};
    }

    // What the two have alike at the start and at the end stays; an edit
    // changes one thing, so this is about all of the list.
    const std::size_t oldCount = m_findings.size();
    const std::size_t newCount = findings.size();
    const std::size_t shorter = std::min(oldCount, newCount);
    std::size_t head = 0;
    while (head < shorter && sameRow(m_findings[head], findings[head]))
        ++head;
    std::size_t tail = 0;
    // The tail is bounded by shorter - head, so it never reaches into the matched head. Old
    // A,B,C,D against new A,X,D: head 1, tail 1 (D), oldMiddle 2, newMiddle 1, changed 1.
    while (tail < shorter - head && sameRow(m_findings[oldCount - 1 - tail], findings[newCount - 1 - tail]))
        ++tail;
    const int first = static_cast<int>(head);
    const int oldMiddle = static_cast<int>(oldCount - head - tail);
    const int newMiddle = static_cast<int>(newCount - head - tail);
    const int changed = std::min(oldMiddle, newMiddle);

    // The rows past the common part go or come; those before them change
    // in place. Every row takes the new finding, so every mend is the new
    // check's.
    if (oldMiddle > newMiddle) {
        // The removed rows are the end of the old middle. In that example row 2 goes, and row 1 is
        // reported changed below.
        beginRemoveRows({}, first + newMiddle, first + oldMiddle - 1);
        m_findings = std::move(findings);
        endRemoveRows();
    } else if (newMiddle > oldMiddle) {
        beginInsertRows({}, first + oldMiddle, first + newMiddle - 1);
        m_findings = std::move(findings);
        endInsertRows();
    } else {
        // Same count in the middle: nothing comes or goes, and only dataChanged tells the view.
        m_findings = std::move(findings);
    }
    if (changed > 0)
        emit dataChanged(index(first, 0), index(first + changed - 1, ColumnCount - 1));
    return {first, newMiddle};
}

QStringList FindingListModel::lines() const
{
    // The same placeholder text that data shows for the empty list.
    if (m_findings.empty())
        return {QStringLiteral("No problems found")};
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(m_findings.size()));
    for (const Finding& finding : m_findings) {
        QString line = QString::fromLatin1(severityName(finding.severity)) + QStringLiteral(": ")
                       + fromUtf8(finding.text);
        for (const Mend& mend : finding.mends)
            line += QStringLiteral(" [") + fromUtf8(mend.text) + u']';
        lines << line;
    }
    return lines;
}

} // namespace quillet::ui
