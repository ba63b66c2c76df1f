// quillet-cli: shows a character save file, the differences between two,
// what the game would refuse in some, or where items lie across many.
// Exit codes: 0 done (diff: no differences; check: no problems; find:
// something found), 1 differences, problems or nothing found, 2 a file
// cannot be read, the output cannot be written or the command line is wrong.

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTextStream>

#include "CharacterCheck.h"
#include "CharacterComparison.h"
#include "CharacterDocument.h"
#include "CharacterFile.h"
#include "CharacterReport.h"
#include "CheckReport.h"
#include "FindReport.h"
#include "ItemSearch.h"
#include "SaveFileAdmission.h"
#include "TerminalText.h"
#include "VaultFile.h"

namespace {

constexpr int ExitDone = 0;
constexpr int ExitDifferent = 1; // diff: differences; check: a problem; find: nothing found
constexpr int ExitTrouble = 2;

// With standard output closed, the first file opened would take its number
// and receive the output. A read-only /dev/null in its place makes every
// write fail instead, so the end can report it.
void holdClosedStandardStreams()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1)
            continue;
        const int held = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (held >= 0 && held != fd) {
            ::dup2(held, fd);
            ::close(held);
        }
    }
}

// A path named *.json is read as a vault file, not as a save file.
bool isVaultName(const QByteArray& path)
{
    return path.toLower().endsWith(".json");
}

// Adds the vault's matching items after the save files' hits, or the reason
// the file is no vault to the unreadable ones.
void searchVault(const std::string& path, const quillet::ItemQuery& query, quillet::ItemSearchResult& result)
{
    const QString name = QFile::decodeName(QByteArray::fromStdString(path));
    QFile file(name);
    const QString shortName = QFileInfo(name).fileName();
    if (!file.open(QIODevice::ReadOnly)) {
        result.unreadable.push_back({path, QStringLiteral("%1: %2.").arg(shortName, file.errorString()).toStdString()});
        return;
    }
    static const quillet::ItemSizeTables sizes = quillet::buildItemSizeTables(false);
    const quillet::ui::VaultRead read = quillet::ui::parseVault(file.readAll(), sizes);
    if (!read.problem.isEmpty()) {
        result.unreadable.push_back({path, QStringLiteral("%1 is not a vault: %2.").arg(shortName, read.problem).toStdString()});
        return;
    }
    auto vault = std::make_shared<const quillet::SearchedFile>(quillet::searchedVault(path, read.pages));
    const std::size_t index = result.files.size();
    result.files.push_back(vault);
    for (const quillet::SearchHit& hit : quillet::filterItems({vault}, query))
        result.hits.push_back({index, hit.item});
}

void write(const QString& text) { std::fputs(text.toUtf8().constData(), stdout); }

int usageError(const QCommandLineParser& parser, const QString& reason)
{
    QTextStream err(stderr);
    err << "quillet-cli: " << reason << "\n\n" << parser.helpText();
    return ExitTrouble;
}

// A file named by its bytes, as the system knows it: Qt decodes arguments as
// UTF-8, which would lose a name in another encoding. A file that is not a
// save file is refused as the editor refuses it; why follows on a second line
// (and in `reason`, for the JSON output).
std::optional<quillet::CharacterDocument> load(const QByteArray& file, QString* reason = nullptr)
{
    quillet::CharacterDocument doc;
    quillet::SaveFileRefusal refusal;
    if (quillet::CharacterFile().load(file.toStdString(), doc, &refusal) != quillet::LoadResult::Loaded) {
        const QString why = quillet::cli::fileNameText(QByteArray::fromStdString(refusal.reason));
        QTextStream(stderr) << "quillet-cli: cannot read " << quillet::cli::fileNameText(file) << '\n'
                            << "quillet-cli: " << why << '\n';
        if (reason != nullptr)
            *reason = why;
        return std::nullopt;
    }
    return doc;
}

// The bytes each positional argument was given as. Options are ASCII, so an
// option that equals a positional argument also has its bytes, and matching
// in order cannot pick the wrong ones.
QList<QByteArray> rawPositional(char** argv, const QStringList& arguments, const QStringList& positional)
{
    QList<QByteArray> raw;
    qsizetype next = 1;
    for (const QString& argument : positional) {
        while (next < arguments.size() && arguments[next] != argument)
            ++next;
        raw << (next < arguments.size() ? QByteArray(argv[next++]) : QFile::encodeName(argument));
    }
    return raw;
}

void print(const QStringList& lines)
{
    for (const QString& line : lines)
        write(quillet::cli::escapeControls(line) + u'\n');
}

void print(const QJsonObject& object)
{
    std::fputs(QJsonDocument(object).toJson(QJsonDocument::Indented).constData(), stdout);
}

int run(char** argv)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Shows a Varkan II character save file, what differs between two,\n"
                       "what the game would refuse in some, or where items lie across many.\n\n"
                       "  show FILE       every field, skill, act, waypoint, quest and item\n"
                       "  diff A B        the differences from A to B, by area\n"
                       "  check FILE...   per file, the problems (the game crashes on them,\n"
                       "                  refuses or resets them) and notes (odd but harmless)\n"
                       "  find PATH...    the items in save files and folders (with their\n"
                       "                  subfolders) and vault files (*.json), one line\n"
                       "                  each: file, place, type\n\n"
                       "Exit codes: 0 done (diff: no differences; check: no problems;\n"
                       "find: something found), 1 differences, problems or nothing found,\n"
                       "2 a file cannot be read (check and find go on with the others),\n"
                       "the output cannot be written or the command line is wrong."));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption jsonOption(QStringLiteral("json"), QStringLiteral("Print one JSON document."));
    parser.addOption(jsonOption);
    const QCommandLineOption typeOption(
        QStringLiteral("type"),
        QStringLiteral("find: items whose type name or id (\"0x119\" or 281) holds TEXT, in any case."),
        QStringLiteral("TEXT"));
    parser.addOption(typeOption);
    const QCommandLineOption containerOption(
        QStringLiteral("container"),
        QStringLiteral("find: items in NAME: stash, inventory, cube, belt, equipped, outside (in no grid or "
                       "slot) or any."),
        QStringLiteral("NAME"));
    parser.addOption(containerOption);
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("show, diff, check or find"));
    parser.addPositionalArgument(QStringLiteral("files"),
                                 QStringLiteral("FILE for show; A B for diff; FILE... for check; PATH... for find"),
                                 QStringLiteral("FILE..."));

    if (!parser.parse(QCoreApplication::arguments()))
        return usageError(parser, parser.errorText());
    if (parser.isSet(helpOption) || parser.isSet(QStringLiteral("help-all"))) {
        write(parser.helpText());
        return ExitDone;
    }
    if (parser.isSet(versionOption)) {
        write(QStringLiteral("quillet-cli %1\n").arg(QCoreApplication::applicationVersion()));
        return ExitDone;
    }

    const QStringList args = parser.positionalArguments();
    const QList<QByteArray> raw = rawPositional(argv, QCoreApplication::arguments(), args);
    const QString command = args.value(0);
    const bool json = parser.isSet(jsonOption);
    if (command != QLatin1String("find")) {
        for (const QCommandLineOption* findOnly : {&typeOption, &containerOption})
            if (parser.isSet(*findOnly))
                return usageError(parser, QStringLiteral("--%1 is for find").arg(findOnly->names().first()));
    }
    if (command == QLatin1String("show")) {
        if (args.size() != 2)
            return usageError(parser, QStringLiteral("show takes one file"));
        const auto doc = load(raw[1]);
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
        const auto a = load(raw[1]);
        const auto b = load(raw[2]);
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
        for (qsizetype i = 1; i < args.size(); ++i) {
            const QString& file = args[i];
            QString reason;
            const auto doc = load(raw[i], &reason);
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
                print(quillet::cli::checkText(quillet::cli::fileNameText(raw[i]), findings));
        }
        if (json)
            print(QJsonObject{{QStringLiteral("files"), files}});
        return unreadable ? ExitTrouble : problem ? ExitDifferent : ExitDone;
    }
    if (command == QLatin1String("find")) {
        if (args.size() < 2)
            return usageError(parser, QStringLiteral("find takes one file or folder or more"));
        quillet::ItemQuery query;
        query.text = parser.value(typeOption).toStdString();
        if (parser.isSet(containerOption)) {
            const auto container = quillet::containerFilterNamed(parser.value(containerOption).toStdString());
            if (!container)
                return usageError(parser, QStringLiteral("unknown container: %1").arg(parser.value(containerOption)));
            query.container = *container;
        }
        std::vector<std::string> paths;
        std::vector<std::string> vaults;
        for (qsizetype i = 1; i < raw.size(); ++i)
            (isVaultName(raw[i]) ? vaults : paths).push_back(raw[i].toStdString());
        quillet::ItemSearchCache cache;
        quillet::ItemSearchResult result = quillet::searchItems(paths, query, cache);
        for (const std::string& vault : vaults)
            searchVault(vault, query, result);
        for (const quillet::UnreadableFile& file : result.unreadable)
            QTextStream(stderr) << "quillet-cli: cannot read " << quillet::cli::fileNameText(QByteArray::fromStdString(file.path))
                                << '\n'
                                << "quillet-cli: " << quillet::cli::fileNameText(QByteArray::fromStdString(file.reason))
                                << '\n';
        if (json)
            print(quillet::cli::findJson(result));
        else
            print(quillet::cli::findText(result));
        return !result.unreadable.empty() ? ExitTrouble : result.hits.empty() ? ExitDifferent : ExitDone;
    }
    return usageError(parser, command.isEmpty() ? QStringLiteral("no command given")
                                                : QStringLiteral("unknown command: %1").arg(command));
}

} // namespace

int main(int argc, char* argv[])
{
    holdClosedStandardStreams();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quillet-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUILLET_VERSION));
    const int code = run(argv);
    // A full disk or a closed pipe must not pass for a complete report.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fputs("quillet-cli: cannot write output\n", stderr);
        return ExitTrouble;
    }
    return code;
}
