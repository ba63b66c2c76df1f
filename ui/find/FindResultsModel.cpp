#include "FindResultsModel.h"

#include <QFileInfo>
#include <QStringList>

#include "CharacterText.h"

namespace quillet::ui {

namespace {

// Made once: sorting 50,000 rows by type asks for each row's name many times.
const QString& typeName(unsigned baseType)
{
    static const std::vector<QString> names = [] {
        std::vector<QString> all;
        for (unsigned type = 0; type < BaseTypeCount; ++type)
            all.push_back(QString::fromStdString(text::itemTypeName(type)));
        return all;
    }();
    return names[baseType % BaseTypeCount];
}

} // namespace

void FindResultsModel::setSources(std::vector<FindSource> sources)
{
    beginResetModel();
    m_sources = std::move(sources);
    m_rows.clear();
    endResetModel();
}

void FindResultsModel::setRows(std::vector<FindRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int FindResultsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int FindResultsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

const SearchedItem& FindResultsModel::itemOf(int row) const
{
    const FindRow& found = m_rows[static_cast<std::size_t>(row)];
    return m_sources[found.source].file->items[found.item];
}

QVariant FindResultsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || (role != Qt::DisplayRole && role != SortRole))
        return {};
    const FindSource& source = sourceOf(index.row());
    const SearchedItem& found = itemOf(index.row());
    const VarkanItem& item = found.item;
    switch (index.column()) {
    case CharacterColumn:
        return source.character;
    case FileColumn:
        return source.fileName;
    case PlaceColumn:
        return QString::fromStdString(found.place.text);
    case TypeColumn:
        return typeName(item.GetBaseType());
    case DurabilityColumn:
        if (role == SortRole)
            return int(item.GetCurrentDurability());
        return QStringLiteral("%1/%2").arg(item.GetCurrentDurability()).arg(item.GetMaxDurability());
    case QuantityColumn:
        if (role == SortRole)
            return static_cast<qulonglong>(item.GetQuantity());
        return QString::number(item.GetQuantity());
    case FlagsColumn: {
        QStringList flags;
        for (const std::string_view name : itemFlagNames(item))
            flags << QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
        return flags.join(QStringLiteral(", "));
    }
    default:
        return {};
    }
}

QVariant FindResultsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case CharacterColumn: return QStringLiteral("Character");
    case FileColumn: return QStringLiteral("File");
    case PlaceColumn: return QStringLiteral("Place");
    case TypeColumn: return QStringLiteral("Type");
    case DurabilityColumn: return QStringLiteral("Durability");
    case QuantityColumn: return QStringLiteral("Quantity");
    case FlagsColumn: return QStringLiteral("Flags");
    default: return {};
    }
}

} // namespace quillet::ui
