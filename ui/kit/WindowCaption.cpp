#include "WindowCaption.h"

#include <QWidget>

namespace quillet::ui {

namespace {

const QString Placeholder = QStringLiteral("[*]");

} // namespace

QString withModifiedMark(const QString& name)
{
    // Qt reads a doubled placeholder as the text "[*]".
    QString escaped = name;
    escaped.replace(Placeholder, Placeholder + Placeholder);
    return escaped + Placeholder;
}

QString shownCaption(const QWidget* window)
{
    // As Qt's title bars read it: in a run of placeholders the pairs are
    // text, and an odd one left over is the mark.
    QString caption = window->windowTitle();
    qsizetype index = caption.indexOf(Placeholder);
    while (index >= 0) {
        qsizetype end = index + Placeholder.size();
        int count = 1;
        while (caption.indexOf(Placeholder, end) == end) {
            ++count;
            end += Placeholder.size();
        }
        if (count % 2 != 0) {
            const qsizetype last = end - Placeholder.size();
            caption.replace(last, Placeholder.size(), window->isWindowModified() ? QStringLiteral("*") : QString());
            end = last + (window->isWindowModified() ? 1 : 0);
        }
        index = caption.indexOf(Placeholder, end);
    }
    return caption.replace(Placeholder + Placeholder, Placeholder);
}

} // namespace quillet::ui
