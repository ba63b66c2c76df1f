#pragma once

#include <QDialog>

namespace quillet::ui {

// Program name and version. Not modal; each one destroys itself on close.
class TAboutBox : public QDialog {
    Q_OBJECT

public:
    explicit TAboutBox(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace quillet::ui
