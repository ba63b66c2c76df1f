/*
 * Drives Qt controls as a user would, focus first and then key or choice events, so the widgets'
 * own focus, edit and activation handlers run; typeAndLeave is typeInto followed by leaveTo.
 */
#include <gtest/gtest.h>

#include "UiTestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

namespace quillet::testing {

void showActive(QWidget& window)
{
    window.show();
    window.activateWindow();
    // An assertion in a void helper ends only the helper; the calling test goes on unless it
    // checks for a fatal failure.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

void typeInto(QLineEdit* box, const QString& text)
{
    box->setFocus(Qt::OtherFocusReason);
    box->selectAll();
    // The old text goes out through a Delete key, so edit handlers see that change too.
    QTest::keyClick(box, Qt::Key_Delete);
    // Key events carrying the text, so letters outside ASCII arrive as typed.
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(box, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(box, &release);
    }
}

void leaveTo(QWidget* next)
{
    next->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
}

void typeAndLeave(QLineEdit* box, const QString& text, QWidget* next)
{
    typeInto(box, text);
    leaveTo(next);
}

void choose(QComboBox* list, int index)
{
    list->setFocus(Qt::OtherFocusReason);
    list->setCurrentIndex(index);
    // setCurrentIndex never emits activated, which Qt sends only for a user's choice, so it is
    // emitted here, even when the index did not change.
    emit list->activated(index);
}

} // namespace quillet::testing
