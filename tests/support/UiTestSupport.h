#pragma once

// Test support for the windows: dialogs answered in code, and small helpers
// that drive controls the way a user does.

#include <deque>
#include <functional>
#include <ostream>
#include <vector>

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QString>
#include <QWidget>

#include "kit/Dialogs.h"

// Failed comparisons of texts print the texts.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace quillet::testing {

struct ShownMessage {
    QString caption;
    QString text;
    ui::MessageIcon icon;
};

// Installed for the life of a test: records every message box and answers
// file dialogs from a queue (an empty answer is a cancel).
class FakeDialogs : public ui::DialogSeam {
public:
    FakeDialogs() { ui::setDialogs(this); }
    ~FakeDialogs() override { ui::setDialogs(nullptr); }

    void showMessage(QWidget*, const QString& caption, const QString& text, ui::MessageIcon icon) override
    {
        messages.push_back({caption, text, icon});
        if (onMessage)
            onMessage();
    }
    bool askYesNo(QWidget*, const QString& caption, const QString& text) override
    {
        questions.push_back({caption, text, ui::MessageIcon::None});
        if (yesNoAnswers.empty())
            return false;
        const bool answer = yesNoAnswers.front();
        yesNoAnswers.pop_front();
        return answer;
    }
    QString askChoice(QWidget*, const QString& caption, const QString& text, const QStringList& buttons,
                      const QString& defaultButton) override
    {
        questions.push_back({caption, text, ui::MessageIcon::None});
        offered.push_back(buttons);
        defaults.push_back(defaultButton);
        if (choices.empty())
            return buttons.contains(QStringLiteral("Discard")) ? QStringLiteral("Discard") : QStringLiteral("Cancel");
        QString answer = choices.front();
        choices.pop_front();
        return answer;
    }
    QString chooseFile(QWidget*, const ui::FileDialogRequest& request) override
    {
        requests.push_back(request);
        if (answers.empty())
            return {};
        QString answer = answers.front();
        answers.pop_front();
        return answer;
    }

    // Records the window and lets the test work it (onModal); without one,
    // it is closed as Escape would.
    int runModal(QDialog& dialog) override
    {
        modals.push_back(dialog.windowTitle());
        return onModal ? onModal(dialog) : 0;
    }

    std::vector<ShownMessage> messages;
    std::vector<ShownMessage> questions;
    std::deque<bool> yesNoAnswers; // an empty queue answers No
    std::vector<QStringList> offered;
    // The button Enter would press, for each question asked.
    std::vector<QString> defaults;
    std::deque<QString> choices; // an empty queue answers Discard where offered, else Cancel
    std::vector<ui::FileDialogRequest> requests;
    std::deque<QString> answers;
    std::function<void()> onMessage; // runs while the "box" is up
    QStringList modals; // the titles of the question windows shown
    std::function<int(QDialog&)> onModal;
};

// The named control inside a window; fails the test when it is missing.
template <typename T>
T* control(QWidget* window, const char* name)
{
    T* found = window->findChild<T*>(QLatin1String(name));
    if (found == nullptr)
        ADD_FAILURE() << "no control " << name;
    return found;
}

// Shows the window and makes it the active one, as it is in front of a user;
// focus changes, and so exit events, need an active window.
void showActive(QWidget& window);

// Puts the focus in the box, replaces its text as typed keys and leaves it
// for another control of the same window, which fires its exit handler.
void typeInto(QLineEdit* box, const QString& text);
void leaveTo(QWidget* next);
void typeAndLeave(QLineEdit* box, const QString& text, QWidget* next);
// A user's choice from a drop-down list.
void choose(QComboBox* list, int index);

} // namespace quillet::testing
