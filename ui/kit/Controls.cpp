/*
 * Builds the common Qt controls, each named by a design name set as its objectName, and hands each
 * back with no parent, so the caller must put it in a layout or give it a parent. One helper swaps
 * a list's style so that its open popup scrolls.
 */
#include "Controls.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>

#include "TypingLimit.h"

namespace quillet::ui {

QLineEdit* makeEdit(const char* name, int typingLimit)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(QLatin1String(name));
    // Zero or a negative limit leaves the edit free.
    if (typingLimit > 0)
        setTypingLimit(edit, typingLimit);
    return edit;
}

QComboBox* makeList(const char* name, const QStringList& entries)
{
    auto* list = new QComboBox;
    list->setObjectName(QLatin1String(name));
    list->addItems(entries);
    // Adding items to an empty list makes the first one current; -1 undoes that so nothing starts
    // chosen.
    list->setCurrentIndex(-1);
    return list;
}

namespace {

// Some styles open a list as a menu over the whole screen, ignoring the
// number of lines it should show; this one keeps the list's own popup.
class ScrollingPopupStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        // Zero asks for the plain scrolling popup rather than a menu-style one; every other hint
        // goes to the wrapped style.
        if (hint == SH_ComboBox_Popup)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

void limitOpenListLines(QComboBox* list, int lines)
{
    // The proxy wraps a fresh copy of the application's current style, so the list looks the same.
    // Parenting the proxy to the list deletes it along with the list.
    auto* style = new ScrollingPopupStyle(QApplication::style()->name());
    style->setParent(list);
    list->setStyle(style);
    // This takes effect only because the style above keeps the scrolling popup.
    list->setMaxVisibleItems(lines);
}

QCheckBox* makeCheckBox(const char* name, const QString& caption)
{
    auto* box = new QCheckBox(caption);
    box->setObjectName(QLatin1String(name));
    return box;
}

QLabel* makeLabel(const QString& text, QWidget* buddy)
{
    auto* label = new QLabel(text);
    label->setBuddy(buddy);
    return label;
}

QPushButton* makeButton(const char* name, const QString& caption)
{
    auto* button = new QPushButton(caption);
    button->setObjectName(QLatin1String(name));
    return button;
}

} // namespace quillet::ui
