#include "Controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "TypingLimit.h"

namespace quillet::ui {

QLineEdit* makeEdit(const char* name, int typingLimit)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(QLatin1String(name));
    if (typingLimit > 0)
        setTypingLimit(edit, typingLimit);
    return edit;
}

QComboBox* makeList(const char* name, const QStringList& entries)
{
    auto* list = new QComboBox;
    list->setObjectName(QLatin1String(name));
    list->addItems(entries);
    list->setCurrentIndex(-1);
    return list;
}

QCheckBox* makeCheckBox(const char* name, const QString& caption)
{
    auto* box = new QCheckBox(caption);
    box->setObjectName(QLatin1String(name));
    return box;
}

QPushButton* makeButton(const char* name, const QString& caption)
{
    auto* button = new QPushButton(caption);
    button->setObjectName(QLatin1String(name));
    return button;
}

} // namespace quillet::ui
