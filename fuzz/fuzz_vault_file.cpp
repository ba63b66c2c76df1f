// Reads any bytes as JSON and as a vault file. Beyond "no crash" (nor a
// stack or memory without bound, which the fuzzer's limits would catch):
// JSON that reads writes out as text that reads back and writes out the
// same again; a vault that reads has no pages beside a problem, writes out
// and reads back as the same pages and marks, and writes out the same again.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "BaseTypes.h"
#include "Json.h"
#include "VaultFile.h"

using namespace quillet;

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "vault file: %s\n", what);
    std::abort();
}

bool sameMarks(const std::vector<VaultPage>& a, const std::vector<VaultPage>& b)
{
    for (std::size_t p = 0; p < a.size(); ++p)
        for (std::size_t i = 0; i < a[p].items.size(); ++i)
            if (a[p].items[i].mark != b[p].items[i].mark)
                return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const ItemSizeTables sizes = buildItemSizeTables(false);
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    if (const auto value = json::parse(text)) {
        const std::string written = json::write(*value);
        const auto again = json::parse(written);
        if (!again)
            fail("written JSON does not read back");
        if (json::write(*again) != written)
            fail("written JSON does not write out the same again");
    }

    const VaultRead read = parseVault(text, sizes);
    if (!read.problem.empty()) {
        if (!read.pages.empty())
            fail("pages kept beside a problem");
        return 0;
    }
    const std::string written = vaultJson(read.pages);
    const VaultRead again = parseVault(written, sizes);
    if (!again.problem.empty())
        fail("written vault does not read back");
    if (again.pages != read.pages || !sameMarks(again.pages, read.pages))
        fail("written vault reads back different");
    if (vaultJson(again.pages) != written)
        fail("written vault does not write out the same again");
    return 0;
}
