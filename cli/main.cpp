// quillet-cli: shows a character save file, the differences between two,
// what the game would refuse in some, or where items lie across many.
// Exit codes: 0 done (diff: no differences; check: no problems; find:
// something found), 1 differences, problems or nothing found, 2 a file
// cannot be read, the output cannot be written or the command line is wrong.

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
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
#include "GameSizes.h"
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
    const quillet::ItemSizeTables& sizes = quillet::gameItemSizes();
    // One byte beyond the largest vault is enough to refuse a larger file.
    const QByteArray bytes = file.read(static_cast<qint64>(quillet::VaultFileMaxSize) + 1);
    const quillet::VaultRead read =
        quillet::parseVault(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), sizes);
    if (!read.problem.empty()) {
        result.unreadable.push_back(
            {path, QStringLiteral("%1 is not a vault: %2.").arg(shortName, QString::fromStdString(read.problem)).toStdString()});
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

// The options every command is parsed with; --type and --container are for
// find alone.
struct Options {
    QCommandLineOption help;
    QCommandLineOption version;
    QCommandLineOption json{QStringLiteral("json"), QStringLiteral("Print one JSON document.")};
    QCommandLineOption type{QStringLiteral("type"),
                            QStringLiteral("find: items whose type name or id (\"0x119\" or 281) holds TEXT, in any case."),
                            QStringLiteral("TEXT")};
    QCommandLineOption container{
        QStringLiteral("container"),
        QStringLiteral("find: items in NAME: stash, inventory, cube, belt, equipped, outside (in no grid or "
                       "slot) or any."),
        QStringLiteral("NAME")};
};

// What a command is run with: the files after its name, as text and as the
// bytes the system knows them by, and the parsed command line.
struct Invocation {
    const QCommandLineParser& parser;
    const Options& options;
    QStringList files;
    QList<QByteArray> raw;

    bool json() const { return parser.isSet(options.json); }
};

int showCommand(const Invocation& in)
{
    const auto doc = load(in.raw[0]);
    if (!doc)
        return ExitTrouble;
    if (in.json())
        print(quillet::cli::showJson(in.files[0], *doc));
    else
        print(quillet::cli::showText(*doc));
    return ExitDone;
}

int diffCommand(const Invocation& in)
{
    const auto a = load(in.raw[0]);
    const auto b = load(in.raw[1]);
    if (!a || !b)
        return ExitTrouble;
    const auto changes = quillet::compareCharacters(*a, *b);
    if (in.json())
        print(quillet::cli::diffJson(in.files[0], in.files[1], changes));
    else
        print(quillet::cli::diffText(changes));
    return changes.empty() ? ExitDone : ExitDifferent;
}

int checkCommand(const Invocation& in)
{
    bool unreadable = false;
    bool problem = false;
    QJsonArray files;
    for (qsizetype i = 0; i < in.files.size(); ++i) {
        const QString& file = in.files[i];
        QString reason;
        const auto doc = load(in.raw[i], &reason);
        if (!doc) {
            unreadable = true;
            files.append(QJsonObject{{QStringLiteral("file"), file},
                                     {QStringLiteral("error"), QStringLiteral("cannot read")},
                                     {QStringLiteral("reason"), reason}});
            continue;
        }
        const auto findings = quillet::checkCharacter(*doc);
        problem = problem || quillet::hasProblem(findings);
        if (in.json())
            files.append(quillet::cli::checkJson(file, findings));
        else
            print(quillet::cli::checkText(quillet::cli::fileNameText(in.raw[i]), findings));
    }
    if (in.json())
        print(QJsonObject{{QStringLiteral("files"), files}});
    return unreadable ? ExitTrouble : problem ? ExitDifferent : ExitDone;
}

// Save files and folders are searched first, then vault files, whose hits
// follow theirs.
quillet::ItemSearchResult searchAll(const QList<QByteArray>& raw, const quillet::ItemQuery& query)
{
    std::vector<std::string> paths;
    std::vector<std::string> vaults;
    for (const QByteArray& path : raw)
        (isVaultName(path) ? vaults : paths).push_back(path.toStdString());
    quillet::ItemSearchCache cache;
    quillet::ItemSearchResult result = quillet::searchItems(paths, query, cache);
    for (const std::string& vault : vaults)
        searchVault(vault, query, result);
    return result;
}

// Each file that could not be read, and why, as load() says it.
void sayUnreadable(const std::vector<quillet::UnreadableFile>& unreadable)
{
    for (const quillet::UnreadableFile& file : unreadable)
        QTextStream(stderr) << "quillet-cli: cannot read " << quillet::cli::fileNameText(QByteArray::fromStdString(file.path))
                            << '\n'
                            << "quillet-cli: " << quillet::cli::fileNameText(QByteArray::fromStdString(file.reason))
                            << '\n';
}

int findCommand(const Invocation& in)
{
    quillet::ItemQuery query;
    query.text = in.parser.value(in.options.type).toStdString();
    if (in.parser.isSet(in.options.container)) {
        const QString name = in.parser.value(in.options.container);
        const auto container = quillet::containerFilterNamed(name.toStdString());
        if (!container)
            return usageError(in.parser, QStringLiteral("unknown container: %1").arg(name));
        query.container = *container;
    }
    const quillet::ItemSearchResult result = searchAll(in.raw, query);
    sayUnreadable(result.unreadable);
    if (in.json())
        print(quillet::cli::findJson(result));
    else
        print(quillet::cli::findText(result));
    return !result.unreadable.empty() ? ExitTrouble : result.hits.empty() ? ExitDifferent : ExitDone;
}

struct Command {
    const char* name;
    const char* operands; // as the help shows them after the name
    const char* summary;  // for the help, in lines
    qsizetype minFiles;
    qsizetype maxFiles; // -1: no limit
    const char* wrongCount; // the usage error when the files are too few or too many
    bool takesQuery;        // --type and --container
    int (*run)(const Invocation&);
};

constexpr Command Commands[] = {
    {"show", "FILE", "every field, skill, act, waypoint, quest and item", 1, 1, "show takes one file", false, showCommand},
    {"diff", "A B", "the differences from A to B, by area", 2, 2, "diff takes two files", false, diffCommand},
    {"check", "FILE...",
     "per file, the problems (the game crashes on them,\n"
     "refuses or resets them) and notes (odd but harmless)",
     1, -1, "check takes one file or more", false, checkCommand},
    {"find", "PATH...",
     "the items in save files and folders (with their\n"
     "subfolders) and vault files (*.json), one line\n"
     "each: file, place, type",
     1, -1, "find takes one file or folder or more", true, findCommand},
};

const Command* commandNamed(const QString& name)
{
    for (const Command& command : Commands)
        if (name == QLatin1String(command.name))
            return &command;
    return nullptr;
}

// The commands as the help lists them: name and operands, then the summary
// in a column of its own.
QString commandList()
{
    constexpr qsizetype SummaryColumn = 18;
    QString text;
    for (const Command& command : Commands) {
        const QStringList lines = QString::fromLatin1(command.summary).split(u'\n');
        const QString synopsis =
            QStringLiteral("  %1 %2").arg(QLatin1String(command.name), QLatin1String(command.operands));
        text += synopsis.leftJustified(SummaryColumn) + lines.first() + u'\n';
        for (qsizetype i = 1; i < lines.size(); ++i)
            text += QString(SummaryColumn, u' ') + lines[i] + u'\n';
    }
    return text;
}

// "show, diff, check or find", and "FILE for show; A B for diff; ...".
QString commandNames()
{
    QStringList names;
    for (const Command& command : Commands)
        names << QLatin1String(command.name);
    const QString last = names.takeLast();
    return names.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last;
}

QString operandsByCommand()
{
    QStringList operands;
    for (const Command& command : Commands)
        operands << QStringLiteral("%1 for %2").arg(QLatin1String(command.operands), QLatin1String(command.name));
    return operands.join(QStringLiteral("; "));
}

// The help's description, with the commands, then the options and
// arguments in the order the help lists them.
Options describe(QCommandLineParser& parser)
{
    parser.setApplicationDescription(
        QStringLiteral("Shows a Varkan II character save file, what differs between two,\n"
                       "what the game would refuse in some, or where items lie across many.\n\n")
        + commandList()
        + QStringLiteral("\nExit codes: 0 done (diff: no differences; check: no problems;\n"
                         "find: something found), 1 differences, problems or nothing found,\n"
                         "2 a file cannot be read (check and find go on with the others),\n"
                         "the output cannot be written or the command line is wrong."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    Options options{help, version};
    parser.addOption(options.json);
    parser.addOption(options.type);
    parser.addOption(options.container);
    parser.addPositionalArgument(QStringLiteral("command"), commandNames());
    parser.addPositionalArgument(QStringLiteral("files"), operandsByCommand(), QStringLiteral("FILE..."));
    return options;
}

// Why the command line cannot be run, or nothing when it can: options
// another command takes, no command or an unknown one, or too few or too
// many files for it.
QString commandLineError(const QCommandLineParser& parser, const Options& options, const Command* command,
                         const QStringList& args)
{
    if (command == nullptr || !command->takesQuery) {
        for (const QCommandLineOption* findOnly : {&options.type, &options.container})
            if (parser.isSet(*findOnly))
                return QStringLiteral("--%1 is for find").arg(findOnly->names().first());
    }
    if (command == nullptr)
        return args.value(0).isEmpty() ? QStringLiteral("no command given")
                                       : QStringLiteral("unknown command: %1").arg(args.value(0));
    const qsizetype files = args.size() - 1;
    if (files < command->minFiles || (command->maxFiles >= 0 && files > command->maxFiles))
        return QLatin1String(command->wrongCount);
    return {};
}

int run(char** argv)
{
    QCommandLineParser parser;
    const Options options = describe(parser);

    if (!parser.parse(QCoreApplication::arguments()))
        return usageError(parser, parser.errorText());
    if (parser.isSet(options.help) || parser.isSet(QStringLiteral("help-all"))) {
        write(parser.helpText());
        return ExitDone;
    }
    if (parser.isSet(options.version)) {
        write(QStringLiteral("quillet-cli %1\n").arg(QCoreApplication::applicationVersion()));
        return ExitDone;
    }

    const QStringList args = parser.positionalArguments();
    const Command* command = commandNamed(args.value(0));
    const QString wrong = commandLineError(parser, options, command, args);
    if (!wrong.isEmpty())
        return usageError(parser, wrong);
    const QList<QByteArray> raw = rawPositional(argv, QCoreApplication::arguments(), args);
    return command->run({parser, options, args.mid(1), raw.mid(1)});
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
