// Load and save of a typical save file, each beside a floor measured in the
// same run: a plain read of the same bytes for load, and a plain write of the
// same bytes with the same temporary-file, flush and rename steps for save.
// The ratios are printed at the end.

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "CharacterCodec.h"
#include "CharacterDocument.h"
#include "CharacterFile.h"
#include "BenchSupport.h"
#include "RatioReporter.h"
#include "SaveFileLayout.h"

using namespace quillet;

namespace {

using bench::benchFolder;

// All five optional fields, 200 items and a few trailing bytes.
std::vector<std::uint8_t> typicalFile()
{
    std::vector<std::uint8_t> bytes = CharacterCodec::encode(bench::typicalDocument());
    bytes.insert(bytes.end(), {1, 2, 3, 4, 5});
    return bytes;
}

const std::vector<std::uint8_t>& fileBytes()
{
    static const std::vector<std::uint8_t> bytes = typicalFile();
    return bytes;
}

std::string sourcePath()
{
    static const std::string path = [] {
        const std::string p = (benchFolder() / "typical.vks").string();
        FILE* f = std::fopen(p.c_str(), "wb");
        std::fwrite(fileBytes().data(), 1, fileBytes().size(), f);
        std::fclose(f);
        return p;
    }();
    return path;
}

void BM_RawRead(benchmark::State& state)
{
    const std::string path = sourcePath();
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        ::fstat(fd, &st);
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(st.st_size));
        const ssize_t n = ::read(fd, bytes.data(), bytes.size());
        ::close(fd);
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(bytes.data());
    }
}

void BM_Load(benchmark::State& state)
{
    const std::string path = sourcePath();
    for (auto _ : state) {
        CharacterDocument doc;
        if (CharacterFile().load(path, doc) != LoadResult::Loaded)
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(doc.itemListCount());
    }
}

void BM_RawWrite(benchmark::State& state)
{
    const std::string target = (benchFolder() / "raw.vks").string();
    const std::string temp = (benchFolder() / ".raw.vks.tmp").string();
    const std::vector<std::uint8_t>& bytes = fileBytes();
    for (auto _ : state) {
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        ::fsync(fd);
        ::close(fd);
        ::rename(temp.c_str(), target.c_str());
        const int dir = ::open(benchFolder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::fsync(dir);
        ::close(dir);
        benchmark::DoNotOptimize(n);
    }
}

void BM_Save(benchmark::State& state)
{
    CharacterDocument doc;
    CharacterFile file;
    if (file.load(sourcePath(), doc) != LoadResult::Loaded)
        state.SkipWithError("load failed");
    const std::string target = (benchFolder() / "saved.vks").string();
    for (auto _ : state) {
        if (!file.save(doc, target).ok())
            state.SkipWithError("save failed");
    }
}

// Fast operations get many repetitions; the disk-bound ones fewer, as each
// flush costs milliseconds.
BENCHMARK(BM_RawRead)->Repetitions(10)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK(BM_Load)->Repetitions(10)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK(BM_RawWrite)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK(BM_Save)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    quillet::bench::RatioReporter reporter({{"load", "BM_Load", "BM_RawRead", 1.30}, {"save", "BM_Save", "BM_RawWrite", 1.30}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(benchFolder(), ec);
    return 0;
}
