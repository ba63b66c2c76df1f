// The floor for start-up: a bare Qt program that shows an empty main window
// with an MDI area and quits.

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setCentralWidget(new QMdiArea);
    window.resize(670, 547);
    window.show();
    QTimer::singleShot(0, &window, &QWidget::close);
    return app.exec();
}
