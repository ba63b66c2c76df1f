// Whole-process start-up: runs the editor's start-up probe and a bare Qt
// program alternately, each to a shown main window and out again, and
// reports the median wall time and the peak memory (max RSS) of each, and
// their ratio. Then, with an editor left running, a second start of the
// program that hands it one save file and ends, against the first start.
// Offscreen unless QT_QPA_PLATFORM says otherwise.
//   quillet_startup_bench [RUNS]   (default 30 of each)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <csignal>
#include <thread>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "SaveFileBuilder.h"

namespace {

struct Run {
    double milliseconds = 0;
    long maxRssKiB = 0;
};

// Each program is given its own socket name, so the probe never hands over
// to the editor left running, nor the hand-over start to anything else.
pid_t launch(const std::string& program, const std::string& instance, const char* file = nullptr)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        setenv("QUILLET_INSTANCE", instance.c_str(), 1);
        setenv("QUILLET_MESSAGES_TO_STDERR", "1", 1);
        // A start that found no editor would stay up as one: cut it off.
        ::alarm(20);
        ::execl(program.c_str(), program.c_str(), file, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

Run runOnce(const std::string& program, const std::string& instance = "", const char* file = nullptr)
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = launch(program, instance, file);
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
    const quillet::testing::TempDir scratch;
    const std::string probeInstance = scratch.file("probe");
    const std::string runningInstance = scratch.file("running");
    const std::string save = scratch.file("hero.vks");
    quillet::testing::writeBytes(save, quillet::testing::SaveFileBuilder{}.build());

    // The editor remembers its measure of a character window between runs in
    // its state folder: the first run here measures, as a player's first
    // start does, and the timed ones use the memory, as every later start.
    setenv("XDG_STATE_HOME", scratch.file("state").c_str(), 1);
    runOnce(editor, probeInstance); // warm the page cache for both
    runOnce(bare);
    std::vector<double> editorTimes, bareTimes;
    long editorRss = 0, bareRss = 0;
    for (int i = 0; i < runs; ++i) {
        const Run e = runOnce(editor, probeInstance);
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

    // A player's very first start, with nothing remembered yet.
    std::vector<double> measuringTimes;
    for (int i = 0; i < std::max(1, runs / 3); ++i) {
        setenv("XDG_STATE_HOME", scratch.file("first-" + std::to_string(i)).c_str(), 1);
        measuringTimes.push_back(runOnce(editor, probeInstance).milliseconds);
    }
    setenv("XDG_STATE_HOME", scratch.file("state").c_str(), 1);
    std::printf("  very first start (measures a character window) %.1f ms: %.2fx the floor\n",
                median(measuringTimes), median(measuringTimes) / b);

    // The editor that later starts hand their file to, up once its socket is.
    const pid_t running = launch(QUILLET_PROGRAM, runningInstance);
    struct stat info {};
    for (int i = 0; i < 400 && ::stat(runningInstance.c_str(), &info) != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    runOnce(QUILLET_PROGRAM, runningInstance, save.c_str()); // also waits out its first window
    std::vector<double> handOverTimes, firstTimes;
    long handOverRss = 0;
    for (int i = 0; i < runs; ++i) {
        const Run h = runOnce(QUILLET_PROGRAM, runningInstance, save.c_str());
        const Run f = runOnce(editor, probeInstance);
        handOverTimes.push_back(h.milliseconds);
        firstTimes.push_back(f.milliseconds);
        handOverRss = std::max(handOverRss, h.maxRssKiB);
    }
    ::kill(running, SIGTERM);
    ::waitpid(running, nullptr, 0);
    const double h = median(handOverTimes);
    const double f = median(firstTimes);
    std::printf("a second start handing one file to the running editor, %d runs each (median):\n", runs);
    std::printf("  hand-over   %7.1f ms   peak memory %6.1f MiB\n", h, handOverRss / 1024.0);
    std::printf("  first start %7.1f ms\n", f);
    std::printf("hand-over: %.2fx the first start (goal under 0.50x)\n", h / f);
    return 0;
}
