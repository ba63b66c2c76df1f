#pragma once

#include <QDialog>

#include "CharacterDocument.h"

class QTreeWidget;

namespace quillet::ui {

// A list, in words and grouped by area, of how one character differs from
// another: what a save would change, or how the character differs from
// another save file. Shows "No changes" when they are the same.
class ChangeListDialog : public QDialog {
    Q_OBJECT

public:
    ChangeListDialog(const QString& title, const CharacterDocument& before, const CharacterDocument& after,
                     QWidget* parent = nullptr);

    // The lines shown, areas as headings, for tests.
    QStringList lines() const;

private:
    QTreeWidget* m_list = nullptr;
};

} // namespace quillet::ui
