#include "ByteDelta.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace quillet {

namespace {

// Equal runs shorter than this between two changes are kept with them: one
// range costs more than a few bytes.
constexpr std::size_t JoinGap = sizeof(std::size_t) * 4;

struct Span {
    std::size_t beforeAt;
    std::size_t beforeLength;
    std::size_t afterAt;
    std::size_t afterLength;
};

// Adds a change, joining it to the last one when only a short equal run
// lies between them.
void addSpan(std::vector<Span>& spans, Span next)
{
    if (!spans.empty()) {
        Span& last = spans.back();
        const std::size_t gap = next.beforeAt - (last.beforeAt + last.beforeLength);
        if (gap < JoinGap) {
            last.beforeLength = next.beforeAt + next.beforeLength - last.beforeAt;
            last.afterLength = next.afterAt + next.afterLength - last.afterAt;
            return;
        }
    }
    spans.push_back(next);
}

// Bytes are compared a word at a time where they are equal, which is nearly
// everywhere: a step of the history compares whole files of up to 1.77 MB.
using Word = std::uint64_t;
constexpr std::size_t WordSize = sizeof(Word);

Word wordAt(const std::uint8_t* bytes)
{
    Word word;
    std::memcpy(&word, bytes, WordSize);
    return word;
}

// The length of the equal run at the start of both.
std::size_t equalPrefix(const std::uint8_t* x, const std::uint8_t* y, std::size_t length)
{
    constexpr std::size_t Block = 256; // the library's compare is quicker still
    std::size_t i = 0;
    while (i + Block <= length && std::memcmp(x + i, y + i, Block) == 0)
        i += Block;
    while (i + WordSize <= length && wordAt(x + i) == wordAt(y + i))
        i += WordSize;
    while (i < length && x[i] == y[i])
        ++i;
    return i;
}

// The length of the equal run at the end of both, each ending at its pointer.
std::size_t equalSuffix(const std::uint8_t* xEnd, const std::uint8_t* yEnd, std::size_t length)
{
    std::size_t i = 0;
    while (i + WordSize <= length && wordAt(xEnd - i - WordSize) == wordAt(yEnd - i - WordSize))
        i += WordSize;
    while (i < length && xEnd[-1 - static_cast<std::ptrdiff_t>(i)] == yEnd[-1 - static_cast<std::ptrdiff_t>(i)])
        ++i;
    return i;
}

// The runs of differing bytes where before[beforeAt + i] and
// after[afterAt + i] are compared, for i below length.
void addMismatches(std::vector<Span>& spans, std::span<const std::uint8_t> before, std::size_t beforeAt,
                   std::span<const std::uint8_t> after, std::size_t afterAt, std::size_t length)
{
    const std::uint8_t* b = before.data() + beforeAt;
    const std::uint8_t* a = after.data() + afterAt;
    std::size_t i = 0;
    while (i < length) {
        i += equalPrefix(b + i, a + i, length - i);
        if (i == length)
            break;
        const std::size_t start = i;
        while (i < length && b[i] != a[i])
            ++i;
        addSpan(spans, {beforeAt + start, i - start, afterAt + start, i - start});
    }
}

// Where one run of k bytes is taken to be inserted into (or removed from)
// the middle: the lowest x such that the bytes below x, compared in place,
// and the bytes from x on, compared shifted by k, differ the fewest. shifted
// is the side that holds the k extra bytes.
std::size_t bestSplit(const std::uint8_t* inPlaceB, const std::uint8_t* inPlaceA, const std::uint8_t* shiftedB,
                      const std::uint8_t* shiftedA, std::size_t c)
{
    // cost(x) = in-place mismatches below x + shifted mismatches from x on.
    // Past the equal run that ends the shifted comparison the cost can only
    // rise, so the search walks down from there, and stops as soon as the
    // in-place mismatches left below could no longer bring the cost back:
    // for an item added or removed that is within a few bytes, whatever the
    // size of the file.
    const std::size_t top = c - equalSuffix(shiftedB + c, shiftedA + c, c);
    std::ptrdiff_t inPlaceBelow = 0;
    for (std::size_t i = 0; i < top;) {
        i += equalPrefix(inPlaceB + i, inPlaceA + i, top - i);
        if (i < top) {
            ++inPlaceBelow;
            ++i;
        }
    }
    // cost(i) - cost(top), and its lowest value so far.
    std::ptrdiff_t cost = 0;
    std::ptrdiff_t best = 0;
    std::size_t x = top;
    for (std::size_t i = top; i-- > 0;) {
        const int inPlace = inPlaceB[i] != inPlaceA[i];
        inPlaceBelow -= inPlace;
        cost += (shiftedB[i] != shiftedA[i]) - inPlace;
        if (cost <= best) {
            best = cost;
            x = i;
        }
        if (cost - inPlaceBelow > best)
            break;
    }
    return x;
}

} // namespace

ByteDelta ByteDelta::between(std::span<const std::uint8_t> before, std::span<const std::uint8_t> after)
{
    ByteDelta delta;
    delta.m_beforeSize = before.size();
    delta.m_afterSize = after.size();

    const std::size_t shorter = std::min(before.size(), after.size());
    const std::size_t prefix = equalPrefix(before.data(), after.data(), shorter);
    const std::size_t suffix =
        equalSuffix(before.data() + before.size(), after.data() + after.size(), shorter - prefix);

    // What lies between the common ends: bl bytes before, al after, of
    // which the shorter side's c bytes are compared in place, and the
    // k more of the longer side are taken to be inserted (or removed) at
    // one point x. Bytes before x are compared at the same offset, bytes
    // from x on at the offset shifted by k; x is where the fewest differ.
    const std::size_t bl = before.size() - prefix - suffix;
    const std::size_t al = after.size() - prefix - suffix;
    const std::size_t c = std::min(bl, al);
    const std::size_t k = std::max(bl, al) - c;
    const auto b = before.subspan(prefix, bl);
    const auto a = after.subspan(prefix, al);
    const std::size_t bShift = bl > al ? k : 0;
    const std::size_t aShift = al > bl ? k : 0;

    const std::size_t x = k > 0 ? bestSplit(b.data(), a.data(), b.data() + bShift, a.data() + aShift, c) : c;

    std::vector<Span> spans;
    addMismatches(spans, b, 0, a, 0, x);
    if (k > 0)
        addSpan(spans, {x, bShift, x, aShift});
    addMismatches(spans, b, x + bShift, a, x + aShift, c - x);

    std::size_t kept = 0;
    for (const Span& s : spans)
        kept += s.beforeLength + s.afterLength;
    delta.m_ranges.reserve(spans.size());
    delta.m_bytes.reserve(kept);
    for (const Span& s : spans) {
        delta.m_ranges.push_back({prefix + s.beforeAt, s.beforeLength, s.afterLength});
        delta.m_bytes.insert(delta.m_bytes.end(), b.begin() + static_cast<std::ptrdiff_t>(s.beforeAt),
                             b.begin() + static_cast<std::ptrdiff_t>(s.beforeAt + s.beforeLength));
        delta.m_bytes.insert(delta.m_bytes.end(), a.begin() + static_cast<std::ptrdiff_t>(s.afterAt),
                             a.begin() + static_cast<std::ptrdiff_t>(s.afterAt + s.afterLength));
    }
    return delta;
}

std::vector<std::uint8_t> ByteDelta::after(std::span<const std::uint8_t> before) const
{
    return apply(before, true);
}

std::vector<std::uint8_t> ByteDelta::before(std::span<const std::uint8_t> after) const
{
    return apply(after, false);
}

std::vector<std::uint8_t> ByteDelta::apply(std::span<const std::uint8_t> from, bool forward) const
{
    assert(from.size() == (forward ? m_beforeSize : m_afterSize));
    std::vector<std::uint8_t> to;
    to.reserve(forward ? m_afterSize : m_beforeSize);
    // Equal runs are as long on both sides, so one position in `from` and
    // the ranges' before-side offsets are enough to walk both.
    std::size_t read = 0;
    std::size_t previousEnd = 0;
    auto kept = m_bytes.begin();
    for (const Range& r : m_ranges) {
        const std::size_t equal = r.at - previousEnd;
        to.insert(to.end(), from.begin() + static_cast<std::ptrdiff_t>(read),
                  from.begin() + static_cast<std::ptrdiff_t>(read + equal));
        const auto beforeBytes = kept;
        const auto afterBytes = kept + static_cast<std::ptrdiff_t>(r.beforeLength);
        kept = afterBytes + static_cast<std::ptrdiff_t>(r.afterLength);
        if (forward)
            to.insert(to.end(), afterBytes, kept);
        else
            to.insert(to.end(), beforeBytes, afterBytes);
        read += equal + (forward ? r.beforeLength : r.afterLength);
        previousEnd = r.at + r.beforeLength;
    }
    to.insert(to.end(), from.begin() + static_cast<std::ptrdiff_t>(read), from.end());
    return to;
}

} // namespace quillet
