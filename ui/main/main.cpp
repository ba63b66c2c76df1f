#include <QApplication>

#include "main/Startup.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    return quillet::ui::runEditor(app, quillet::ui::filesFromArguments(QApplication::arguments()));
}
