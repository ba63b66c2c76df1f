/*
 * Turns a command line into the files to open, both from the arguments a QApplication leaves and
 * from the raw argv before Qt starts.
 */
#include "CommandLine.h"

namespace quillet::ui {

QStringList filesFromArguments(const QStringList& arguments)
{
    // Drops the program name; for "quillet", "--", "a" only "a" remains.
    QStringList files = arguments.mid(1);
    if (!files.isEmpty() && files.constFirst() == QLatin1String("--"))
        files.removeFirst();
    return files;
}

std::optional<QStringList> filesBeforeStart(int argc, char** argv)
{
    QStringList arguments;
    bool afterDashes = false;
    for (int i = 0; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        // Only a "--" in first place is allowed; any other dash argument before it could be a Qt
        // option, so the whole line is refused, while after it "-x" is a file.
        if (i > 0 && !afterDashes && argument.startsWith(QLatin1Char('-'))) {
            if (i == 1 && argument == QLatin1String("--"))
                afterDashes = true;
            else
                return std::nullopt;
        }
        arguments << argument;
    }
    return filesFromArguments(arguments);
}

} // namespace quillet::ui
