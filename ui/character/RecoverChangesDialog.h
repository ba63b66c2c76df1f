#pragma once

#include <optional>
#include <vector>

#include <QDialog>
#include <QString>
#include <QStringList>

#include "CharacterDocument.h"

class QPushButton;
class QTreeWidget;

namespace quillet::ui {

// One character whose edits were kept aside and can be had back.
struct RecoverRow {
    QString file;     // where it lives, or "New character"
    QString lastEdit; // when the edits were kept
    QString changes;  // what they change, in a few words
    QString note;     // anything else the player must know before choosing
    // For Compare: the file as it is now (none when there is no file to
    // compare with), and the character offered back.
    std::optional<CharacterDocument> onDisk;
    CharacterDocument recovered;
    // The file was saved by someone else since: Compare shows both ways.
    bool bothWays = false;
};

enum class RecoverChoice { Later, Recover, Discard };

// "Recover unsaved changes": one row per character, and Recover, Discard or
// Later for the rows chosen. Each choice takes its rows off the list; the
// window closes when none is left, and rows left when it is closed are
// Later. Compare lists the differences of the current row.
class RecoverChangesDialog : public QDialog {
    Q_OBJECT

public:
    explicit RecoverChangesDialog(std::vector<RecoverRow> rows, QWidget* parent = nullptr);

    // For every row given, in order, what the player chose.
    const std::vector<RecoverChoice>& choices() const { return m_choices; }
    // The rows still listed, columns joined by " | ", for tests.
    QStringList rowTexts() const;

private:
    void choose(RecoverChoice choice);
    void compare();
    void updateButtons();
    void fitToRows();

    std::vector<RecoverRow> m_rows;
    std::vector<RecoverChoice> m_choices;
    QTreeWidget* m_list = nullptr;
    QPushButton* m_recover = nullptr;
    QPushButton* m_discard = nullptr;
    QPushButton* m_later = nullptr;
    QPushButton* m_compare = nullptr;
};

} // namespace quillet::ui
