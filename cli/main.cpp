// quillet-cli: shows a character save file, the differences between two, or
// what the game would refuse in some.
// Exit codes: 0 done (diff: no differences; check: no problems), 1
// differences or problems, 2 a file cannot be read or the command line is
// wrong.

#include <cstdio>
#include <optional>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTextStream>

#include "CharacterCheck.h"
#include "CharacterComparison.h"
#include "CharacterDocument.h"
#include "CharacterReport.h"
#include "CheckReport.h"

namespace {

constexpr int ExitDone = 0;
constexpr int ExitDifferent = 1; // diff: differences; check: a problem
constexpr int ExitTrouble = 2;

int usageError(const QCommandLineParser& parser, const QString& reason)
{
    QTextStream err(stderr);
    err << "quillet-cli: " << reason << "\n\n" << parser.helpText();
    return ExitTrouble;
}

// A file that is not a save file is refused as the editor refuses it; why
// follows on a second line (and in `reason`, for the JSON output).
std::optional<quillet::CharacterDocument> load(const QString& file, QString* reason = nullptr)
{
    quillet::CharacterDocument doc;
    quillet::SaveFileRefusal refusal;
    if (doc.Load(file.toStdString(), &refusal) != quillet::LoadResult::Loaded) {
        const QString why = QString::fromStdString(refusal.reason);
        QTextStream(stderr) << "quillet-cli: cannot read " << file << '\n' << "quillet-cli: " << why << '\n';
        if (reason != nullptr)
            *reason = why;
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
        QStringLiteral("Shows a Varkan II character save file, what differs between two,\n"
                       "or what the game would refuse in some.\n\n"
                       "  show FILE       every field, skill, act, waypoint, quest and item\n"
                       "  diff A B        the differences from A to B, by area\n"
                       "  check FILE...   per file, the problems (the game crashes on them,\n"
                       "                  refuses or resets them) and notes (odd but harmless)\n\n"
                       "Exit codes: 0 done (diff: no differences; check: no problems),\n"
                       "1 differences or problems, 2 a file cannot be read (check goes on\n"
                       "with the others) or the command line is wrong."));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption jsonOption(QStringLiteral("json"), QStringLiteral("Print one JSON document."));
    parser.addOption(jsonOption);
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("show, diff or check"));
    parser.addPositionalArgument(QStringLiteral("files"),
                                 QStringLiteral("FILE for show; A B for diff; FILE... for check"),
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
    if (command == QLatin1String("check")) {
        if (args.size() < 2)
            return usageError(parser, QStringLiteral("check takes one file or more"));
        bool unreadable = false;
        bool problem = false;
        QJsonArray files;
        for (const QString& file : args.mid(1)) {
            QString reason;
            const auto doc = load(file, &reason);
            if (!doc) {
                unreadable = true;
                files.append(QJsonObject{{QStringLiteral("file"), file},
                                         {QStringLiteral("error"), QStringLiteral("cannot read")},
                                         {QStringLiteral("reason"), reason}});
                continue;
            }
            const auto findings = quillet::checkCharacter(*doc);
            problem = problem || quillet::hasProblem(findings);
            if (json)
                files.append(quillet::cli::checkJson(file, findings));
            else
                print(quillet::cli::checkText(file, findings));
        }
        if (json)
            print(QJsonObject{{QStringLiteral("files"), files}});
        return unreadable ? ExitTrouble : problem ? ExitDifferent : ExitDone;
    }
    return usageError(parser, command.isEmpty() ? QStringLiteral("no command given")
                                                : QStringLiteral("unknown command: %1").arg(command));
}
