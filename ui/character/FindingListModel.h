#pragma once

#include <cstddef>
#include <vector>

#include <QAbstractTableModel>
#include <QStringList>

#include "CharacterCheck.h"

namespace quillet::ui {

// The findings of a check as the rows of a table: the severity, a cell per
// mend (a button in the view), the sentence. With nothing to tell, one row
// says "No problems found". A new check replaces the rows that differ and
// only those, so the view keeps its place and redraws what changed.
class FindingListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    // The buttons come before the sentence, so none scrolls out of sight
    // with a long one. A finding has at most MendColumns mends.
    static constexpr int MendColumns = 2;
    enum Column { SeverityColumn, MendColumn, TextColumn = MendColumn + MendColumns, ColumnCount };
    // True on a cell that holds a mend.
    static constexpr int IsMendRole = Qt::UserRole;

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Only a mend's cell is enabled: the keys go from mend to mend.
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The rows that differ change, go or come; the rest stay as they are
    // (their mends are the new check's, meant for the character as it is).
    // Returns the first row and the number of rows that are new or changed.
    std::pair<int, int> setFindings(std::vector<Finding> findings);
    const std::vector<Finding>& findings() const { return m_findings; }

    // The mend in that cell, or nullptr.
    const Mend* mendAt(const QModelIndex& index) const;
    // The most mends any finding has now.
    int mostMends() const { return m_mostMends; }
    // What a mend's button says: "Mend", or where a finding offers several
    // ways, each way's own word ("Move to a free place", "Remove").
    QString buttonText(int row, int mend) const;
    // The words on every finding's first button, or on every later one, each once.
    QStringList buttonTexts(bool first) const;

    // "Problem: <sentence> [<mend>] [<mend>]", one per row.
    QStringList lines() const;

private:
    std::vector<Finding> m_findings;
    int m_mostMends = 0;
};

} // namespace quillet::ui
