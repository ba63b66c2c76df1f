#pragma once

// The two hashes of the file layer: contentHash (declared in FileIO.h) for
// telling contents apart in memory, and FNV-1a for whatever outlives the
// program, such as names of files and records inside them.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quillet::fileio::detail {

// 64-bit FNV-1a: stable across builds and hosts, so it may be stored.
std::uint64_t fnv1a64(std::span<const std::uint8_t> bytes);
std::uint64_t fnv1a64(std::string_view text);

// `value`'s low `digits` hex digits, in lower case, zero-padded.
std::string hex(std::uint64_t value, int digits);

} // namespace quillet::fileio::detail
