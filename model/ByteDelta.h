#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace quillet {

// What differs between two byte strings: the ranges where they differ, with
// the bytes each side holds there. Either side is made again exactly from
// the other, so a history can keep this in place of a whole copy.
//
// The difference found is small for changes in place anywhere, and for one
// run of bytes inserted or taken out (an item added or removed) together
// with changes in place before and after it. Other changes still come back
// exactly; they only keep more bytes.
class ByteDelta {
public:
    ByteDelta() = default;
    static ByteDelta between(std::span<const std::uint8_t> before, std::span<const std::uint8_t> after);

    // `before` must be the string the difference was taken from, and
    // `after` the one it was taken to.
    std::vector<std::uint8_t> after(std::span<const std::uint8_t> before) const;
    std::vector<std::uint8_t> before(std::span<const std::uint8_t> after) const;

    bool empty() const { return m_ranges.empty(); }
    std::size_t rangeCount() const { return m_ranges.size(); }
    // The differing bytes kept, of both sides.
    std::size_t keptBytes() const { return m_bytes.size(); }
    // All the memory this difference holds, itself included.
    std::size_t memoryBytes() const
    {
        return sizeof(*this) + m_bytes.capacity() + m_ranges.capacity() * sizeof(Range);
    }

private:
    // At `at` (counted in the before side), beforeLength bytes became
    // afterLength bytes. The bytes are kept in m_bytes in the order of the
    // ranges, each range's before bytes then its after bytes.
    struct Range {
        std::size_t at;
        std::size_t beforeLength;
        std::size_t afterLength;
    };

    std::vector<std::uint8_t> apply(std::span<const std::uint8_t> from, bool forward) const;

    std::vector<Range> m_ranges;
    std::vector<std::uint8_t> m_bytes;
    std::size_t m_beforeSize = 0;
    std::size_t m_afterSize = 0;
};

} // namespace quillet
