#include "Startup.h"

#include <csignal>

#include <QApplication>

#include "TMainForm.h"

namespace quillet::ui {

int runEditor(QApplication& app)
{
    // Under a file-size limit the kernel would kill us mid-save; ignored, the
    // write fails instead and the user is told, with the old file intact.
    std::signal(SIGXFSZ, SIG_IGN);
    // Not the display name: Qt would append that to every window caption.
    QApplication::setApplicationName(QString::fromLatin1(ApplicationTitle));
    TMainForm mainForm;
    mainForm.showAtOpeningSize();
    return app.exec();
}

} // namespace quillet::ui
