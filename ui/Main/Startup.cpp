#include "Startup.h"

#include <QApplication>

#include "TMainForm.h"

namespace quillet::ui {

int runEditor(QApplication& app)
{
    // Not the display name: Qt would append that to every window caption.
    QApplication::setApplicationName(QString::fromLatin1(ApplicationTitle));
    TMainForm mainForm;
    mainForm.show();
    return app.exec();
}

} // namespace quillet::ui
