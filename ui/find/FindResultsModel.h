#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <QAbstractTableModel>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <QString>

#include "ItemSearch.h"
#include "Vault.h"

namespace quillet::ui {

class CharacterSession;

// Where found items come from: an open character (its unsaved edits
// included), the vault, or a save file of a searched folder that is not
// open. Each holds its items as one searched file.
struct FindSource {
    enum class Kind { Character, Vault, Folder };
    Kind kind = Kind::Folder;
    std::shared_ptr<const SearchedFile> file;
    QString character;                   // the name as shown
    QString fileName;                    // as shown; the path for folders
    QString canonicalPath;               // Folder: the file with links resolved
    QPointer<CharacterSession> session;  // Character
    std::vector<VaultPlace> vaultPlaces; // Vault: each item's page and cell
};

// One found item: its source, and its index in the source's items.
struct FindRow {
    std::size_t source = 0;
    std::size_t item = 0;
};

// The items found, one row each, in the order the sources give them.
class FindResultsModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { CharacterColumn, FileColumn, PlaceColumn, TypeColumn, DurabilityColumn, QuantityColumn, FlagsColumn,
                  ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    void setSources(std::vector<FindSource> sources);
    void setRows(std::vector<FindRow> rows);
    const std::vector<FindSource>& sources() const { return m_sources; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    const FindSource& sourceOf(int row) const { return m_sources[m_rows[static_cast<std::size_t>(row)].source]; }
    const SearchedItem& itemOf(int row) const;
    // Keeps the rows sorted by the column (-1: in the order found), now and
    // after each setRows: numbers as numbers, texts as shown ignoring case,
    // from keys made once, so 40,000 rows sort within a frame.
    void sortRows(int column, Qt::SortOrder order);

private:
    // One number a row, in the order of the sort column.
    std::vector<std::uint64_t> sortKeys() const;
    void sortInPlace();

    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    std::vector<FindSource> m_sources;
    std::vector<FindRow> m_rows;
};

// The view's sorting, handed to the results model, which sorts its rows by
// keys rather than through a text for every comparison; the proxy itself
// keeps the model's order.
class FindResultsSorter : public QSortFilterProxyModel {
    Q_OBJECT

public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
};

} // namespace quillet::ui
