#pragma once

// The player's vault: items kept outside every character, on named pages of
// cells, placed by their footprint as the game's grids place them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "BaseTypes.h"
#include "VarkanItem.h"
#include "VaultMarks.h"

namespace quillet {

inline constexpr GridSize VaultPageSize{10, 10};
// Pages from a hand-edited file larger than this are refused.
inline constexpr int VaultPageMaxSide = 100;

struct VaultItem {
    ItemRecord record{};
    int column = 0;
    int row = 0;
    // Names the item while the program runs, whatever moves around it; given
    // by put, stored nowhere, and no part of the item's equality.
    std::uint64_t id = 0;
    // Held or given by a character not yet saved; kept in the file, and,
    // like the id, no part of the item's equality.
    std::optional<VaultMark> mark = std::nullopt;
    bool operator==(const VaultItem& other) const
    {
        return record == other.record && column == other.column && row == other.row;
    }
};

struct VaultPage {
    std::string name;
    int columns = VaultPageSize.columns;
    int rows = VaultPageSize.rows;
    std::vector<VaultItem> items;
    bool operator==(const VaultPage&) const = default;
};

// A cell of a page; for an item, its top-left cell.
struct VaultPlace {
    std::size_t page = 0;
    int column = 0;
    int row = 0;
    bool operator==(const VaultPlace&) const = default;
};

struct CellSize {
    std::uint32_t rows = 1;
    std::uint32_t columns = 1;
};

enum class PageRefusal { None, NoSuchPage, HasItems, LastPage, EmptyName };

class Vault {
public:
    // `sizes` gives each base type its cells and must outlive the vault.
    explicit Vault(const ItemSizeTables& sizes);

    const std::vector<VaultPage>& pages() const { return m_pages; }
    // The cells an item of this record covers; a type the tables give no
    // size takes one cell.
    CellSize sizeOf(const ItemRecord& record) const;

    // Index into the page's items of the item covering that cell.
    std::optional<std::size_t> itemAt(std::size_t page, int column, int row) const;
    // Whether an item of `size` may lie with its top-left cell at `place`:
    // wholly inside the page, covering no item but the one at `except`.
    bool fits(const VaultPlace& place, CellSize size, std::optional<std::size_t> except = std::nullopt) const;
    // The first place an item of `size` fits on one page, rows from the top,
    // each row from the left.
    std::optional<VaultPlace> firstFreePlace(std::size_t page, CellSize size) const;
    // The same over every page in order.
    std::optional<VaultPlace> firstFreePlace(CellSize size) const;

    std::size_t addPage(std::string name, GridSize size = VaultPageSize);
    PageRefusal renamePage(std::size_t page, std::string name);
    // A page holding items is never removed, nor the last page.
    PageRefusal removePage(std::size_t page);

    // Puts the item at the place when it fits there; its index on the page.
    std::optional<std::size_t> put(const VaultPlace& place, const ItemRecord& record);
    // Where the item with this id lies: page and index.
    std::optional<std::pair<std::size_t, std::size_t>> find(std::uint64_t id) const;
    // The item with this id, or nullptr.
    const VaultItem* item(std::uint64_t id) const;
    // Gives the item a mark, or takes its mark away; false when there is no
    // such item.
    bool setMark(std::uint64_t id, std::optional<VaultMark> mark);
    // Takes the item out of the page.
    std::optional<VaultItem> take(std::size_t page, std::size_t index);
    // Moves an item to another place, on its page or another; false, with
    // nothing changed, when it does not fit there.
    bool move(std::size_t page, std::size_t index, const VaultPlace& to);

    // The first thing that makes these pages unusable as a vault (a page
    // without a name or of a size out of range, an item outside its page or
    // covering another), or nothing.
    static std::optional<std::string> problemOf(const std::vector<VaultPage>& pages, const ItemSizeTables& sizes);
    // Takes pages that have no problem, naming items that have no id yet;
    // false, with nothing changed, otherwise.
    bool replacePages(std::vector<VaultPage> pages);

private:
    void name(std::vector<VaultPage>& pages);

    const ItemSizeTables* m_sizes;
    std::vector<VaultPage> m_pages;
    std::uint64_t m_lastId = 0;
};

// A record as the vault file writes it: 54 lowercase hex digits.
std::string recordHex(const ItemRecord& record);
// Exactly 54 hex digits, either case; nothing otherwise.
std::optional<ItemRecord> recordFromHex(std::string_view text);

} // namespace quillet
