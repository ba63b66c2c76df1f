#include <QApplication>

#include "main/Startup.h"

int main(int argc, char** argv)
{
    // The launcher found no running editor for these files already; asking
    // again would wait out a silent one a second time.
    const bool asked = qEnvironmentVariableIsSet("QUILLET_RUNNING_EDITOR_ASKED");
    qunsetenv("QUILLET_RUNNING_EDITOR_ASKED");
    QApplication app(argc, argv);
    return quillet::ui::runEditor(app, quillet::ui::filesFromArguments(QApplication::arguments()), !asked);
}
