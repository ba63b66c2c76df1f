/*
 * Runs the command-line program as a child process and checks its exit codes, standard output and
 * standard error for the show, diff, check and find commands, their JSON forms, help and wrong
 * command lines. Each test builds characters in memory with a few fixture functions and saves them
 * into its own temporary folder. It then runs the program on those paths through runCli and
 * compares the captured text, or parses it with parsed. The codes asserted are 0 for a complete
 * report with nothing to flag, 1 for changes, problems or a search with no match, and 2 for
 * unreadable input, wrong command lines or output that cannot be written.
 */
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "CharacterCodec.h"
#include "CharacterDocument.h"
#include "CharacterFile.h"
#include "CharacterFields.h"
#include "SaveFileAdmission.h"
#include "ItemFixtures.h"
#include "Vault.h"

using namespace quillet;
using quillet::testing::item;

namespace {

// Outcome of one run. exitCode stays -1 and both streams stay empty when the program did not
// finish normally within the wait, so every exit-code check then fails.
struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// `setUp` may redirect or close the program's streams before it starts.
CliRun runCli(const QStringList& arguments, const std::function<void(QProcess&)>& setUp = {},
              const QString& program = QStringLiteral(QUILLET_CLI))
{
    // A fresh QProcess for each run, so a redirected stream, working directory or child modifier
    // set by one caller never carries into the next run.
    QProcess process;
    if (setUp)
        setUp(process);
    // setUp runs before start because redirections, the working directory and a child modifier
    // only take effect on a process that has not yet started.
    process.start(program, arguments);
    CliRun run;
    // Waits up to 30 seconds. A timeout or a crash returns the default run and never reads partial
    // output.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    // Both streams are read only after the process has ended, so each holds its whole output. They
    // are decoded as UTF-8, which is the form the arrows and escapes are compared in below.
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// Uses EXPECT rather than ASSERT so the test goes on and the raw output is printed with the
// failure. On bad JSON or a non-object it returns an empty object, and each later lookup then
// fails its own check instead of crashing.
QJsonObject parsed(const QString& out)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(out.toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << out.toStdString();
    EXPECT_TRUE(doc.isObject());
    return doc.object();
}

// Writes the record's bytes as lowercase hex pairs joined by single spaces, so bytes 0x0a and 0xff
// become "0a ff". This is the form the find JSON gives under "record".
QString spacedHex(const ItemRecord& raw)
{
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(raw.data()), static_cast<qsizetype>(raw.size()))
                                   .toHex(' '));
}

// A Sorceress with a little of everything, and an axe and a ring.
CharacterDocument sorceress()
{
    CharacterDocument doc;
    doc.SetCharName("Bo");
    // The expected show output names class 1 Sorceress and skill 0 Fire Bolt.
    doc.SetCharClass(1);
    doc.SetLevel(12);
    doc.SetHasGoldStash(true);
    doc.SetGoldStash(500);
    doc.SetStrength(10);
    doc.SetMaxLife(40);
    doc.SetLife(35);
    doc.SetSkillLevel(0, 5);
    doc.SetActOpen(Difficulty::Normal, 0, true);
    doc.SetActOpen(Difficulty::Normal, 1, true);
    doc.SetWaypoint(Difficulty::Normal, 0, 1, true);
    doc.SetQuestWord(Difficulty::Normal, 0, 0, 0x1001);
    // The expected outputs read item's third argument as the row, or the slot when equipped, and
    // its fourth as the column. This axe lies in the stash at column 5, row 0.
    VarkanItem axe = item(0x00, ItemContainer::Stash, 0, 5);
    axe.SetCurrentDurability(10);
    axe.SetMaxDurability(40);
    axe.SetIdentified(true);
    doc.appendItem(axe);
    doc.appendItem(item(0x119, ItemContainer::Equipped, 6, 0));
    // The stored item count is set by hand and not derived from the appended items; here it equals
    // them. withProblems breaks that on purpose.
    doc.SetItemCount(2);
    return doc;
}

// Level 2 with its experience, a ring worn and counted: nothing to tell.
CharacterDocument healthy()
{
    // Select-screen level equal to level, experience present, one ring worn and a count of 1:
    // check prints "No findings" for it.
    CharacterDocument doc;
    doc.SetLevel(2);
    doc.SetSelectScreenLevel(2);
    doc.SetHasExperience(true);
    doc.SetExperience(600);
    doc.appendItem(item(0x119, ItemContainer::Equipped, 6, 0));
    doc.SetItemCount(1);
    return doc;
}

CharacterDocument withNote()
{
    CharacterDocument doc = healthy();
    // Only the select-screen level changes, to 5 against level 2. check reports this as a note,
    // not a problem, so a run with notes alone exits 0.
    doc.SetSelectScreenLevel(5);
    return doc;
}

CharacterDocument withProblems()
{
    CharacterDocument doc = healthy();
    // Gold on person of 60000 is above the 50000 limit check gives for level 2. Together with an
    // item count of 2 for one item, that makes two problems, one in the Character area and one in
    // Items.
    doc.SetHasGoldPerson(true);
    doc.SetGoldPerson(60000);
    doc.SetItemCount(2);
    return doc;
}

// Fixture that gives each test its own empty temporary folder. QTemporaryDir removes the folder
// and its contents when the fixture is destroyed.
class Cli : public ::testing::Test {
protected:
    // Saves doc under name inside the test folder and returns the full path. A failed save is
    // recorded as a failure, but the path is still returned and the test goes on.
    QString write(const QString& name, CharacterDocument doc)
    {
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(CharacterFile().save(doc, path.toStdString()).ok());
        return path;
    }

    QTemporaryDir m_dir;
};

TEST_F(Cli, ShowPrintsEveryFieldThenTheParts)
{
    const QString file = write(QStringLiteral("bo.vks"), sorceress());
    const CliRun run = runCli({QStringLiteral("show"), file});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, QString());
    // Fields without a value, such as experience without its flag, print "(none)". Only skills
    // above 0 and non-zero quest words are listed, while acts and waypoints name every difficulty
    // even when it holds nothing.
    EXPECT_EQ(run.out.toStdString(), "Character name: Bo\n"
                                     "Class: Sorceress\n"
                                     "Difficulty allowed: Normal\n"
                                     "Progress flags: 0x00\n"
                                     "Select-screen level: 0\n"
                                     "Level: 12\n"
                                     "Experience: (none)\n"
                                     "Strength: 10\n"
                                     "Energy: 0\n"
                                     "Dexterity: 0\n"
                                     "Vitality: 0\n"
                                     "Life: 35\n"
                                     "Max life: 40\n"
                                     "Mana: 0\n"
                                     "Max mana: 0\n"
                                     "Stamina: 0\n"
                                     "Max stamina: 0\n"
                                     "Stat points: (none)\n"
                                     "Skill points: (none)\n"
                                     "Gold on person: (none)\n"
                                     "Gold in stash: 500\n"
                                     "Item count: 2\n"
                                     "Skills (level above 0):\n"
                                     "  Skill 0 (Fire Bolt): 5\n"
                                     "Acts open:\n"
                                     "  Normal: I, II\n"
                                     "  Nightmare: (none)\n"
                                     "  Hell: (none)\n"
                                     "Waypoints found:\n"
                                     "  Normal: Cold Plains\n"
                                     "  Nightmare: (none)\n"
                                     "  Hell: (none)\n"
                                     "Quests (words not zero):\n"
                                     "  Normal, Den of Evil: 0x1001 (Completion Flag 1, Completion Flag 2)\n"
                                     "Items:\n"
                                     "  stash 5,0: Hand Axe (0x00), durability 10/40, quantity 0, gems 0, identified\n"
                                     "  equipped slot 6: Ring (0x119), durability 0/0, quantity 0, gems 0\n");
}

TEST_F(Cli, ShowJsonHoldsTheSameCharacter)
{
    const QString file = write(QStringLiteral("bo.vks"), sorceress());
    const CliRun run = runCli({QStringLiteral("show"), QStringLiteral("--json"), file});
    EXPECT_EQ(run.exitCode, 0);
    const QJsonObject root = parsed(run.out);
    // The JSON echoes the path exactly as it was given on the command line.
    EXPECT_EQ(root[u"file"].toString(), file);
    const QJsonObject character = root[u"character"].toObject();
    EXPECT_EQ(character[u"name"].toString(), QStringLiteral("Bo"));
    EXPECT_EQ(character[u"class"].toString(), QStringLiteral("Sorceress"));
    EXPECT_EQ(character[u"level"].toInt(), 12);
    EXPECT_EQ(character[u"goldInStash"].toInt(), 500);
    // Experience has no value in this character, so its key holds null rather than 0.
    EXPECT_TRUE(character[u"experience"].isNull());
    EXPECT_EQ(character[u"itemCount"].toInt(), 2);

    const QJsonArray skills = root[u"skills"].toArray();
    // Unlike the text, which lists only skills above 0, the JSON lists 30 skills, with Fire Bolt
    // first and level 5.
    ASSERT_EQ(skills.size(), 30);
    EXPECT_EQ(skills[0].toObject()[u"name"].toString(), QStringLiteral("Fire Bolt"));
    EXPECT_EQ(skills[0].toObject()[u"level"].toInt(), 5);

    const QJsonArray acts = root[u"acts"].toArray();
    // The JSON has 12 act entries. The sorceress opened the Normal acts at indices 0 and 1, so
    // index 1 is open and index 2 is not.
    ASSERT_EQ(acts.size(), 12);
    EXPECT_TRUE(acts[1].toObject()[u"open"].toBool());
    EXPECT_FALSE(acts[2].toObject()[u"open"].toBool());

    const QJsonArray waypoints = root[u"waypoints"].toArray();
    // Waypoints and quests hold only what is found or non-zero: one entry each. The quest's status
    // array has the two names the text shows.
    ASSERT_EQ(waypoints.size(), 1);
    EXPECT_EQ(waypoints[0].toObject()[u"name"].toString(), QStringLiteral("Cold Plains"));

    const QJsonArray quests = root[u"quests"].toArray();
    ASSERT_EQ(quests.size(), 1);
    EXPECT_EQ(quests[0].toObject()[u"word"].toInt(), 0x1001);
    EXPECT_EQ(quests[0].toObject()[u"status"].toArray().size(), 2);

    const QJsonArray items = root[u"items"].toArray();
    ASSERT_EQ(items.size(), 2);
    const QJsonObject axe = items[0].toObject();
    EXPECT_EQ(axe[u"type"].toString(), QStringLiteral("Hand Axe (0x00)"));
    EXPECT_EQ(axe[u"container"].toString(), QStringLiteral("stash"));
    EXPECT_EQ(axe[u"column"].toInt(), 5);
    EXPECT_EQ(axe[u"row"].toInt(), 0);
    EXPECT_EQ(axe[u"maxDurability"].toInt(), 40);
    // Flags list only those that are set; the axe is identified and nothing else.
    EXPECT_EQ(axe[u"flags"].toArray(), QJsonArray{QStringLiteral("identified")});
    // The ring is equipped, so its entry carries a slot in place of a column and row.
    EXPECT_EQ(items[1].toObject()[u"slot"].toInt(), 6);
}

// A field added to the table reaches both outputs without further code:
// each has its line in the text and its key in the JSON, absent ones null.
TEST_F(Cli, ShowCoversEveryFieldOfTheTable)
{
    const CharacterDocument doc = sorceress();
    const QString file = write(QStringLiteral("bo.vks"), doc);
    const QStringList lines = runCli({QStringLiteral("show"), file}).out.split(u'\n');
    const QJsonObject character =
        parsed(runCli({QStringLiteral("show"), QStringLiteral("--json"), file}).out)[u"character"].toObject();
    // Each field of the table is checked against both outputs of the same file. SCOPED_TRACE names
    // a failing field by its caption.
    for (const CharacterField& field : characterFields()) {
        SCOPED_TRACE(field.caption);
        const QString text = QString::fromStdString(fieldText(field, doc));
        // The text must contain a line that is exactly "caption: value", with the value as
        // fieldText renders it for this document.
        EXPECT_TRUE(lines.contains(QStringLiteral("%1: %2").arg(QString::fromLatin1(field.caption), text)));
        const QJsonValue value = character[QString::fromLatin1(field.jsonKey)];
        // Absent fields must be null, and present string fields must equal the text form. Any
        // other value must be the integer fieldNumber gives; toInteger(-1) makes a missing or
        // non-numeric key fail unless that number is itself -1.
        if (!isPresent(field, doc))
            EXPECT_TRUE(value.isNull());
        else if (value.isString())
            EXPECT_EQ(value.toString(), text);
        else
            EXPECT_EQ(value.toInteger(-1), fieldNumber(field, doc));
    }
}

TEST_F(Cli, DiffPrintsChangesByAreaAndExitsOne)
{
    const QString a = write(QStringLiteral("a.vks"), sorceress());
    CharacterDocument changed = sorceress();
    changed.SetLevel(30);
    // Only the level and the axe's position change, so exactly two changes are expected, one in
    // each area.
    changed.Item(0).SetPosition(ItemContainer::Inventory, 0, 0);
    const QString b = write(QStringLiteral("b.vks"), changed);

    const CliRun run = runCli({QStringLiteral("diff"), a, b});
    // Exit 1 means the files differ. The text puts an area heading before the changes in that
    // area, one indented line each, with the old and new values joined by an arrow.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, QStringLiteral("Character\n"
                                      "  Level: 12 → 30\n"
                                      "Items\n"
                                      "  Item moved: Hand Axe (0x00) from stash 5,0 to inventory 0,0\n"));

    const CliRun json = runCli({QStringLiteral("diff"), QStringLiteral("--json"), a, b});
    EXPECT_EQ(json.exitCode, 1);
    const QJsonObject root = parsed(json.out);
    EXPECT_EQ(root[u"a"].toString(), a);
    EXPECT_EQ(root[u"b"].toString(), b);
    const QJsonArray changes = root[u"changes"].toArray();
    // The JSON lists the same changes in the same order. Each has area, what, before and after as
    // strings, plus the line as printed.
    ASSERT_EQ(changes.size(), 2);
    const QJsonObject level = changes[0].toObject();
    EXPECT_EQ(level[u"area"].toString(), QStringLiteral("Character"));
    EXPECT_EQ(level[u"what"].toString(), QStringLiteral("Level"));
    EXPECT_EQ(level[u"before"].toString(), QStringLiteral("12"));
    EXPECT_EQ(level[u"after"].toString(), QStringLiteral("30"));
    EXPECT_EQ(level[u"text"].toString(), QStringLiteral("Level: 12 → 30"));
    EXPECT_EQ(changes[1].toObject()[u"area"].toString(), QStringLiteral("Items"));
}

TEST_F(Cli, DiffOfEqualFilesSaysNoChangesAndExitsZero)
{
    const QString a = write(QStringLiteral("a.vks"), sorceress());
    const QString b = write(QStringLiteral("b.vks"), sorceress());
    const CliRun run = runCli({QStringLiteral("diff"), a, b});
    // Equal files exit 0, print the one line "No changes" and give an empty changes array in JSON.
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, QStringLiteral("No changes\n"));
    const CliRun json = runCli({QStringLiteral("diff"), QStringLiteral("--json"), a, b});
    EXPECT_EQ(json.exitCode, 0);
    EXPECT_TRUE(parsed(json.out)[u"changes"].toArray().isEmpty());
}

TEST_F(Cli, CheckExitsOneOnlyWhenAFileHasAProblem)
{
    const QString fine = write(QStringLiteral("fine.vks"), healthy());
    const QString noted = write(QStringLiteral("noted.vks"), withNote());
    const QString broken = write(QStringLiteral("broken.vks"), withProblems());
    // A file's part is its path on one line, then its findings indented by two spaces, or "No
    // findings".
    const QString finePart = fine + QStringLiteral("\n  No findings\n");
    const QString notedPart = noted
                              + QStringLiteral("\n  Note (Character): Select-screen level 5 differs from level 2. "
                                               "Mend: Set the select-screen level to 2.\n");
    const QString brokenPart =
        broken + QStringLiteral("\n  Problem (Character): Gold on person 60000 is above the limit of 50000 for "
                                "level 2; the game would zero it. Mend: Set gold on person to 50000.\n"
                                "  Problem (Items): Item count 2 differs from the number of items, 1. "
                                "Mend: Set the item count to 1.\n");
    // The cases vary which files are given and in what order. Output follows the order of the
    // arguments, and the exit code is 1 only when some file has a problem, wherever that file
    // comes.
    const struct {
        const char* name;
        QStringList files;
        int exitCode;
        QString out;
    } cases[] = {
        {"nothing", {fine}, 0, finePart},
        {"notesOnly", {fine, noted}, 0, finePart + notedPart},
        {"problemLast", {fine, noted, broken}, 1, finePart + notedPart + brokenPart},
        {"problemFirst", {broken, fine}, 1, brokenPart + finePart},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun run = runCli(QStringList{QStringLiteral("check")} + c.files);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.out.toStdString(), c.out.toStdString());
        // Standard error stays empty even when problems are found: findings belong to the report
        // and are not errors.
        EXPECT_EQ(run.err, QString());
    }
}

TEST_F(Cli, CheckJsonCoversEveryFileInOneDocument)
{
    const QString noted = write(QStringLiteral("noted.vks"), withNote());
    const QString broken = write(QStringLiteral("broken.vks"), withProblems());
    const CliRun run = runCli({QStringLiteral("check"), QStringLiteral("--json"), noted, broken});
    EXPECT_EQ(run.exitCode, 1);
    // Every file lands in one document under "files", in argument order, each with its own problem
    // and note counts.
    const QJsonArray files = parsed(run.out)[u"files"].toArray();
    ASSERT_EQ(files.size(), 2);

    const QJsonObject first = files[0].toObject();
    EXPECT_EQ(first[u"file"].toString(), noted);
    EXPECT_EQ(first[u"problems"].toInt(), 0);
    EXPECT_EQ(first[u"notes"].toInt(), 1);
    const QJsonObject note = first[u"findings"].toArray()[0].toObject();
    EXPECT_EQ(note[u"severity"].toString(), QStringLiteral("note"));
    EXPECT_EQ(note[u"area"].toString(), QStringLiteral("Character"));
    EXPECT_EQ(note[u"text"].toString(), QStringLiteral("Select-screen level 5 differs from level 2."));
    // The JSON mend lacks the full stop the text adds, while the finding text keeps its own.
    EXPECT_EQ(note[u"mend"].toString(), QStringLiteral("Set the select-screen level to 2"));

    const QJsonObject second = files[1].toObject();
    EXPECT_EQ(second[u"file"].toString(), broken);
    EXPECT_EQ(second[u"problems"].toInt(), 2);
    EXPECT_EQ(second[u"notes"].toInt(), 0);
    const QJsonArray findings = second[u"findings"].toArray();
    ASSERT_EQ(findings.size(), 2);
    EXPECT_EQ(findings[0].toObject()[u"severity"].toString(), QStringLiteral("problem"));
    EXPECT_EQ(findings[1].toObject()[u"area"].toString(), QStringLiteral("Items"));
    EXPECT_EQ(findings[1].toObject()[u"mend"].toString(), QStringLiteral("Set the item count to 1"));
}

// An item no window shows has two mends; both are printed, as the editor offers them.
TEST_F(Cli, CheckListsEveryMendOfAFinding)
{
    CharacterDocument doc = healthy();
    // This ring lies in the inventory at column 12, row 0, which check reports as outside the
    // inventory. The count is raised to 2, so it matches the two items and the expected text holds
    // only this one finding.
    doc.appendItem(item(0x119, ItemContainer::Inventory, 0, 12));
    doc.SetItemCount(2);
    const QString lost = write(QStringLiteral("lost.vks"), doc);

    const CliRun text = runCli({QStringLiteral("check"), lost});
    // In text the mends are joined with ", or ". In JSON "mend" holds the first and "mends" holds
    // all of them in order.
    EXPECT_EQ(text.out, lost
                            + QStringLiteral("\n  Problem (Items): Item Ring (0x119), inventory 12,0 lies outside the "
                                             "inventory. Mend: Move to a free place (inventory 0,0), or Remove.\n"));
    const CliRun json = runCli({QStringLiteral("check"), QStringLiteral("--json"), lost});
    const QJsonObject finding = parsed(json.out)[u"files"][0][u"findings"][0].toObject();
    EXPECT_EQ(finding[u"mend"].toString(), QStringLiteral("Move to a free place (inventory 0,0)"));
    EXPECT_EQ(finding[u"mends"].toArray(),
              (QJsonArray{QStringLiteral("Move to a free place (inventory 0,0)"), QStringLiteral("Remove")}));
}

TEST_F(Cli, CheckGoesOnPastAFileItCannotReadAndExitsTwo)
{
    const QString broken = write(QStringLiteral("broken.vks"), withProblems());
    const QString missing = m_dir.filePath(QStringLiteral("missing.vks"));

    const CliRun run = runCli({QStringLiteral("check"), missing, broken});
    // The unreadable file makes the code 2 even though the broken file, which alone would give 1,
    // is also reported.
    EXPECT_EQ(run.exitCode, 2);
    // Each unreadable file gives two lines on standard error: "cannot read" with the path as
    // given, then the file's own name with the reason.
    EXPECT_EQ(run.err, QStringLiteral("quillet-cli: cannot read ") + missing
                           + QStringLiteral("\nquillet-cli: missing.vks: No such file or directory.\n"));
    // check goes on past the unreadable file and still reports the broken one on standard output.
    EXPECT_TRUE(run.out.startsWith(broken + QStringLiteral("\n  Problem (Character): Gold on person")))
        << run.out.toStdString();

    // In JSON the unreadable file keeps its place in argument order, here second, as an object
    // with file, error and reason and no findings.
    const CliRun json = runCli({QStringLiteral("check"), QStringLiteral("--json"), broken, missing});
    EXPECT_EQ(json.exitCode, 2);
    const QJsonArray files = parsed(json.out)[u"files"].toArray();
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files[0].toObject()[u"problems"].toInt(), 2);
    EXPECT_EQ(files[1].toObject(),
              (QJsonObject{{QStringLiteral("file"), missing},
                           {QStringLiteral("error"), QStringLiteral("cannot read")},
                           {QStringLiteral("reason"), QStringLiteral("missing.vks: No such file or directory.")}}));
}

TEST_F(Cli, UnreadableFilesAndWrongCommandLinesExitTwo)
{
    const QString good = write(QStringLiteral("a.vks"), sorceress());
    const QString missing = m_dir.filePath(QStringLiteral("missing.vks"));
    // The same two lines are expected wherever missing.vks fails, whether it is the only file or
    // the first or second file of diff.
    const QString cannotRead = QStringLiteral("quillet-cli: cannot read ") + missing
                               + QStringLiteral("\nquillet-cli: missing.vks: No such file or directory.\n");
    const struct {
        const char* name;
        QStringList arguments;
        QString err; // empty: the usage is expected instead
    } cases[] = {
        {"showMissing", {QStringLiteral("show"), missing}, cannotRead},
        {"showFolder", {QStringLiteral("show"), m_dir.path()},
         QStringLiteral("quillet-cli: cannot read ") + m_dir.path() + QStringLiteral("\nquillet-cli: ")
             + QFileInfo(m_dir.path()).fileName() + QStringLiteral(" is a folder, not a save file.\n")},
        {"diffSecondMissing", {QStringLiteral("diff"), good, missing}, cannotRead},
        {"diffJsonFirstMissing", {QStringLiteral("diff"), QStringLiteral("--json"), missing, good}, cannotRead},
        {"noCommand", {}, {}},
        {"unknownCommand", {QStringLiteral("merge"), good, good}, {}},
        {"unknownOption", {QStringLiteral("show"), QStringLiteral("--yaml"), good}, {}},
        {"showTwoFiles", {QStringLiteral("show"), good, good}, {}},
        {"diffOneFile", {QStringLiteral("diff"), good}, {}},
        {"checkNoFile", {QStringLiteral("check"), QStringLiteral("--json")}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun run = runCli(c.arguments);
        EXPECT_EQ(run.exitCode, 2);
        // No case writes to standard output, not even a diff whose first file could be read.
        EXPECT_EQ(run.out, QString());
        if (c.err.isEmpty()) {
            // When no exact text is given, the message must start with the program's prefix and
            // contain the usage.
            EXPECT_TRUE(run.err.startsWith(QStringLiteral("quillet-cli: "))) << run.err.toStdString();
            EXPECT_TRUE(run.err.contains(QStringLiteral("Usage:"))) << run.err.toStdString();
        } else {
            EXPECT_EQ(run.err, c.err);
        }
    }
}

// The first line says what is wrong, the usage follows; options of another
// command are named before an unknown command or a wrong number of files.
TEST_F(Cli, WrongCommandLinesSayWhatIsWrong)
{
    const QString good = write(QStringLiteral("a.vks"), sorceress());
    const QString type = QStringLiteral("--type");
    const QString container = QStringLiteral("--container");
    // The cases fix the order in which faults are reported. An empty first argument counts as no
    // command, and --type or --container outside find is named before an unknown command or a
    // wrong number of files. For find, a missing path is named before an unknown container.
    const struct {
        const char* name;
        QStringList arguments;
        const char* reason;
    } cases[] = {
        {"noCommand", {}, "no command given"},
        {"emptyCommand", {QString(), good}, "no command given"},
        {"unknownCommand", {QStringLiteral("merge"), good, good}, "unknown command: merge"},
        {"typeWithUnknownCommand", {QStringLiteral("merge"), type, QStringLiteral("ring")}, "--type is for find"},
        {"containerWithoutCommand", {container, QStringLiteral("stash")}, "--container is for find"},
        {"typeWithTooManyFiles", {QStringLiteral("show"), type, QStringLiteral("ring"), good, good}, "--type is for find"},
        {"showTwoFiles", {QStringLiteral("show"), good, good}, "show takes one file"},
        {"diffOneFile", {QStringLiteral("diff"), good}, "diff takes two files"},
        {"diffThreeFiles", {QStringLiteral("diff"), good, good, good}, "diff takes two files"},
        {"checkNoFile", {QStringLiteral("check"), QStringLiteral("--json")}, "check takes one file or more"},
        {"findNoPath", {QStringLiteral("find"), type, QStringLiteral("ring")}, "find takes one file or folder or more"},
        {"findUnknownContainer", {QStringLiteral("find"), container, QStringLiteral("bag"), good}, "unknown container: bag"},
        {"findNoPathUnknownContainer", {QStringLiteral("find"), container, QStringLiteral("bag")},
         "find takes one file or folder or more"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun run = runCli(c.arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, QString());
        // The reason fills the first line and is followed by a blank line and then the usage.
        EXPECT_TRUE(run.err.startsWith(QStringLiteral("quillet-cli: %1\n\nUsage: ").arg(QLatin1String(c.reason))))
            << run.err.toStdString();
    }
}

TEST_F(Cli, OutputThatCannotBeWrittenExitsTwoAndSaysSo)
{
    const QString a = write(QStringLiteral("a.vks"), sorceress());
    CharacterDocument changed = sorceress();
    changed.SetLevel(30);
    // b differs from a, so diff would end 1; broken makes check end 1.
    const QString b = write(QStringLiteral("b.vks"), changed);
    const QString broken = write(QStringLiteral("broken.vks"), withProblems());
    const struct {
        const char* name;
        std::function<void(QProcess&)> sink;
    } sinks[] = {
        {"fullDisk", [](QProcess& p) { p.setStandardOutputFile(QStringLiteral("/dev/full")); }},
        {"closed", [](QProcess& p) { p.setChildProcessModifier([] { ::close(STDOUT_FILENO); }); }},
    };
    // Each would otherwise end 0 or 1, the code of a complete report.
    const QStringList commands[] = {
        {QStringLiteral("show"), a},
        {QStringLiteral("show"), QStringLiteral("--json"), a},
        {QStringLiteral("diff"), a, b},
        {QStringLiteral("check"), a, broken},
        {QStringLiteral("check"), QStringLiteral("--json"), a},
        {QStringLiteral("find"), a},
        {QStringLiteral("find"), QStringLiteral("--json"), a},
        {QStringLiteral("--help")},
    };
    for (const auto& sink : sinks) {
        for (const QStringList& command : commands) {
            // The trace names the sink and the command line, so a failure points at one
            // combination.
            SCOPED_TRACE(sink.name + (u' ' + command.join(u' ')).toStdString());
            const CliRun run = runCli(command, sink.sink);
            // Every combination must end with 2 and that single line on standard error, whatever
            // the report would have been. --help is included because its text goes to standard
            // output.
            EXPECT_EQ(run.exitCode, 2);
            EXPECT_EQ(run.err, QStringLiteral("quillet-cli: cannot write output\n"));
        }
    }
}

// Files that are not save files are refused by every command, with the
// reason the editor gives; from a header's length on a file is read.
TEST_F(Cli, RefusesWhatIsNotASaveFile)
{
    // encode gives the bytes of the sorceress save in memory. cut writes only their first length
    // bytes under a new name, giving files that stop at a chosen point.
    const std::vector<std::uint8_t> save = CharacterCodec::encode(sorceress());
    auto cut = [&](const QString& name, std::size_t length) {
        QFile file(m_dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(save.data()), static_cast<qint64>(length));
        return file.fileName();
    };
    const QString good = write(QStringLiteral("good.vks"), sorceress());
    // These are the same 44 bytes as scrap.vks, but the .ite name draws the item-file reason
    // instead of the size reason.
    const QString item = cut(QStringLiteral("ring.ite"), 44);
    const QString itemReason = QStringLiteral(
        "ring.ite is an item file. Items are loaded in the item editor, with \"Load item into selected slot\".");
    const struct {
        QString file;
        QString reason; // empty: read
    } cases[] = {
        {cut(QStringLiteral("empty.vks"), 0), QStringLiteral("empty.vks is 0 bytes; a save file is at least 581.")},
        {cut(QStringLiteral("scrap.vks"), 44), QStringLiteral("scrap.vks is 44 bytes; a save file is at least 581.")},
        {cut(QStringLiteral("short.vks"), 580), QStringLiteral("short.vks is 580 bytes; a save file is at least 581.")},
        {item, itemReason},
        {cut(QStringLiteral("header.vks"), 581), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        // Expected standard error is empty for a file that is read. Otherwise it is the "cannot
        // read" line with the path, then the reason.
        const QString err = c.reason.isEmpty() ? QString()
                                               : QStringLiteral("quillet-cli: cannot read ") + c.file
                                                     + QStringLiteral("\nquillet-cli: ") + c.reason + u'\n';
        const CliRun show = runCli({QStringLiteral("show"), c.file});
        EXPECT_EQ(show.exitCode, c.reason.isEmpty() ? 0 : 2);
        EXPECT_EQ(show.err, err);
        // Output must be empty exactly when the file is refused.
        EXPECT_EQ(show.out.isEmpty(), !c.reason.isEmpty());

        const CliRun diff = runCli({QStringLiteral("diff"), good, c.file});
        // diff against good.vks expects changes, exit 1, for the 581-byte file and exit 2 for
        // every refused one.
        EXPECT_EQ(diff.exitCode, c.reason.isEmpty() ? 1 : 2);
        EXPECT_EQ(diff.err, err);

        const CliRun check = runCli({QStringLiteral("check"), QStringLiteral("--json"), c.file});
        // check --json writes its document even for a refused file. The file's one entry then
        // carries error and reason in place of findings.
        const QJsonObject file = parsed(check.out)[u"files"].toArray().at(0).toObject();
        if (c.reason.isEmpty()) {
            // Only a read error may give 2; the findings of the cut file may still end it 0 or 1.
            EXPECT_NE(check.exitCode, 2);
            EXPECT_FALSE(file.contains(u"error"));
        } else {
            EXPECT_EQ(check.exitCode, 2);
            EXPECT_EQ(file[u"error"].toString(), QStringLiteral("cannot read"));
            EXPECT_EQ(file[u"reason"].toString(), c.reason);
        }
    }
}

// Names are bytes to the system: a Latin-1 name is as good as any, and shows
// its odd byte as an escape.
TEST_F(Cli, FileNamesAreTakenAsTheirBytes)
{
    // Builds the path from the folder's encoded bytes plus a name holding the single byte 0xe9,
    // which is not valid UTF-8 on its own. It is saved through a std::string.
    const std::string latin1 = QFile::encodeName(m_dir.path()).toStdString() + "/caf\xe9.vks";
    ASSERT_TRUE(CharacterFile().save(sorceress(), latin1).ok());
    // QTemporaryDir cannot name it to remove it.
    const auto cleanUp = qScopeGuard([&] { ::unlink(latin1.c_str()); });
    // QProcess passes arguments as UTF-8; the shell hands over the bytes.
    const auto runShell = [this](const QString& script) {
        // The shell gets -c, the script, and then the program path, which the script reads as $0.
        // The working directory is the test folder, so bare file names resolve there.
        return runCli({QStringLiteral("-c"), script, QStringLiteral(QUILLET_CLI)},
                      [this](QProcess& p) { p.setWorkingDirectory(m_dir.path()); }, QStringLiteral("/bin/sh"));
    };

    // printf turns octal 351 into the byte 0xe9, matching the saved name. exec replaces the shell,
    // so the exit code and streams are the program's own.
    const CliRun show = runShell(QStringLiteral(R"sh(exec "$0" show "$(printf 'caf\351.vks')")sh"));
    EXPECT_EQ(show.exitCode, 0);
    EXPECT_EQ(show.err, QString());
    EXPECT_TRUE(show.out.startsWith(QStringLiteral("Character name: Bo\n"))) << show.out.toStdString();

    const CliRun check =
        runShell(QStringLiteral(R"sh(exec "$0" check "$(printf 'caf\351.vks')" "$(printf 'caf\350.vks')")sh"));
    EXPECT_EQ(check.exitCode, 2);
    // The byte that is not UTF-8 shows as a \x escape in both error lines and in the report's path
    // line.
    EXPECT_EQ(check.err, QStringLiteral(R"(quillet-cli: cannot read caf\xe8.vks)") + u'\n'
                             + QStringLiteral(R"(quillet-cli: caf\xe8.vks: No such file or directory.)") + u'\n');
    EXPECT_TRUE(check.out.startsWith(QStringLiteral(R"(caf\xe9.vks)") + u'\n')) << check.out.toStdString();
}

// A name that would start a line or clear the terminal shows its control
// characters as escapes in text; JSON carries it as it is.
TEST_F(Cli, ControlCharactersInACharacterNameAreShownAsEscapes)
{
    CharacterDocument evil = sorceress();
    const std::string name = "E\xe9\nX\x1b[2J\x9b\x7f";
    evil.SetCharName(name);
    const QString file = write(QStringLiteral("evil.vks"), evil);
    const QString plain = write(QStringLiteral("bo.vks"), sorceress());
    // Expected text: the 0xe9 byte shows as the character é, while the newline, the escape byte,
    // 0x9b and 0x7f become \x escapes, so the name stays on one line.
    const QString shown = QStringLiteral("E\u00e9") + QStringLiteral(R"(\x0aX\x1b[2J\x9b\x7f)");

    const CliRun show = runCli({QStringLiteral("show"), file});
    EXPECT_EQ(show.exitCode, 0);
    EXPECT_TRUE(show.out.startsWith(QStringLiteral("Character name: ") + shown + u'\n')) << show.out.toStdString();

    const CliRun diff = runCli({QStringLiteral("diff"), plain, file});
    EXPECT_EQ(diff.exitCode, 1);
    // diff escapes the new name in the same way on its change line.
    EXPECT_TRUE(diff.out.contains(QStringLiteral("  Character name: Bo → ") + shown + u'\n'))
        << diff.out.toStdString();

    const CliRun json = runCli({QStringLiteral("show"), QStringLiteral("--json"), file});
    EXPECT_EQ(json.exitCode, 0);
    // JSON carries the name as its bytes read as Latin-1, control characters included.
    EXPECT_EQ(parsed(json.out)[u"character"].toObject()[u"name"].toString(),
              QString::fromLatin1(name.data(), qsizetype(name.size())));
}

// Two characters in a folder tree, one ring lying past the stash's edge.
TEST_F(Cli, FindListsEveryMatchingItemAcrossFilesAndFolders)
{
    // mkpath creates both nested folders, so the mule's save lies two levels below the folder
    // given to find.
    QDir(m_dir.path()).mkpath(QStringLiteral("mules/old"));
    const QString bo = write(QStringLiteral("bo.vks"), sorceress());
    CharacterDocument mule;
    mule.SetCharName("Mule");
    // A ring in the stash at row 1, column 12, which find reports as outside the grids.
    VarkanItem lost = item(0x119, ItemContainer::Stash, 1, 12);
    lost.SetMagic(true);
    mule.appendItem(lost);
    mule.appendItem(item(0x0e, ItemContainer::Belt, 0, 2)); // a club
    mule.SetItemCount(2);
    const QString muleFile = write(QStringLiteral("mules/old/mule.vks"), mule);
    write(QStringLiteral("mules/notes.txt"), mule); // not a save file by name: left out of the folder

    // The type is matched without regard to case, and the folder is searched into its subfolders.
    // The expected text puts bo's hit before the mule's.
    const CliRun rings = runCli({QStringLiteral("find"), QStringLiteral("--type"), QStringLiteral("RING"), m_dir.path()});
    EXPECT_EQ(rings.exitCode, 0);
    EXPECT_EQ(rings.err, QString());
    EXPECT_EQ(rings.out, bo + QStringLiteral(": equipped slot 6: Ring (0x119) (durability 0/0)\n") + muleFile
                             + QStringLiteral(": outside the grids: stash column 12: Ring (0x119) (durability 0/0, magic)\n"));

    // --type=0x0 gives the base type as a number in attached form. With --container stash only the
    // axe matches, because the mule's ring at column 12 counts as outside, not stash.
    const CliRun axes = runCli({QStringLiteral("find"), QStringLiteral("--type=0x0"), QStringLiteral("--container"),
                                QStringLiteral("stash"), QStringLiteral("--json"), bo, muleFile});
    EXPECT_EQ(axes.exitCode, 0);
    const QJsonObject found = parsed(axes.out);
    // "unreadable" is present and empty when every path could be read.
    EXPECT_EQ(found[u"unreadable"].toArray(), QJsonArray());
    ASSERT_EQ(found[u"hits"].toArray().size(), 1);
    EXPECT_EQ(found[u"hits"].toArray()[0].toObject(),
              (QJsonObject{{QStringLiteral("file"), bo},
                           {QStringLiteral("character"), QStringLiteral("Bo")},
                           {QStringLiteral("place"), QStringLiteral("stash 5,0")},
                           {QStringLiteral("container"), QStringLiteral("stash")},
                           {QStringLiteral("column"), 5},
                           {QStringLiteral("row"), 0},
                           {QStringLiteral("slot"), QJsonValue()},
                           {QStringLiteral("type"), QStringLiteral("Hand Axe (0x00)")},
                           {QStringLiteral("baseType"), 0},
                           {QStringLiteral("durability"), 10},
                           {QStringLiteral("maxDurability"), 40},
                           {QStringLiteral("quantity"), 0},
                           {QStringLiteral("flags"), QJsonArray{QStringLiteral("identified")}},
                           {QStringLiteral("record"), spacedHex(sorceress().Item(0).Raw())}}));

    const CliRun outside = runCli({QStringLiteral("find"), QStringLiteral("--json"), QStringLiteral("--container"),
                                   QStringLiteral("outside"), m_dir.path()});
    EXPECT_EQ(outside.exitCode, 0);
    const QJsonArray outsideHits = parsed(outside.out)[u"hits"].toArray();
    ASSERT_EQ(outsideHits.size(), 1);
    const QJsonObject ring = outsideHits[0].toObject();
    EXPECT_EQ(ring[u"file"].toString(), muleFile);
    EXPECT_EQ(ring[u"character"].toString(), QStringLiteral("Mule"));
    // Under --container outside the hit reports container "outside", with the column and row it
    // was given.
    EXPECT_EQ(ring[u"container"].toString(), QStringLiteral("outside"));
    EXPECT_EQ(ring[u"column"].toInt(), 12);
    EXPECT_EQ(ring[u"row"].toInt(), 1);
    EXPECT_EQ(ring[u"flags"].toArray(), QJsonArray{QStringLiteral("magic")});

    const CliRun equipped = runCli({QStringLiteral("find"), QStringLiteral("--container"), QStringLiteral("Equipped"),
                                    QStringLiteral("--json"), m_dir.path()});
    // The container name is matched without regard to case. An equipped hit has a slot but null
    // column and row.
    const QJsonObject worn = parsed(equipped.out)[u"hits"].toArray()[0].toObject();
    EXPECT_EQ(worn[u"slot"].toInt(), 6);
    EXPECT_TRUE(worn[u"column"].isNull());
    EXPECT_TRUE(worn[u"row"].isNull());
}

TEST_F(Cli, FindExitsOneWhenNothingIsFoundAndTwoWhenAPathCannotBeRead)
{
    const QString bo = write(QStringLiteral("bo.vks"), sorceress());
    // Creates a 0-byte file. Its .vks name makes the folder search pick it up and then refuse it.
    QFile(m_dir.filePath(QStringLiteral("empty.vks"))).open(QIODevice::WriteOnly);
    // The name has no .vks extension; given directly, it is still tried and reported.
    const QString missing = m_dir.filePath(QStringLiteral("missing"));

    const CliRun none = runCli({QStringLiteral("find"), QStringLiteral("--type"), QStringLiteral("sword"), bo});
    // No sword exists, so find exits 1 and prints nothing.
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(none.out, QString());
    const CliRun noneJson = runCli({QStringLiteral("find"), QStringLiteral("--json"), QStringLiteral("--type"),
                                    QStringLiteral("sword"), bo});
    EXPECT_EQ(noneJson.exitCode, 1);
    // The JSON keeps both arrays even when both are empty.
    EXPECT_EQ(parsed(noneJson.out), (QJsonObject{{QStringLiteral("hits"), QJsonArray()},
                                                 {QStringLiteral("unreadable"), QJsonArray()}}));

    // The others are still searched, and every file that could not be read is named.
    const QString emptyFile = m_dir.filePath(QStringLiteral("empty.vks"));
    const QString cannotRead = QStringLiteral("quillet-cli: cannot read ") + missing
                               + QStringLiteral("\nquillet-cli: missing: No such file or directory.\n")
                               + QStringLiteral("quillet-cli: cannot read ") + emptyFile
                               + QStringLiteral("\nquillet-cli: empty.vks is 0 bytes; a save file is at least 581.\n");
    const CliRun partly = runCli({QStringLiteral("find"), QStringLiteral("--type"), QStringLiteral("ring"), missing,
                                  m_dir.path()});
    // Any unreadable path makes the code 2 even though hits were found. The errors follow the
    // order of the paths: missing first, then the empty file found in the folder.
    EXPECT_EQ(partly.exitCode, 2);
    EXPECT_EQ(partly.err, cannotRead);
    EXPECT_EQ(partly.out, bo + QStringLiteral(": equipped slot 6: Ring (0x119) (durability 0/0)\n"));

    const CliRun partlyJson = runCli({QStringLiteral("find"), QStringLiteral("--json"), missing, m_dir.path()});
    EXPECT_EQ(partlyJson.exitCode, 2);
    const QJsonObject result = parsed(partlyJson.out);
    // Without --type every item matches, so bo's axe and ring give two hits.
    EXPECT_EQ(result[u"hits"].toArray().size(), 2);
    EXPECT_EQ(result[u"unreadable"].toArray(),
              (QJsonArray{QJsonObject{{QStringLiteral("file"), missing},
                                      {QStringLiteral("reason"), QStringLiteral("missing: No such file or directory.")}},
                          QJsonObject{{QStringLiteral("file"), emptyFile},
                                      {QStringLiteral("reason"),
                                       QStringLiteral("empty.vks is 0 bytes; a save file is at least 581.")}}}));

    const struct {
        const char* name;
        QStringList arguments;
    } wrong[] = {
        {"noPath", {QStringLiteral("find"), QStringLiteral("--type"), QStringLiteral("ring")}},
        {"unknownContainer", {QStringLiteral("find"), QStringLiteral("--container"), QStringLiteral("bag"), bo}},
        {"typeOutsideFind", {QStringLiteral("show"), QStringLiteral("--type"), QStringLiteral("ring"), bo}},
        {"containerOutsideFind", {QStringLiteral("check"), QStringLiteral("--container"), QStringLiteral("stash"), bo}},
    };
    // Each wrong line exits 2 with no output and the usage on standard error.
    for (const auto& c : wrong) {
        SCOPED_TRACE(c.name);
        const CliRun run = runCli(c.arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, QString());
        EXPECT_TRUE(run.err.contains(QStringLiteral("Usage:"))) << run.err.toStdString();
    }
}

// The vault file is searched beside the save files; a .json file that is no
// vault is named with its reason, and the others are still searched.
TEST_F(Cli, FindSearchesTheVaultFileToo)
{
    const QString bo = write(QStringLiteral("bo.vks"), sorceress());
    // The ring is given no container of its own; its place comes from the vault page it is stored
    // on.
    VarkanItem kept = item(0x119, ItemContainer::None, 0, 0);
    kept.SetMagic(true);
    // Builds one 10 by 10 vault page object with the given name and items.
    const auto page = [](const char* name, QJsonArray items) {
        return QJsonObject{{QStringLiteral("name"), QLatin1String(name)},
                           {QStringLiteral("columns"), 10},
                           {QStringLiteral("rows"), 10},
                           {QStringLiteral("items"), items}};
    };
    // Format 1 with two pages: Main is empty, and Rings holds the ring at 3,4 as a hex record.
    const QJsonObject vaultDoc{
        {QStringLiteral("format"), 1},
        {QStringLiteral("pages"),
         QJsonArray{page("Main", {}),
                    page("Rings", {QJsonObject{{QStringLiteral("record"), QString::fromStdString(recordHex(kept.Raw()))},
                                               {QStringLiteral("column"), 3},
                                               {QStringLiteral("row"), 4}}})}}};
    const QString vault = m_dir.filePath(QStringLiteral("vault.json"));
    QFile file(vault);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(vaultDoc).toJson());
    file.close();

    // The vault is named first, yet the expected text lists bo's hit first. Pages are counted from
    // 1, so Rings, the second page, shows as "vault page 2".
    const CliRun rings = runCli({QStringLiteral("find"), QStringLiteral("--type"), QStringLiteral("ring"), vault, bo});
    EXPECT_EQ(rings.exitCode, 0);
    EXPECT_EQ(rings.err, QString());
    EXPECT_EQ(rings.out, bo + QStringLiteral(": equipped slot 6: Ring (0x119) (durability 0/0)\n") + vault
                             + QStringLiteral(": vault page 2 (Rings) 3,4: Ring (0x119) (durability 0/0, magic)\n"));

    const CliRun json = runCli({QStringLiteral("find"), QStringLiteral("--json"), QStringLiteral("--type"),
                                QStringLiteral("ring"), vault});
    EXPECT_EQ(json.exitCode, 0);
    const QJsonArray hits = parsed(json.out)[u"hits"].toArray();
    ASSERT_EQ(hits.size(), 1);
    const QJsonObject hit = hits[0].toObject();
    EXPECT_EQ(hit[u"file"].toString(), vault);
    // Vault hits report container "vault", the column and row on the page, and a null slot.
    EXPECT_EQ(hit[u"container"].toString(), QStringLiteral("vault"));
    EXPECT_EQ(hit[u"column"].toInt(), 3);
    EXPECT_EQ(hit[u"row"].toInt(), 4);
    EXPECT_TRUE(hit[u"slot"].isNull());
    // The record comes back in spaced hex of the same raw bytes.
    EXPECT_EQ(hit[u"record"].toString(), spacedHex(kept.Raw()));

    // Only "any" takes the vault's items: they lie in no grid of a character.
    const CliRun inventory = runCli({QStringLiteral("find"), QStringLiteral("--container"), QStringLiteral("inventory"),
                                     QStringLiteral("--type"), QStringLiteral("ring"), vault});
    // With no hit, find exits 1.
    EXPECT_EQ(inventory.exitCode, 1);

    const QString notVault = m_dir.filePath(QStringLiteral("notes.json"));
    QFile other(notVault);
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    // Format 9 is refused as not a vault, but the real vault named after it is still searched.
    other.write("{\"format\": 9, \"pages\": []}");
    other.close();
    const CliRun partly = runCli({QStringLiteral("find"), QStringLiteral("--json"), notVault, vault});
    // The code is 2 because one path was unreadable, yet the vault's hit is still listed.
    EXPECT_EQ(partly.exitCode, 2);
    const QJsonObject result = parsed(partly.out);
    EXPECT_EQ(result[u"hits"].toArray().size(), 1);
    const QJsonArray unreadable = result[u"unreadable"].toArray();
    ASSERT_EQ(unreadable.size(), 1);
    EXPECT_EQ(unreadable[0].toObject()[u"file"].toString(), notVault);
    EXPECT_TRUE(unreadable[0].toObject()[u"reason"].toString().startsWith(QStringLiteral("notes.json is not a vault: ")))
        << unreadable[0].toObject()[u"reason"].toString().toStdString();
}

TEST_F(Cli, HelpGoesToStandardOutput)
{
    const CliRun run = runCli({QStringLiteral("--help")});
    // Unlike a wrong command line, --help exits 0 and writes to standard output, and the text
    // names each command with its arguments.
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.contains(QStringLiteral("diff A B"))) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("check FILE..."))) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("find PATH..."))) << run.out.toStdString();
}

} // namespace

int main(int argc, char* argv[])
{
    // The QCoreApplication lives for the whole run, before any test starts a QProcess.
    // InitGoogleTest removes its own flags from argc and argv.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
