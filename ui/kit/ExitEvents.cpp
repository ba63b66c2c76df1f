#include "ExitEvents.h"

#include <QApplication>
#include <QWidget>

namespace quillet::ui {

ExitEvents::ExitEvents(QWidget* form) : QObject(form), m_form(form)
{
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { focusChanged(now); });
}

void ExitEvents::setExitHandler(QWidget* control, std::function<void()> handler)
{
    m_handlers[control] = std::move(handler);
}

void ExitEvents::focusChanged(QWidget* now)
{
    // The form itself taking the focus (its frame clicked) is no control.
    if (now == nullptr || now == m_active || now == m_form || !m_form->isAncestorOf(now))
        return;
    QWidget* left = m_active;
    // Recorded before the handler runs, so focus moves the handler causes
    // (a message box and back) are not taken for another exit.
    m_active = now;
    runExit(left);
}

void ExitEvents::commitActiveControl()
{
    QWidget* left = m_active;
    m_active = nullptr;
    if (left != nullptr && left->hasFocus())
        left->clearFocus();
    runExit(left);
}

void ExitEvents::runExit(QWidget* control)
{
    if (control == nullptr)
        return;
    const auto it = m_handlers.find(control);
    if (it != m_handlers.end()) {
        auto handler = it->second; // a handler may change the table
        handler();
    }
}

} // namespace quillet::ui
