#include "fileio/ContentHash.h"

#include <array>

#include "Bits.h"
#include "FileIO.h"

namespace quillet::fileio {

namespace {

// The bijective finisher of splitmix64: every input bit reaches every output bit.
std::uint64_t mix(std::uint64_t h)
{
    h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ULL;
    h = (h ^ (h >> 27)) * 0x94D049BB133111EBULL;
    return h ^ (h >> 31);
}

} // namespace

std::uint64_t contentHash(std::span<const std::uint8_t> bytes)
{
    // Four multiply-xor lanes over 8-byte words keep the multiplier's latency
    // out of a load's time. Each step is a bijection of the lane, so bytes
    // that differ in one place always give different hashes.
    constexpr std::uint64_t Multiplier = 0x9E3779B97F4A7C15ULL;
    std::array<std::uint64_t, 4> lanes{1, 2, 3, 4};
    std::size_t at = 0;
    for (; bytes.size() - at >= 32; at += 32) {
        for (std::size_t i = 0; i < lanes.size(); ++i)
            lanes[i] = (lanes[i] ^ bits::getU64(bytes, at + 8 * i)) * Multiplier;
    }
    std::uint64_t hash = bytes.size();
    for (std::uint64_t lane : lanes)
        hash = mix(hash ^ lane);
    for (; at < bytes.size(); ++at)
        hash = (hash ^ bytes[at]) * Multiplier;
    return mix(hash);
}

namespace detail {

std::uint64_t fnv1a64(std::span<const std::uint8_t> bytes)
{
    std::uint64_t hash = 14695981039346656037ULL;
    for (std::uint8_t b : bytes) {
        hash ^= b;
        hash *= 1099511628211ULL;
    }
    return hash;
}

std::uint64_t fnv1a64(std::string_view text)
{
    return fnv1a64(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::string hex(std::uint64_t value, int digits)
{
    std::string out(static_cast<std::size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, value >>= 4)
        out[static_cast<std::size_t>(i)] = "0123456789abcdef"[value & 0xF];
    return out;
}

} // namespace detail

} // namespace quillet::fileio
