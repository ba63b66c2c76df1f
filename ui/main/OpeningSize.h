#pragma once

#include <optional>

#include <QSize>
#include <QString>

class QMdiArea;
class QWidget;

namespace quillet::ui {

// What the main window needs to open at the right size: a character
// window's natural size and the cascade step, both inside the window area.
struct OpeningSize {
    QSize natural;
    int step = 0;
    bool operator==(const OpeningSize&) const = default;
};

// Measuring means building a whole character window, a third of start-up,
// so the measure is remembered between runs: for this build of the program
// with this Qt, style, font and screen density, which is all it depends on.
// Anything else (another build, a torn or strange file) measures again.
class OpeningSizeMemory {
public:
    // With no file name nothing is remembered.
    explicit OpeningSizeMemory(QString fileName = {}) : m_fileName(std::move(fileName)) {}
    // $XDG_STATE_HOME/quillet/opening-size, or under ~/.local/state; empty
    // when neither names a folder.
    static QString defaultFileName();

    std::optional<OpeningSize> recall(const QString& key) const;
    // Best effort: a size that cannot be kept is measured again next time.
    void remember(const QString& key, OpeningSize size) const;

private:
    QString m_fileName;
};

// Measures a new character window inside the area, where a child has its
// title bar and frame.
OpeningSize measureOpeningSize(QMdiArea* area);

// What the measure depends on, for the window about to be shown.
QString openingSizeKey(const QWidget* window);

} // namespace quillet::ui
