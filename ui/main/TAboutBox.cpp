/*
 * Builds a small non-modal dialog that stays above other windows and shows the program icon, an
 * enlarged bold name and the version, with an OK button that closes it. It deletes itself when
 * closed, so each About request makes a fresh box. Every time it is shown, its frame is centred on
 * the primary screen's usable area before Qt's own show handling runs.
 */
#include "TAboutBox.h"

#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "kit/Icons.h"

namespace quillet::ui {

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("AboutBox"));
    // Together with being created by new and given a parent, this frees each box as soon as OK or
    // the title bar closes it.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(QStringLiteral("About Quillet"));
    setFixedSize(320, 177);

    auto* panel = new QFrame;
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* icon = new QLabel;
    icon->setObjectName(QStringLiteral("ProgramIcon"));
    icon->setPixmap(programIcon().pixmap(64, 64));
    auto* product = new QLabel(QStringLiteral("Quillet"));
    product->setObjectName(QStringLiteral("ProductNameLabel"));
    QFont big = product->font();
    big.setBold(true);
    // Half again the label's default size: for example, 10 points becomes 15.
    big.setPointSizeF(big.pointSizeF() * 1.5);
    product->setFont(big);
    auto* version = new QLabel(QStringLiteral("Version " QUILLET_VERSION));
    version->setObjectName(QStringLiteral("Version"));
    auto* inside = new QGridLayout(panel);
    // The icon spans both rows, so the name sits at the bottom of the top row and the version at
    // the top of the second, meeting beside it.
    inside->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
    inside->addWidget(product, 0, 1, Qt::AlignBottom);
    inside->addWidget(version, 1, 1, Qt::AlignTop);
    inside->setColumnStretch(1, 1);
    inside->setHorizontalSpacing(16);

    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel, 1);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    ok->setFocus();
}

void TAboutBox::showEvent(QShowEvent* event)
{
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // The frame geometry includes the window system's border where known, so the whole framed
        // box is centred rather than only its inside.
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    QDialog::showEvent(event);
}

} // namespace quillet::ui
