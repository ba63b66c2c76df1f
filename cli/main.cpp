// quillet-cli: shows a character save file, or the differences between two.
// Exit codes: 0 done (diff: no differences), 1 differences, 2 a file cannot
// be read or the command line is wrong.

#include <cstdio>
#include <optional>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QTextStream>

#include "CharacterComparison.h"
#include "CharacterDocument.h"
#include "CharacterReport.h"

namespace {

constexpr int ExitDone = 0;
constexpr int ExitDifferent = 1;
constexpr int ExitTrouble = 2;

int usageError(const QCommandLineParser& parser, const QString& reason)
{
    QTextStream err(stderr);
    err << "quillet-cli: " << reason << "\n\n" << parser.helpText();
    return ExitTrouble;
}

std::optional<quillet::CharacterDocument> load(const QString& file)
{
    quillet::CharacterDocument doc;
    if (doc.Load(file.toStdString()) != quillet::LoadResult::Loaded) {
        QTextStream(stderr) << "quillet-cli: cannot read " << file << '\n';
        return std::nullopt;
    }
    return doc;
}

void print(const QStringList& lines)
{
    QTextStream out(stdout);
    for (const QString& line : lines)
        out << line << '\n';
}

void print(const QJsonObject& object)
{
    std::fputs(QJsonDocument(object).toJson(QJsonDocument::Indented).constData(), stdout);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quillet-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUILLET_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Shows a Varkan II character save file, or what differs between two.\n\n"
                       "  show FILE   every field, skill, act, waypoint, quest and item\n"
                       "  diff A B    the differences from A to B, by area\n\n"
                       "Exit codes: 0 done (diff: no differences), 1 differences,\n"
                       "2 a file cannot be read or the command line is wrong."));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption jsonOption(QStringLiteral("json"), QStringLiteral("Print one JSON document."));
    parser.addOption(jsonOption);
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("show or diff"));
    parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("FILE for show; A B for diff"),
                                 QStringLiteral("FILE..."));

    if (!parser.parse(QCoreApplication::arguments()))
        return usageError(parser, parser.errorText());
    if (parser.isSet(helpOption) || parser.isSet(QStringLiteral("help-all"))) {
        QTextStream(stdout) << parser.helpText();
        return ExitDone;
    }
    if (parser.isSet(versionOption)) {
        QTextStream(stdout) << "quillet-cli " << QCoreApplication::applicationVersion() << '\n';
        return ExitDone;
    }

    const QStringList args = parser.positionalArguments();
    const QString command = args.value(0);
    const bool json = parser.isSet(jsonOption);
    if (command == QLatin1String("show")) {
        if (args.size() != 2)
            return usageError(parser, QStringLiteral("show takes one file"));
        const auto doc = load(args[1]);
        if (!doc)
            return ExitTrouble;
        if (json)
            print(quillet::cli::showJson(args[1], *doc));
        else
            print(quillet::cli::showText(*doc));
        return ExitDone;
    }
    if (command == QLatin1String("diff")) {
        if (args.size() != 3)
            return usageError(parser, QStringLiteral("diff takes two files"));
        const auto a = load(args[1]);
        const auto b = load(args[2]);
        if (!a || !b)
            return ExitTrouble;
        const auto changes = quillet::compareCharacters(*a, *b);
        if (json)
            print(quillet::cli::diffJson(args[1], args[2], changes));
        else
            print(quillet::cli::diffText(changes));
        return changes.empty() ? ExitDone : ExitDifferent;
    }
    return usageError(parser, command.isEmpty() ? QStringLiteral("no command given")
                                                : QStringLiteral("unknown command: %1").arg(command));
}
