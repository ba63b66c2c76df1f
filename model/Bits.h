#pragma once

// The one place where the model turns bytes into numbers and back.
// Everything is built from masked bytes and shifts, so it is independent of
// the host's byte order and never type-puns a buffer; only getU64 copies a
// word where the host's order is little-endian, which gives the same number.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

namespace quillet::bits {

// Little-endian unsigned integer of `width` bytes (1..8) at `offset`.
constexpr std::uint64_t getLE(std::span<const std::uint8_t> bytes, std::size_t offset, std::size_t width)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i)
        value |= std::uint64_t{bytes[offset + i]} << (8 * i);
    return value;
}

constexpr void setLE(std::span<std::uint8_t> bytes, std::size_t offset, std::size_t width, std::uint64_t value)
{
    for (std::size_t i = 0; i < width; ++i)
        bytes[offset + i] = static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF);
}

constexpr std::uint16_t getU16(std::span<const std::uint8_t> b, std::size_t offset) { return static_cast<std::uint16_t>(getLE(b, offset, 2)); }
constexpr std::uint32_t getU32(std::span<const std::uint8_t> b, std::size_t offset) { return static_cast<std::uint32_t>(getLE(b, offset, 4)); }
// Conversion of an out-of-range unsigned value to a signed type is modular since C++20.
constexpr std::int16_t getI16(std::span<const std::uint8_t> b, std::size_t offset) { return static_cast<std::int16_t>(getU16(b, offset)); }
constexpr std::int32_t getI32(std::span<const std::uint8_t> b, std::size_t offset) { return static_cast<std::int32_t>(getU32(b, offset)); }

// The little-endian 64-bit word at `offset`. Hashing reads whole files
// through it, so a little-endian host takes it in one load.
constexpr std::uint64_t getU64(std::span<const std::uint8_t> b, std::size_t offset)
{
    if (std::is_constant_evaluated() || std::endian::native != std::endian::little)
        return getLE(b, offset, 8);
    std::uint64_t value = 0;
    std::memcpy(&value, b.data() + offset, sizeof value);
    return value;
}

constexpr void setU16(std::span<std::uint8_t> b, std::size_t offset, std::uint16_t v) { setLE(b, offset, 2, v); }
constexpr void setU32(std::span<std::uint8_t> b, std::size_t offset, std::uint32_t v) { setLE(b, offset, 4, v); }
constexpr void setI16(std::span<std::uint8_t> b, std::size_t offset, std::int16_t v) { setLE(b, offset, 2, static_cast<std::uint16_t>(v)); }
constexpr void setI32(std::span<std::uint8_t> b, std::size_t offset, std::int32_t v) { setLE(b, offset, 4, static_cast<std::uint32_t>(v)); }

// Bit k of a buffer is bit (k % 8) of byte (k / 8); a field that crosses a
// byte boundary keeps its low bits in the lower byte.
constexpr bool getBit(std::span<const std::uint8_t> bytes, std::size_t bit)
{
    return (bytes[bit / 8] >> (bit % 8)) & 1U;
}

constexpr void setBit(std::span<std::uint8_t> bytes, std::size_t bit, bool on)
{
    const auto mask = static_cast<std::uint8_t>(1U << (bit % 8));
    if (on)
        bytes[bit / 8] |= mask;
    else
        bytes[bit / 8] &= static_cast<std::uint8_t>(~mask);
}

// Unsigned field of `width` bits (1..32) starting at bit `first`.
constexpr std::uint32_t getBits(std::span<const std::uint8_t> bytes, std::size_t first, std::size_t width)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < width; ++i)
        value |= std::uint32_t{getBit(bytes, first + i)} << i;
    return value;
}

// Stores the low `width` bits of value; every other bit stays as it was.
constexpr void setBits(std::span<std::uint8_t> bytes, std::size_t first, std::size_t width, std::uint32_t value)
{
    for (std::size_t i = 0; i < width; ++i)
        setBit(bytes, first + i, (value >> i) & 1U);
}

} // namespace quillet::bits
