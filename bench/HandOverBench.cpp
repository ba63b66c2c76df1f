// Files handed to the running editor: the time from the hand-over over its
// socket until every window is open, the memory the open windows take
// (resident set growth, per window too) and the time to close them all with
// the main window, for 250, 500 and 1,000 files, so the growth from one size
// to the next shows whether the cost per file holds. Offscreen, with every
// question answered Yes. Run one size per process for the memory figures:
//   quillet_handover_bench --benchmark_filter=/1000/

#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <string>

#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "CharacterDocument.h"
#include "CharacterFile.h"
#include "kit/Dialogs.h"
#include "main/FileOpener.h"
#include "main/SingleInstance.h"
#include "main/TMainForm.h"

using namespace quillet;

namespace {

class YesDialogs final : public ui::DialogSeam {
public:
    void showMessage(QWidget*, const QString&, const QString&, ui::MessageIcon) override {}
    bool askYesNo(QWidget*, const QString&, const QString&) override { return true; }
    QString askChoice(QWidget*, const QString&, const QString&, const QStringList&, const QString&) override
    {
        return QStringLiteral("Cancel");
    }
    QString chooseFile(QWidget*, const ui::FileDialogRequest&) override { return {}; }
};

QStringList saveFiles(int count)
{
    CharacterDocument doc = bench::typicalDocument();
    QStringList files;
    for (int i = 0; i < count; ++i) {
        const std::string path = (bench::benchFolder() / ("hero" + std::to_string(i) + ".vks")).string();
        if (!CharacterFile().save(doc, path).ok())
            std::abort();
        files << QString::fromStdString(path);
    }
    return files;
}

void settle()
{
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void BM_HandOverFiles(benchmark::State& state)
{
    const QStringList files = saveFiles(int(state.range(0)));
    const QString socket = QString::fromStdString((bench::benchFolder() / "instance").string());
    double grownMiB = 0;
    double closeMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto form = std::make_unique<ui::TMainForm>();
        form->show();
        ui::SingleInstance server(socket);
        if (!server.listen())
            std::abort();
        ui::FileOpener opener(*form);
        QObject::connect(&server, &ui::SingleInstance::openRequested, &opener, &ui::FileOpener::open);
        settle();
        const double before = bench::residentMiB();
        state.ResumeTiming();

        auto handed = std::async(std::launch::async, [&] { return ui::SingleInstance(socket).handOver(files); });
        while (handed.wait_for(std::chrono::seconds(0)) != std::future_status::ready
               || form->mdiArea()->subWindowList().size() < files.size())
            QApplication::processEvents(QEventLoop::AllEvents, 10);

        state.PauseTiming();
        if (!handed.get())
            std::abort();
        grownMiB = bench::residentMiB() - before;
        QElapsedTimer closing;
        closing.start();
        form.reset();
        settle();
        closeMs = double(closing.elapsed());
        state.ResumeTiming();
    }
    state.counters["grown_MiB"] = grownMiB;
    state.counters["per_window_KiB"] = grownMiB * 1024.0 / double(files.size());
    state.counters["close_ms"] = closeMs;
}
BENCHMARK(BM_HandOverFiles)->Arg(250)->Arg(500)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    YesDialogs yes;
    ui::setDialogs(&yes);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ui::setDialogs(nullptr);
    std::filesystem::remove_all(bench::benchFolder());
    return 0;
}
