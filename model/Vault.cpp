/*
 * Keeps a vault's pages of item cells in memory and places items on them by the footprint the size
 * tables give each item's base type. Every placement check goes through three rectangle helpers:
 * inside tests page bounds, overlap tests two footprints and covers tests one cell, and fitsAmong
 * joins the first two. put, move, firstFreePlace and problemOf all rely on them. Ids come from one
 * counter, m_lastId, which only rises, so each new id is above every id the vault has held.
 * Records go to and from the file as hex text through recordHex and recordFromHex.
 */
#include "Vault.h"

#include <algorithm>
#include <utility>

namespace quillet {

namespace {

constexpr std::string_view HexDigits = "0123456789abcdef";

std::string firstPageName()
{
    return "Page 1";
}

// Sums are taken in 64 bits so that a large column plus a width cannot wrap. On a 10-column page
// an item 2 wide fits at column 8 (8 + 2 = 10) but not at 9, and a zero width or height never
// fits.
bool inside(const VaultPage& page, int column, int row, CellSize size)
{
    return column >= 0 && row >= 0 && size.columns > 0 && size.rows > 0
           && static_cast<std::int64_t>(column) + size.columns <= page.columns
           && static_cast<std::int64_t>(row) + size.rows <= page.rows;
}

// Footprints are half-open: an item at column 3 that is 2 wide covers columns 3 and 4, not 5.
bool covers(const VaultItem& item, CellSize size, int column, int row)
{
    return column >= item.column && row >= item.row && column < item.column + static_cast<int>(size.columns)
           && row < item.row + static_cast<int>(size.rows);
}

// Two footprints share a cell when each starts before the other ends on both axes. Footprints that
// only touch, such as a 2-wide item at column 0 and one at column 2, do not overlap.
bool overlap(int column, int row, CellSize size, const VaultItem& other, CellSize otherSize)
{
    return column < other.column + static_cast<int>(otherSize.columns)
           && other.column < column + static_cast<int>(size.columns)
           && row < other.row + static_cast<int>(otherSize.rows) && other.row < row + static_cast<int>(size.rows);
}

CellSize sizeIn(const ItemSizeTables& sizes, const ItemRecord& record)
{
    const unsigned type = VarkanItem(record).GetBaseType();
    const CellSize size{sizes.ItemTypeRows[type], sizes.ItemTypeColumns[type]};
    // A base type whose tables give zero rows or columns falls back to the default one-cell size,
    // not a footprint no page could hold.
    return size.rows == 0 || size.columns == 0 ? CellSize{} : size;
}

bool fitsAmong(const VaultPage& page, const ItemSizeTables& sizes, int column, int row, CellSize size,
               std::optional<std::size_t> except)
{
    // Bounds are checked before any item is scanned. `except` lets a moving item ignore its own
    // old footprint; as nullopt it compares unequal to every index, so no item is skipped.
    if (!inside(page, column, row, size))
        return false;
    for (std::size_t i = 0; i < page.items.size(); ++i)
        if (i != except && overlap(column, row, size, page.items[i], sizeIn(sizes, page.items[i].record)))
            return false;
    return true;
}

} // namespace

Vault::Vault(const ItemSizeTables& sizes) : m_sizes(&sizes)
{
    // A new vault starts with one page, so removePage's last-page rule holds from the start.
    addPage(firstPageName());
}

CellSize Vault::sizeOf(const ItemRecord& record) const
{
    return sizeIn(*m_sizes, record);
}

std::optional<std::size_t> Vault::itemAt(std::size_t page, int column, int row) const
{
    if (page >= m_pages.size())
        return std::nullopt;
    const auto& items = m_pages[page].items;
    // The first item in list order that covers the cell is returned; put, move and replacePages
    // keep items apart, so at most one can cover it.
    for (std::size_t i = 0; i < items.size(); ++i)
        if (covers(items[i], sizeOf(items[i].record), column, row))
            return i;
    return std::nullopt;
}

bool Vault::fits(const VaultPlace& place, CellSize size, std::optional<std::size_t> except) const
{
    return place.page < m_pages.size()
           && fitsAmong(m_pages[place.page], *m_sizes, place.column, place.row, size, except);
}

std::optional<VaultPlace> Vault::firstFreePlace(std::size_t page, CellSize size) const
{
    if (page >= m_pages.size())
        return std::nullopt;
    const VaultPage& cells = m_pages[page];
    // The scan is row-major, so the result is the topmost, then leftmost, free top-left cell. A
    // size taller or wider than the page ends the loops at once.
    for (int row = 0; row + static_cast<std::int64_t>(size.rows) <= cells.rows; ++row)
        for (int column = 0; column + static_cast<std::int64_t>(size.columns) <= cells.columns; ++column)
            if (fits({page, column, row}, size))
                return VaultPlace{page, column, row};
    return std::nullopt;
}

std::optional<VaultPlace> Vault::firstFreePlace(CellSize size) const
{
    // Pages are tried in order, so the item goes on the earliest page with room.
    for (std::size_t page = 0; page < m_pages.size(); ++page)
        if (auto place = firstFreePlace(page, size))
            return place;
    return std::nullopt;
}

std::size_t Vault::addPage(std::string name, GridSize size)
{
    m_pages.push_back(VaultPage{std::move(name), size.columns, size.rows, {}});
    return m_pages.size() - 1;
}

PageRefusal Vault::renamePage(std::size_t page, std::string name)
{
    // Refusals are tested in this order, so a missing page is reported before an empty name.
    if (page >= m_pages.size())
        return PageRefusal::NoSuchPage;
    if (name.empty())
        return PageRefusal::EmptyName;
    m_pages[page].name = std::move(name);
    return PageRefusal::None;
}

PageRefusal Vault::removePage(std::size_t page)
{
    if (page >= m_pages.size())
        return PageRefusal::NoSuchPage;
    // A page holding items reports HasItems even when it is also the last page.
    if (!m_pages[page].items.empty())
        return PageRefusal::HasItems;
    if (m_pages.size() == 1)
        return PageRefusal::LastPage;
    m_pages.erase(m_pages.begin() + static_cast<std::ptrdiff_t>(page));
    return PageRefusal::None;
}

std::optional<std::size_t> Vault::put(const VaultPlace& place, const ItemRecord& record)
{
    if (!fits(place, sizeOf(record)))
        return std::nullopt;
    auto& items = m_pages[place.page].items;
    // The pre-increment makes the first id 1 and leaves 0 to mean an item not yet named; a new
    // item carries no mark.
    items.push_back(VaultItem{record, place.column, place.row, ++m_lastId, std::nullopt});
    // Items are appended, so this is the last index. It shifts down when an earlier item on the
    // page is taken.
    return items.size() - 1;
}

std::optional<std::pair<std::size_t, std::size_t>> Vault::find(std::uint64_t id) const
{
    for (std::size_t page = 0; page < m_pages.size(); ++page)
        for (std::size_t index = 0; index < m_pages[page].items.size(); ++index)
            if (m_pages[page].items[index].id == id)
                return std::pair{page, index};
    return std::nullopt;
}

// The counter is first raised over every id already carried, so a fresh id cannot repeat one in
// the pages. With ids 0, 7 and 3, the counter reaches 7 and the unnamed item gets 8.
void Vault::name(std::vector<VaultPage>& pages)
{
    // Ids carried over from an earlier reading stay unique.
    for (const VaultPage& page : pages)
        for (const VaultItem& item : page.items)
            m_lastId = std::max(m_lastId, item.id);
    for (VaultPage& page : pages)
        for (VaultItem& item : page.items)
            if (item.id == 0)
                item.id = ++m_lastId;
}

const VaultItem* Vault::item(std::uint64_t id) const
{
    const auto at = find(id);
    // The pointer stays valid only until the pages or that page's item list change.
    return at ? &m_pages[at->first].items[at->second] : nullptr;
}

bool Vault::setMark(std::uint64_t id, std::optional<VaultMark> mark)
{
    const auto at = find(id);
    if (!at)
        return false;
    m_pages[at->first].items[at->second].mark = std::move(mark);
    return true;
}

std::optional<VaultItem> Vault::take(std::size_t page, std::size_t index)
{
    if (page >= m_pages.size() || index >= m_pages[page].items.size())
        return std::nullopt;
    auto& items = m_pages[page].items;
    // The item is copied before the erase, because the erase shifts every later item on the page
    // down one index.
    VaultItem taken = items[index];
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(index));
    return taken;
}

bool Vault::move(std::size_t page, std::size_t index, const VaultPlace& to)
{
    if (page >= m_pages.size() || index >= m_pages[page].items.size())
        return false;
    const CellSize size = sizeOf(m_pages[page].items[index].record);
    // On its own page the item's current footprint is excluded, so it may move onto cells it
    // already covers, for example one column to the right. On another page every item counts.
    if (!fits(to, size, to.page == page ? std::optional(index) : std::nullopt))
        return false;
    if (to.page == page) { // keeps its place in the list
        m_pages[page].items[index].column = to.column;
        m_pages[page].items[index].row = to.row;
        return true;
    }
    // take cannot fail here because both indices were checked above. The item keeps its id and
    // mark and joins the end of the target page's list.
    VaultItem item = *take(page, index);
    item.column = to.column;
    item.row = to.row;
    m_pages[to.page].items.push_back(item);
    return true;
}

std::optional<std::string> Vault::problemOf(const std::vector<VaultPage>& pages, const ItemSizeTables& sizes)
{
    for (std::size_t p = 0; p < pages.size(); ++p) {
        const VaultPage& page = pages[p];
        // Pages and items are numbered from 1 in messages.
        const std::string which = "page " + std::to_string(p + 1);
        if (page.name.empty())
            return which + " has no name";
        if (page.columns < 1 || page.rows < 1 || page.columns > VaultPageMaxSide || page.rows > VaultPageMaxSide)
            return which + " is " + std::to_string(page.columns) + " x " + std::to_string(page.rows)
                   + " cells; a page has 1 to " + std::to_string(VaultPageMaxSide) + " a side";
        for (std::size_t i = 0; i < page.items.size(); ++i) {
            const VaultItem& item = page.items[i];
            const std::string what = "item " + std::to_string(i + 1) + " on " + which;
            const CellSize size = sizeIn(sizes, item.record);
            if (!inside(page, item.column, item.row, size))
                return what + " lies outside the page";
            // Each item is compared only with the items before it, so each pair is checked once
            // and the later item is named. If item 3 covers item 1, the message reads "item 3 on
            // page 1 covers item 1".
            for (std::size_t j = 0; j < i; ++j)
                if (overlap(item.column, item.row, size, page.items[j], sizeIn(sizes, page.items[j].record)))
                    return what + " covers item " + std::to_string(j + 1);
        }
    }
    return std::nullopt;
}

bool Vault::replacePages(std::vector<VaultPage> pages)
{
    // The pages are checked before anything changes, so a refused set leaves the vault as it was.
    if (problemOf(pages, *m_sizes))
        return false;
    name(pages);
    m_pages = std::move(pages);
    // An empty list passes problemOf, so a first page is added to keep the vault from having no
    // pages.
    if (m_pages.empty())
        addPage(firstPageName());
    return true;
}

std::string recordHex(const ItemRecord& record)
{
    std::string text;
    text.reserve(record.size() * 2);
    for (const std::uint8_t byte : record) {
        // The high nibble is written first: byte 0x3c becomes "3c".
        text.push_back(HexDigits[byte >> 4]);
        text.push_back(HexDigits[byte & 0xf]);
    }
    return text;
}

std::optional<ItemRecord> recordFromHex(std::string_view text)
{
    // The length is checked first, so a short or long text fails before any digit is read.
    if (text.size() != ItemRecordSize * 2)
        return std::nullopt;
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    ItemRecord record{};
    for (std::size_t i = 0; i < record.size(); ++i) {
        const int high = digit(text[2 * i]);
        const int low = digit(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        // Two digits are joined high first, the inverse of recordHex; any character that is not
        // hex rejects the whole text.
        record[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    return record;
}

} // namespace quillet
