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

// The sort key of the number and ranked columns, or nothing for the texts.
std::uint64_t (*numberKey(int column))(const VarkanItem&)
{
    switch (column) {
    case FindResultsModel::TypeColumn:
        return [](const VarkanItem& item) -> std::uint64_t { return static_cast<std::uint64_t>(typeRank(item.GetBaseType())); };
    case FindResultsModel::DurabilityColumn:
        return [](const VarkanItem& item) -> std::uint64_t {
            return std::uint64_t{item.GetCurrentDurability()} << 8 | item.GetMaxDurability();
        };
    case FindResultsModel::QuantityColumn:
        return [](const VarkanItem& item) -> std::uint64_t { return item.GetQuantity(); };
    case FindResultsModel::FlagsColumn:
        return [](const VarkanItem& item) -> std::uint64_t { return static_cast<std::uint64_t>(flagsRank(flagBits(item))); };
    default:
        return nullptr;
    }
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
    sortInPlace();
    endResetModel();
}

void FindResultsModel::sortRows(int column, Qt::SortOrder order)
{
    beginResetModel();
    m_sortColumn = column;
    m_sortOrder = order;
    sortInPlace();
    endResetModel();
}

void FindResultsModel::sortInPlace()
{
    if (m_sortColumn < 0 || m_sortColumn >= ColumnCount)
        return;
    if (const auto key = numberKey(m_sortColumn)) {
        // A number for each row, made once: the sort then touches no item.
        std::vector<std::pair<std::uint64_t, FindRow>> keyed;
        keyed.reserve(m_rows.size());
        for (const FindRow& row : m_rows)
            keyed.emplace_back(key(m_sources[row.source].file->items[row.item].item), row);
        const bool ascending = m_sortOrder == Qt::AscendingOrder;
        std::stable_sort(keyed.begin(), keyed.end(), [ascending](const auto& a, const auto& b) {
            return ascending ? a.first < b.first : b.first < a.first;
        });
        for (std::size_t i = 0; i < keyed.size(); ++i)
            m_rows[i] = keyed[i].second;
        return;
    }
    // Equal rows keep the order found, either way round.
    if (m_sortOrder == Qt::AscendingOrder)
        std::stable_sort(m_rows.begin(), m_rows.end(),
                         [this](const FindRow& a, const FindRow& b) { return lessThan(a, b); });
    else
        std::stable_sort(m_rows.begin(), m_rows.end(),
                         [this](const FindRow& a, const FindRow& b) { return lessThan(b, a); });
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
    // The tooltip is the whole text, for a column too narrow to show it.
    if (!index.isValid() || index.row() >= rowCount() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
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

bool FindResultsModel::lessThan(const FindRow& left, const FindRow& right) const
{
    const FindSource& a = m_sources[left.source];
    const FindSource& b = m_sources[right.source];
    const SearchedItem& x = a.file->items[left.item];
    const SearchedItem& y = b.file->items[right.item];
    switch (m_sortColumn) {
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

void FindResultsSorter::sort(int column, Qt::SortOrder order)
{
    if (auto* results = qobject_cast<FindResultsModel*>(sourceModel()))
        results->sortRows(column, order);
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
