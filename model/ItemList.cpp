/*
 * Items are built in blocks from std::allocator. m_order holds their addresses in list order, and
 * m_unused keeps the slots that erase frees. m_lastBlockUsed counts the slots handed out from the
 * newest block. Vectors are grown before any step that must not fail, so a throw leaves no item
 * unlisted and no block unrecorded.
 */
#include "ItemList.h"

#include <algorithm>

namespace quillet {

namespace {
constexpr std::size_t MinimumBlock = 32;
}

ItemList::ItemList(const ItemList& other)
{
    reserve(other.size());
    for (const VarkanItem* item : other.m_order)
        emplace(*item);
}

ItemList& ItemList::operator=(const ItemList& other)
{
    // Builds the copy first and then move-assigns it, so a copy that throws leaves this list
    // unchanged.
    if (this != &other)
        *this = ItemList(other);
    return *this;
}

ItemList::ItemList(ItemList&& other) noexcept
    : m_blocks(std::exchange(other.m_blocks, {})), m_lastBlockUsed(std::exchange(other.m_lastBlockUsed, 0)),
      m_unused(std::exchange(other.m_unused, {})), m_order(std::exchange(other.m_order, {}))
{
}

ItemList& ItemList::operator=(ItemList&& other) noexcept
{
    if (this != &other) {
        release();
        m_blocks = std::exchange(other.m_blocks, {});
        m_lastBlockUsed = std::exchange(other.m_lastBlockUsed, 0);
        m_unused = std::exchange(other.m_unused, {});
        m_order = std::exchange(other.m_order, {});
    }
    return *this;
}

ItemList::~ItemList() { release(); }

void ItemList::release() noexcept
{
    // Only listed items hold objects; recycled slots and the tail of the newest block are only
    // deallocated.
    for (VarkanItem* item : m_order)
        std::destroy_at(item);
    std::allocator<VarkanItem> allocator;
    for (const Block& block : m_blocks)
        allocator.deallocate(block.storage, block.capacity);
    m_blocks.clear();
    m_lastBlockUsed = 0;
    m_unused.clear();
    m_order.clear();
}

void ItemList::reserve(std::size_t count)
{
    const std::size_t lastRoom = m_blocks.empty() ? 0 : m_blocks.back().capacity - m_lastBlockUsed;
    const std::size_t room = m_unused.size() + lastRoom;
    m_order.reserve(m_order.size() + count);
    if (count <= room)
        return;
    // Example: 40 items in a 64-slot block and reserve(30). Room is 24, so a 32-slot block is
    // added and the 24 leftover slots join m_unused.
    const std::size_t capacity = std::max(count - room, MinimumBlock);
    // Grown before the allocation, so the pushes after it cannot throw and lose the new storage.
    m_unused.reserve(m_unused.size() + lastRoom);
    m_blocks.reserve(m_blocks.size() + 1);
    VarkanItem* storage = std::allocator<VarkanItem>().allocate(capacity);
    // What is left of the old block is used before the new one.
    if (!m_blocks.empty())
        for (const Block& last = m_blocks.back(); m_lastBlockUsed < last.capacity; ++m_lastBlockUsed)
            m_unused.push_back(last.storage + m_lastBlockUsed);
    m_blocks.push_back({storage, capacity});
    m_lastBlockUsed = 0;
}

VarkanItem* ItemList::freeSlotSlow()
{
    // Room for the pointer is made here, so emplace's push_back cannot fail after the item is
    // built.
    if (m_order.size() == m_order.capacity())
        m_order.reserve(std::max(MinimumBlock, 2 * m_order.size()));
    // Adding max(32, size) slots makes each new block about as large as the list, so blocks grow
    // with it.
    if (m_unused.empty() && (m_blocks.empty() || m_lastBlockUsed == m_blocks.back().capacity))
        reserve(std::max(MinimumBlock, m_order.size()));
    if (!m_unused.empty()) {
        VarkanItem* slot = m_unused.back();
        m_unused.pop_back();
        return slot;
    }
    return m_blocks.back().storage + m_lastBlockUsed++;
}

void ItemList::erase(std::size_t index)
{
    if (index >= m_order.size())
        return;
    VarkanItem* slot = m_order[index];
    // Made before the pointer leaves m_order, so the slot of the destroyed item is always
    // recycled.
    m_unused.reserve(m_unused.size() + 1);
    m_order.erase(m_order.begin() + static_cast<std::ptrdiff_t>(index));
    std::destroy_at(slot);
    m_unused.push_back(slot); // cannot throw: room was made above
}

std::size_t ItemList::indexOf(const VarkanItem* item) const
{
    return static_cast<std::size_t>(std::find(m_order.begin(), m_order.end(), item) - m_order.begin());
}

} // namespace quillet
