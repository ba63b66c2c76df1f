#pragma once

#include <functional>
#include <map>

#include <QObject>
#include <QPointer>

class QWidget;

namespace quillet::ui {

// The "exit" event of a control: it fires when the keyboard focus moves from
// the control to another control of the same form. Focus that leaves for a
// menu, a message box or another window is not an exit, so a handler that
// shows a box does not fire again, and returning to the control fires
// nothing; each exit runs its handler once.
class ExitEvents : public QObject {
    Q_OBJECT

public:
    explicit ExitEvents(QWidget* form);

    void setExitHandler(QWidget* control, std::function<void()> handler);

    // The control of the form that had the focus last, whether or not the
    // form has the focus now.
    QWidget* activeControl() const { return m_active; }

    // Runs the exit of the active control as if the focus had moved on, and
    // leaves the form with no active control: an edit in progress reaches the
    // data before it is written.
    void commitActiveControl();

private:
    void focusChanged(QWidget* now);
    void runExit(QWidget* control);

    QWidget* m_form;
    QPointer<QWidget> m_active;
    std::map<const QWidget*, std::function<void()>> m_handlers;
};

} // namespace quillet::ui
