#include <QApplication>

#include "main/Startup.h"

int main(int argc, char** argv)
{
    using namespace quillet::ui;
    // A start that only hands its files over skips making a QApplication,
    // which is most of its time; one whose arguments Qt may take cannot.
    const std::optional<QStringList> early = filesBeforeStart(argc, argv);
    if (early && handOverToRunningEditor(*early))
        return 0;
    QApplication app(argc, argv);
    return runEditor(app, filesFromArguments(QApplication::arguments()), !early);
}
