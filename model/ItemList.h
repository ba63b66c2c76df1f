#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "VarkanItem.h"

namespace quillet {

// The items of a character, in file order, owned by the list. An item keeps
// its address for as long as it is listed, so windows may refer to it. Items
// live in blocks rather than in one allocation each: a save file can hold
// thousands of them, and loading should cost little more than reading.
class ItemList {
public:
    ItemList() = default;
    ItemList(const ItemList& other);
    ItemList& operator=(const ItemList& other);
    ItemList(ItemList&& other) noexcept;
    ItemList& operator=(ItemList&& other) noexcept;
    ~ItemList();

    std::size_t size() const { return m_order.size(); }
    bool empty() const { return m_order.empty(); }
    VarkanItem& at(std::size_t index) { return *m_order.at(index); }
    const VarkanItem& at(std::size_t index) const { return *m_order.at(index); }

    // Makes room for `count` more items in one block.
    void reserve(std::size_t count);
    // Builds the new last item in place from VarkanItem's constructor arguments.
    template <typename... Args>
    VarkanItem& emplace(Args&&... args)
    {
        VarkanItem* slot = freeSlot();
        try {
            std::construct_at(slot, std::forward<Args>(args)...);
        } catch (...) {
            m_unused.push_back(slot);
            throw;
        }
        m_order.push_back(slot); // cannot throw: freeSlot made room
        return *slot;
    }
    VarkanItem& append(VarkanItem item) { return emplace(std::move(item)); }
    // Later items move up one place; their addresses stay.
    void erase(std::size_t index);
    // Index of the listed item at that address, or size() if none.
    std::size_t indexOf(const VarkanItem* item) const;

private:
    struct Block {
        VarkanItem* storage;
        std::size_t capacity;
    };

    // Uninitialised room for one more item; m_order has room for its pointer.
    VarkanItem* freeSlot()
    {
        if (m_unused.empty() && !m_blocks.empty() && m_lastBlockUsed < m_blocks.back().capacity
            && m_order.size() < m_order.capacity())
            return m_blocks.back().storage + m_lastBlockUsed++;
        return freeSlotSlow();
    }
    VarkanItem* freeSlotSlow();
    void release() noexcept;

    std::vector<Block> m_blocks;
    std::size_t m_lastBlockUsed = 0;
    std::vector<VarkanItem*> m_unused; // slots of erased items, ready again
    std::vector<VarkanItem*> m_order;  // the listed items, all constructed
};

} // namespace quillet
