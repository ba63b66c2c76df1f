// Whole-process start-up: runs the editor's start-up probe and a bare Qt
// program alternately, each to a shown main window and out again, and
// reports the median wall time and the peak memory (max RSS) of each, and
// their ratio. Offscreen unless QT_QPA_PLATFORM says otherwise.
//   quillet_startup_bench [RUNS]   (default 30 of each)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Run {
    double milliseconds = 0;
    long maxRssKiB = 0;
};

Run runOnce(const std::string& program)
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s did not run to a clean exit\n", program.c_str());
        std::exit(1);
    }
    const auto end = std::chrono::steady_clock::now();
    return {std::chrono::duration<double, std::milli>(end - start).count(), usage.ru_maxrss};
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::string folder = argv[0];
    folder = folder.substr(0, folder.find_last_of('/') + 1);
    const std::string editor = folder + "quillet_startup_probe";
    const std::string bare = folder + "bare_qt_probe";

    runOnce(editor); // warm the page cache for both
    runOnce(bare);
    std::vector<double> editorTimes, bareTimes;
    long editorRss = 0, bareRss = 0;
    for (int i = 0; i < runs; ++i) {
        const Run e = runOnce(editor);
        const Run b = runOnce(bare);
        editorTimes.push_back(e.milliseconds);
        bareTimes.push_back(b.milliseconds);
        editorRss = std::max(editorRss, e.maxRssKiB);
        bareRss = std::max(bareRss, b.maxRssKiB);
    }
    const double e = median(editorTimes);
    const double b = median(bareTimes);
    std::printf("start-up to a shown main window, %d runs each (median):\n", runs);
    std::printf("  editor   %7.1f ms   peak memory %6.1f MiB\n", e, editorRss / 1024.0);
    std::printf("  bare Qt  %7.1f ms   peak memory %6.1f MiB\n", b, bareRss / 1024.0);
    std::printf("start-up: %.2fx its floor (goal at most 1.50x); memory %.2fx\n", e / b,
                static_cast<double>(editorRss) / static_cast<double>(bareRss));
    return 0;
}
