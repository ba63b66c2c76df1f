/*
 * Supplies the Find Items results table's cells and its sorting. Each row holds only a source
 * index and an item index into that source's searched file. Sorting builds one 64-bit key per row
 * from the sort column, then stable-sorts row positions by those keys. Type and flag columns are
 * ranked by their display text through tables built once. The proxy sorter hands every sort
 * request to the model. setSources empties the rows, so rows for new sources are set after them.
 */
#include "FindResultsModel.h"

#include <algorithm>
#include <numeric>
#include <string_view>
#include <unordered_map>
#include <utility>

#include <QFileInfo>
#include <QStringList>

#include "CharacterText.h"

namespace quillet::ui {

namespace {

// Made once: sorting 50,000 rows by type asks for each row's name many times.
const QString& typeName(unsigned baseType)
{
    // Filled on the first call, one name per base type, indexed by the type number.
    static const std::vector<QString> names = [] {
        std::vector<QString> all;
        for (unsigned type = 0; type < BaseTypeCount; ++type)
            all.push_back(QString::fromStdString(text::itemTypeName(type)));
        return all;
    }();
    // The modulo wraps an out-of-range type instead of reading past the table: BaseTypeCount + 2
    // shows type 2's name.
    return names[baseType % BaseTypeCount];
}

// Each type's place among the names sorted ignoring case.
int typeRank(unsigned baseType)
{
    static const std::vector<int> ranks = [] {
        // Sorting type numbers by name and then inverting the order gives each type its rank.
        // Names "Sword", "axe", "Bow" for types 0, 1, 2 sort as 1, 2, 0, so the ranks are {2, 0,
        // 1}.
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
    // Bit i is set for flag i, so flags 0 and 2 give 0b101, which is 5.
    unsigned bits = 0;
    for (std::size_t i = 0; i < ItemFlagCount; ++i)
        if (hasFlag(item, static_cast<ItemFlag>(i)))
            bits |= 1U << i;
    return bits;
}

QString flagsText(unsigned bits)
{
    // Names come in flag order, whatever order the bits were set in.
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
    // One rank for every possible flag set, so the table doubles with each added flag. Texts are
    // compared case-sensitively, and the empty set's empty text sorts first.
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
    // The lambdas capture nothing and so convert to plain function pointers. nullptr tells
    // sortKeys to rank texts instead.
    switch (column) {
    case FindResultsModel::TypeColumn:
        return [](const VarkanItem& item) -> std::uint64_t { return static_cast<std::uint64_t>(typeRank(item.GetBaseType())); };
    case FindResultsModel::DurabilityColumn:
        return [](const VarkanItem& item) -> std::uint64_t {
            // Current durability sits above the low 8 bits holding the maximum, so rows sort by
            // current, then by max: 30/40 gives 30*256+40 = 7720.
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
    // Old rows index into the old sources, so they are dropped in the same reset.
    beginResetModel();
    m_sources = std::move(sources);
    m_rows.clear();
    endResetModel();
}

void FindResultsModel::setRows(std::vector<FindRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    // Sorting happens inside the reset, so views never see the unsorted rows.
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

std::vector<std::uint64_t> FindResultsModel::sortKeys() const
{
    std::vector<std::uint64_t> keys;
    keys.reserve(m_rows.size());
    if (const auto key = numberKey(m_sortColumn)) {
        for (const FindRow& row : m_rows)
            keys.push_back(key(m_sources[row.source].file->items[row.item].item));
        return keys;
    }
    if (m_sortColumn == PlaceColumn) {
        // Few distinct places among many rows: each text is ranked once.
        std::unordered_map<std::string_view, std::uint64_t> ranks;
        // The map's string_views point into the sources' item texts, which stay alive while
        // m_sources holds the files. Places "belt", "stash", "belt" get keys 0, 1, 0.
        for (const FindRow& row : m_rows)
            ranks.emplace(m_sources[row.source].file->items[row.item].place.text, 0);
        std::vector<std::string_view> texts;
        texts.reserve(ranks.size());
        for (const auto& entry : ranks)
            texts.push_back(entry.first);
        std::sort(texts.begin(), texts.end()); // lower case throughout
        for (std::size_t i = 0; i < texts.size(); ++i)
            ranks[texts[i]] = i;
        for (const FindRow& row : m_rows)
            keys.push_back(ranks[m_sources[row.source].file->items[row.item].place.text]);
        return keys;
    }
    // Character and file: a rank for each source, equal texts sharing one.
    const auto textOf = [this](std::size_t source) -> const QString& {
        return m_sortColumn == CharacterColumn ? m_sources[source].character : m_sources[source].fileName;
    };
    // Sources are ranked rather than rows, so each text is compared only among the sources.
    std::vector<std::size_t> order(m_sources.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return QString::compare(textOf(a), textOf(b), Qt::CaseInsensitive) < 0;
    });
    std::vector<std::uint64_t> rank(m_sources.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        rank[order[i]] = i > 0 && QString::compare(textOf(order[i - 1]), textOf(order[i]), Qt::CaseInsensitive) == 0
                             ? rank[order[i - 1]]
                             : i;
    for (const FindRow& row : m_rows)
        keys.push_back(rank[row.source]);
    return keys;
}

void FindResultsModel::sortInPlace()
{
    // A column of -1 leaves the rows as they are, in the order setRows gave them.
    if (m_sortColumn < 0 || m_sortColumn >= ColumnCount)
        return;
    // A number for each row, made once: the sort then touches no item or
    // text. Equal rows keep the order found, either way round.
    const std::vector<std::uint64_t> keys = sortKeys();
    std::vector<std::size_t> order(m_rows.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    const bool ascending = m_sortOrder == Qt::AscendingOrder;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        // Descending swaps the operands rather than negating the test, so equal keys stay a strict
        // weak ordering and keep their found order.
        return ascending ? keys[a] < keys[b] : keys[b] < keys[a];
    });
    std::vector<FindRow> sorted;
    sorted.reserve(m_rows.size());
    for (const std::size_t i : order)
        sorted.push_back(m_rows[i]);
    m_rows = std::move(sorted);
}

int FindResultsModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: any valid parent has no children.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int FindResultsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

const SearchedItem& FindResultsModel::itemOf(int row) const
{
    // The row is not bounds-checked; callers pass a row below rowCount().
    const FindRow& found = m_rows[static_cast<std::size_t>(row)];
    return m_sources[found.source].file->items[found.item];
}

QVariant FindResultsModel::data(const QModelIndex& index, int role) const
{
    // The tooltip is the whole text, for a column too narrow to show it.
    if (!index.isValid() || index.row() >= rowCount() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    // Display and tooltip share the same text.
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
        // Shown as current/maximum, for example "30/40".
        return QStringLiteral("%1/%2").arg(item.GetCurrentDurability()).arg(item.GetMaxDurability());
    case QuantityColumn:
        return QString::number(item.GetQuantity());
    case FlagsColumn:
        return flagsText(flagBits(item));
    default:
        return {};
    }
}

void FindResultsSorter::sort(int column, Qt::SortOrder order)
{
    // Only a FindResultsModel source is sorted. The base proxy sort is never called, so the proxy
    // keeps the model's order.
    if (auto* results = qobject_cast<FindResultsModel*>(sourceModel()))
        results->sortRows(column, order);
}

QVariant FindResultsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and other roles fall back to the base class.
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
