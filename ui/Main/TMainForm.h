#pragma once

#include <QMainWindow>

class QMdiArea;

namespace quillet::ui {

// The frame that holds every other window of the program as a child window.
class TMainForm : public QMainWindow {
    Q_OBJECT

public:
    explicit TMainForm(QWidget* parent = nullptr);

    QMdiArea* mdiArea() const { return m_mdiArea; }

private:
    QMdiArea* m_mdiArea;
};

} // namespace quillet::ui
