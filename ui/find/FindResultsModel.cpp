#include "FindResultsModel.h"

#include <algorithm>
#include <utility>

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

// Each type's place among the names sorted ignoring case.
int typeRank(unsigned baseType)
{
    static const std::vector<int> ranks = [] {
        std::vector<unsigned> order(BaseTypeCount);
        for (unsigned type = 0; type < BaseTypeCount; ++type)
            order[type] = type;
        std::stable_sort(order.begin(), order.end(), [](unsigned a, unsigned b) {
            return QString::compare(typeName(a), typeName(b), Qt::CaseInsensitive) < 0;
        });
        std::vector<int> rank(BaseTypeCount);
        for (std::size_t i = 0; i < order.size(); ++i)
            rank[order[i]] = static_cast<int>(i);
        return rank;
    }();
    return ranks[baseType % BaseTypeCount];
}

unsigned flagBits(const VarkanItem& item)
{
    unsigned bits = 0;
    for (std::size_t i = 0; i < ItemFlagCount; ++i)
        if (hasFlag(item, static_cast<ItemFlag>(i)))
            bits |= 1U << i;
    return bits;
}

QString flagsText(unsigned bits)
{
    QStringList flags;
    for (std::size_t i = 0; i < ItemFlagCount; ++i)
        if ((bits & (1U << i)) != 0) {
            const std::string_view name = itemFlagName(static_cast<ItemFlag>(i));
            flags << QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
        }
    return flags.join(QStringLiteral(", "));
}

// Each set of flags' place among their texts sorted.
int flagsRank(unsigned bits)
{
    constexpr unsigned Sets = 1U << ItemFlagCount;
    static const std::vector<int> ranks = [] {
        std::vector<unsigned> order(Sets);
        for (unsigned set = 0; set < Sets; ++set)
            order[set] = set;
        std::stable_sort(order.begin(), order.end(),
                         [](unsigned a, unsigned b) { return flagsText(a) < flagsText(b); });
        std::vector<int> rank(Sets);
        for (std::size_t i = 0; i < order.size(); ++i)
            rank[order[i]] = static_cast<int>(i);
        return rank;
    }();
    return ranks[bits % Sets];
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
    if (!index.isValid() || index.row() >= rowCount() || role != Qt::DisplayRole)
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
        return QStringLiteral("%1/%2").arg(item.GetCurrentDurability()).arg(item.GetMaxDurability());
    case QuantityColumn:
        return QString::number(item.GetQuantity());
    case FlagsColumn:
        return flagsText(flagBits(item));
    default:
        return {};
    }
}

bool FindResultsModel::lessThan(int column, int left, int right) const
{
    const FindSource& a = sourceOf(left);
    const FindSource& b = sourceOf(right);
    const SearchedItem& x = itemOf(left);
    const SearchedItem& y = itemOf(right);
    switch (column) {
    case CharacterColumn: return QString::compare(a.character, b.character, Qt::CaseInsensitive) < 0;
    case FileColumn: return QString::compare(a.fileName, b.fileName, Qt::CaseInsensitive) < 0;
    case PlaceColumn: return x.place.text < y.place.text; // lower case throughout
    case TypeColumn: return typeRank(x.item.GetBaseType()) < typeRank(y.item.GetBaseType());
    case DurabilityColumn:
        return std::pair(x.item.GetCurrentDurability(), x.item.GetMaxDurability())
               < std::pair(y.item.GetCurrentDurability(), y.item.GetMaxDurability());
    case QuantityColumn: return x.item.GetQuantity() < y.item.GetQuantity();
    case FlagsColumn: return flagsRank(flagBits(x.item)) < flagsRank(flagBits(y.item));
    default: return false;
    }
}

bool FindResultsSorter::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const auto* results = static_cast<const FindResultsModel*>(sourceModel());
    return results->lessThan(left.column(), left.row(), right.row());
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
