/*
 * Main window whose central widget is a QMdiArea named MDIClient, reachable through mdiArea().
 */
#include "TMainForm.h"

#include <QMdiArea>

namespace quillet::ui {

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent), m_mdiArea(new QMdiArea(this))
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Varkan II Editor"));
    resize(670, 547);
    m_mdiArea->setObjectName(QStringLiteral("MDIClient"));
    setCentralWidget(m_mdiArea);
}

} // namespace quillet::ui
