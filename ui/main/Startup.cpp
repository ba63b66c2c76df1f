#include "Startup.h"

#include <csignal>
#include <cstdio>

#include <QApplication>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSessionManager>
#include <QTimer>

#include "EndSignals.h"
#include "FileOpener.h"
#include "InstancePlace.h"
#include "SingleInstance.h"
#include "TMainForm.h"
#include "Workspace.h"
#include "kit/Icons.h"
#include "kit/WindowCaption.h"
#include "session/SnapshotKeeper.h"

namespace quillet::ui {

namespace {

// For tests that run the program as a process, where a box would wait for a
// click nobody makes: messages go to stderr, and every question is answered
// as if its box were closed.
class StderrDialogs final : public DialogSeam {
public:
    void showMessage(QWidget*, const QString& caption, const QString& text, MessageIcon) override
    {
        std::fprintf(stderr, "message: %s: %s\n", qPrintable(caption), qPrintable(text));
        std::fflush(stderr);
    }
    bool askYesNo(QWidget* parent, const QString& caption, const QString& text) override
    {
        showMessage(parent, caption, text, MessageIcon::None);
        return false;
    }
    QString askChoice(QWidget* parent, const QString& caption, const QString& text, const QStringList&,
                      const QString&) override
    {
        showMessage(parent, caption, text, MessageIcon::None);
        return QStringLiteral("Cancel");
    }
    QString chooseFile(QWidget*, const FileDialogRequest&) override { return {}; }
    int runModal(QDialog& dialog) override
    {
        showMessage(&dialog, dialog.windowTitle(), QStringLiteral("(closed)"), MessageIcon::None);
        return QDialog::Rejected;
    }
};

} // namespace

int runEditor(QApplication& app, const QStringList& files, bool askRunningEditor)
{
    const InstancePlace place = instancePlace();
    SingleInstance instance(place.name);
    if (askRunningEditor && instance.handOver(files))
        return 0;
    // Without a socket the editor still runs, only alone; the user is told
    // why, as every later start will open an editor of its own.
    if (!place.problem.isEmpty())
        std::fprintf(stderr, "quillet: %s\n", qPrintable(place.problem));
    if (!instance.listen()) {
        std::fprintf(stderr, "quillet: cannot listen on %s: %s; later starts will not find this editor\n",
                     place.name.isEmpty() ? "a private socket" : qPrintable(place.name),
                     qPrintable(instance.errorString()));
    }

    // Under a file-size limit the kernel would kill us mid-save; ignored, the
    // write fails instead and the user is told, with the old file intact.
    std::signal(SIGXFSZ, SIG_IGN);
    // Not the display name: Qt would append that to every window caption.
    QApplication::setApplicationName(QString::fromLatin1(ApplicationTitle));
    // Dialogs and any window without a mark of its own show ours, not the toolkit's.
    QApplication::setWindowIcon(programIcon());
    StderrDialogs stderrDialogs;
    if (qEnvironmentVariableIsSet("QUILLET_MESSAGES_TO_STDERR"))
        setDialogs(&stderrDialogs);

    TMainForm mainForm;
    instance.setWindowLister([&mainForm] {
        QStringList captions;
        for (QMdiSubWindow* window : mainForm.mdiArea()->subWindowList(QMdiArea::CreationOrder))
            captions << shownCaption(window);
        return captions;
    });
    FileOpener opener(mainForm);
    QObject::connect(&instance, &SingleInstance::openRequested, &mainForm, [&](const QStringList& handed) {
        if (mainForm.isMinimized())
            mainForm.showNormal();
        mainForm.raise();
        mainForm.activateWindow();
        opener.open(handed);
    });

    // Ended from outside (kill, a closed terminal, Ctrl+C): every unsaved
    // edit is kept for the next start, then the editor goes at once.
    Workspace& workspace = mainForm.workspace();
    EndSignals endSignals;
    QObject::connect(&endSignals, &EndSignals::received, &app, [&app, &workspace](int signal) {
        workspace.snapshots().keepAllNow();
        workspace.snapshots().stop();
        app.exit(128 + signal);
    });
    // The desktop session is ending: the close question where it may be
    // asked, the snapshots where it may not.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &mainForm, [&workspace](QSessionManager& manager) {
        const bool mayAsk = manager.allowsInteraction();
        if (!workspace.keepForSessionEnd(mayAsk))
            manager.cancel();
        if (mayAsk)
            manager.release();
    });

    mainForm.showAtOpeningSize(OpeningSizeMemory(OpeningSizeMemory::defaultFileName()));
    opener.open(files);
    // What earlier editors kept aside is offered once the window shows and
    // the files named are open, so one of them is not offered twice.
    const auto offerKeptAside = [&mainForm] { mainForm.workspace().offerKeptAside(); };
    if (opener.waiting() == 0)
        QTimer::singleShot(0, &mainForm, offerKeptAside);
    else
        QObject::connect(&opener, &FileOpener::allOpened, &mainForm, offerKeptAside, Qt::SingleShotConnection);
    const int code = app.exec();
    workspace.snapshots().finish();
    setDialogs(nullptr);
    return code;
}

} // namespace quillet::ui
