/*
 * Measures, keys and caches the size a new character window needs inside the main window's area.
 * openingSizeKey joins everything the measurement depends on into a single line. recall returns
 * the cached numbers only when the file's first line equals that key, and remember replaces the
 * file as a whole with the key and new numbers. measureOpeningSize builds a throwaway window on a
 * blank session and reads its natural size and the title-bar height.
 */
#include "OpeningSize.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QSaveFile>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include "character/TMDIChild.h"
#include "kit/SubWindowPlacement.h"
#include "session/CharacterSession.h"

namespace quillet::ui {

namespace {

// A line of text; the file never holds more than a key and four numbers.
constexpr qint64 MostBytes = 4096;

} // namespace

QString OpeningSizeMemory::defaultFileName()
{
    // Only an absolute path counts; a relative or empty XDG_STATE_HOME falls back to HOME, and
    // without an absolute HOME nothing is remembered.
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (!base.startsWith(QLatin1Char('/'))) {
        const QString home = qEnvironmentVariable("HOME");
        if (!home.startsWith(QLatin1Char('/')))
            return {};
        base = home + QStringLiteral("/.local/state");
    }
    return base + QStringLiteral("/quillet/opening-size");
}

std::optional<OpeningSize> OpeningSizeMemory::recall(const QString& key) const
{
    if (m_fileName.isEmpty())
        return std::nullopt;
    QFile file(m_fileName);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // At most MostBytes are read, so a huge file is never loaded whole; a truncated one fails the
    // checks below.
    const QStringList lines = QString::fromUtf8(file.read(MostBytes)).split(QLatin1Char('\n'));
    if (lines.size() < 2 || lines[0] != key)
        return std::nullopt;
    const QStringList numbers = lines[1].split(QLatin1Char(' '));
    // The second line holds width, height and step separated by single spaces; the trailing
    // newline yields an empty third line, which is never looked at.
    if (numbers.size() != 3)
        return std::nullopt;
    int values[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        values[i] = numbers[i].toInt(&ok);
        // Each number must lie from 0 to 100000: "640 480 22" passes, while "640 -1 22" and "640
        // 480" do not.
        if (!ok || values[i] < 0 || values[i] > 100000)
            return std::nullopt;
    }
    // A zero width or height is refused, while a zero step is kept.
    if (values[0] == 0 || values[1] == 0)
        return std::nullopt;
    return OpeningSize{QSize(values[0], values[1]), values[2]};
}

void OpeningSizeMemory::remember(const QString& key, OpeningSize size) const
{
    if (m_fileName.isEmpty())
        return;
    QDir().mkpath(QFileInfo(m_fileName).absolutePath());
    // QSaveFile writes to a temporary file and replaces the old one only on commit, so a reader
    // never sees half a file and a failed write leaves the old one.
    QSaveFile file(m_fileName);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(key.toUtf8() + '\n'
               + QStringLiteral("%1 %2 %3\n").arg(size.natural.width()).arg(size.natural.height()).arg(size.step).toUtf8());
    file.commit();
}

QString openingSizeKey(const QWidget* window)
{
    // The program file's time stands for its build, so a rebuilt program
    // with other windows measures again.
    const QFileInfo program(QCoreApplication::applicationFilePath());
    const QScreen* screen = window->screen();
    // Fields are joined with '|' and newlines become spaces, because recall compares the key with
    // the file's first line only.
    return QStringList{
        program.absoluteFilePath(),
        QString::number(program.lastModified().toMSecsSinceEpoch()),
        QString::fromLatin1(qVersion()),
        window->style()->name(),
        window->font().toString(),
        screen != nullptr ? QString::number(screen->logicalDotsPerInch()) : QString(),
        screen != nullptr ? QString::number(screen->devicePixelRatio()) : QString(),
    }.join(QLatin1Char('|')).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

OpeningSize measureOpeningSize(QMdiArea* area)
{
    // A blank session keeps the measurement independent of any open character.
    CharacterSession blank;
    TMDIChild measure(&blank);
    OpeningSize measured;
    {
        // The area's signals are blocked while the window is briefly inside it, so nothing reacts
        // to it being added or removed.
        const QSignalBlocker quiet(area);
        area->addSubWindow(&measure);
        measured.natural = naturalSize(&measure);
        // It must leave the area before the scope ends, since the window is a local destroyed at
        // the end of this call.
        area->removeSubWindow(&measure);
    }
    // Room for a second window one cascade step further, so it does not
    // land exactly on the first, where the screen has it.
    measured.step = measure.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &measure);
    return measured;
}

} // namespace quillet::ui
