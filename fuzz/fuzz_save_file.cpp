// Loads any bytes as a save file. Beyond "no crash": writing the document
// back gives the input again. A file long enough for every section its
// FieldMask announces comes back byte for byte; a shorter one comes back as
// the input followed by zeros up to that length, which is how a short file
// loads.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "CharacterCodec.h"
#include "CharacterDocument.h"

using namespace quillet;

namespace {

[[noreturn]] void fail(const char* what, std::size_t offset)
{
    std::fprintf(stderr, "save file round trip: %s at offset %zu\n", what, offset);
    std::abort();
}

// Touches every decoder, so the sanitizers see each of them on odd input.
unsigned decodeEverything(const CharacterDocument& doc)
{
    unsigned sum = static_cast<unsigned>(doc.GetCharName().size()) + static_cast<unsigned>(doc.GetHighestDifficulty());
    for (int d = 0; d < 3; ++d) {
        const auto difficulty = static_cast<Difficulty>(d);
        for (int act = 0; act < static_cast<int>(layout::ActCount); ++act) {
            sum += doc.IsActOpen(difficulty, act);
            for (int quest = 0; quest < static_cast<int>(layout::QuestsPerAct); ++quest)
                sum += doc.GetQuestWord(difficulty, act, quest);
            for (int wp = 0; wp < static_cast<int>(layout::WaypointsPerAct); ++wp)
                sum += doc.GetWaypoint(difficulty, act, wp);
        }
    }
    for (std::size_t i = 0; i < doc.itemListCount(); ++i) {
        const VarkanItem& item = doc.Item(i);
        ItemContainer container{};
        int row = -1;
        int column = -1;
        item.GetPosition(container, row, column);
        sum += static_cast<unsigned>(container) + static_cast<unsigned>(row) + static_cast<unsigned>(column);
        sum += item.GetBaseType() + item.GetQuantity() + item.GetGemCount() + item.GetCurrentDurability()
               + item.GetMaxDurability() + item.IsMagic() + item.IsRare() + item.IsSetItem();
    }
    return sum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> input(data, size);
    const CharacterDocument doc = CharacterCodec::decode(input);
    volatile unsigned sink = decodeEverything(doc);
    (void)sink;

    const std::vector<std::uint8_t> output = CharacterCodec::encode(doc);
    const std::uint32_t mask = doc.GetFieldMask();
    const std::size_t fixedPart =
        layout::MinimumFileSize + layout::OptionalFieldSize * static_cast<std::size_t>(std::popcount(mask & layout::PresenceBits));
    const std::size_t expectedSize = std::max(size, fixedPart);

    if (output.size() != expectedSize) {
        std::fprintf(stderr, "save file round trip: %zu bytes read, %zu written, %zu expected\n", size, output.size(),
                     expectedSize);
        std::abort();
    }
    const auto [in, out] = std::mismatch(input.begin(), input.end(), output.begin());
    if (in != input.end())
        fail("byte differs", static_cast<std::size_t>(in - input.begin()));
    const auto nonZero = std::find_if(out, output.end(), [](std::uint8_t b) { return b != 0; });
    if (nonZero != output.end())
        fail("padding is not zero", static_cast<std::size_t>(nonZero - output.begin()));
    if (size < fixedPart && (doc.itemListCount() != 0 || !doc.TrailingBytes().empty()))
        fail("short file has items or trailing bytes", size);
    return 0;
}
