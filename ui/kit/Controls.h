#pragma once

#include <QStringList>

class QCheckBox;
class QLabel;
class QWidget;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace quillet::ui {

// Controls made with their design name as objectName, so tests and tools
// find them by it.
QLineEdit* makeEdit(const char* name, int typingLimit = 0); // 0: no limit
QComboBox* makeList(const char* name, const QStringList& entries); // nothing chosen
// An open list shows at most `lines` entries and scrolls the rest, whatever
// the style would do.
void limitOpenListLines(QComboBox* list, int lines);
QCheckBox* makeCheckBox(const char* name, const QString& caption);
// A label whose access letter moves the focus to its control.
QLabel* makeLabel(const QString& text, QWidget* buddy);
// A list's entries from a table of C strings.
template <typename Names>
QStringList listOf(const Names& names)
{
    QStringList list;
    for (const char* name : names)
        list << QLatin1String(name);
    return list;
}
QPushButton* makeButton(const char* name, const QString& caption);

} // namespace quillet::ui
