// The editor's real start-up, ended as soon as its main window is shown:
// what a player waits for, from exec to a window on screen.

#include <QApplication>
#include <QTimer>

#include "main/Startup.h"
#include "main/TMainForm.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* form = qobject_cast<quillet::ui::TMainForm*>(w); form != nullptr && form->isVisible())
                form->close();
    });
    return quillet::ui::runEditor(app);
}
