// The character sheet driven as a user drives it: type, leave the box,
// choose from lists, save; then read the bytes that reached the file.

#include <filesystem>

#include <QApplication>
#include <QCheckBox>
#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QStatusBar>
#include <QSet>
#include <QTest>
#include <QUndoStack>

#include <gtest/gtest.h>

#include "Bits.h"
#include "CharacterCodec.h"
#include "CharacterDocument.h"
#include "CharacterFields.h"
#include "FileIO.h"
#include "session/CharacterSession.h"
#include "character/RecoverChangesDialog.h"
#include "character/TMDIChild.h"
#include "main/TMainForm.h"
#include "SaveFileBuilder.h"
#include "UiTestSupport.h"
#include "WindowTest.h"

using namespace quillet;
using namespace quillet::testing;
using quillet::ui::TMainForm;
using quillet::ui::TMDIChild;

namespace {

const QString NotInteger = QStringLiteral("'%1' is not a valid integer value.");

// Fixture for one character window at a time: open writes a chosen document to disk and opens it
// through the main form, and savedFile saves through that window and decodes what reached the
// disk. Tests compare the bytes on disk rather than the window's in-memory document, so anything
// the codec drops or narrows also shows up.
class CharacterWindowTest : public WindowTest {
protected:
    // Writes the document to a file and opens it as the user would.
    TMDIChild* open(const std::function<void(CharacterDocument&)>& edit = {})
    {
        // Each open starts from the same two-item save, decoded, so a test only states the fields
        // it cares about through the edit callback.
        CharacterDocument doc = CharacterCodec::decode(SaveFileBuilder{}.withItems(2).build());
        if (edit)
            edit(doc);
        return openSave(doc);
    }

    // Saves through the window and loads what reached the disk.
    CharacterDocument savedFile(TMDIChild* window)
    {
        // An empty name saves to the window's own file, which is path; the backup test further
        // down passes another name to save elsewhere.
        form.workspace().write(window->session(), QString());
        return CharacterCodec::decode(readBytes(path));
    }

    QLineEdit* box(TMDIChild* window, const char* name) { return control<QLineEdit>(window, name); }
    // Counts the undo steps the session recorded, so a test can tell a real edit from a pass
    // through a box that changed nothing.
    static int steps(TMDIChild* window) { return window->session()->history()->count(); }
    // The name box is the neutral place to send the focus. Leaving a number box for it commits
    // that box without any other number box being entered.
    QWidget* elsewhere(TMDIChild* window) { return control<QLineEdit>(window, "CharNameEdit"); }
};

} // namespace

// Loads values at the edges of their fields, checks every box shows them, then saves with no edit
// and expects the file to be byte for byte the same.
TEST_F(CharacterWindowTest, ShowsTheLoadedFieldsWithoutChangingAnything)
{
    TMDIChild* window = open([](CharacterDocument& d) {
        d.SetCharName("Ilse");
        // From the difficulty cases below, 0x0C alone already shows the third entry; the extra
        // 0x20 bit lies outside the three bits the list writes.
        d.SetProgressFlags(0x0C | 0x20); // both difficulty bits: shown as Hell
        d.SetCharClass(2);
        // 65535 is the top of an unsigned 16-bit field, and -25536 two lines down is the signed
        // 16-bit reading of 40000.
        d.SetSelectScreenLevel(65535);
        d.SetStrength(-7);
        d.SetStamina(-25536);
        d.SetLevel(12);
        d.SetExperience(123456);
        d.SetHasExperience(true);
        // The stored 77 is kept but hidden. With the presence flag off the box shows 0, and the
        // unchanged save at the end proves the 77 still reaches the file.
        d.SetHasStatPoints(false); // absent: shown as 0
        d.SetStatPoints(77);
        d.SetGoldStash(999);
        d.SetHasGoldStash(true);
        // The item count has no box of its own; it appears only in the caption label checked
        // below.
        d.SetItemCount(300);
    });
    const std::vector<std::uint8_t> before = readBytes(path);

    // The window's caption is the full file path, as handed to it by openSave.
    EXPECT_EQ(window->caption(), QString::fromStdString(path));
    EXPECT_EQ(box(window, "CharNameEdit")->text(), "Ilse");
    EXPECT_EQ(control<QComboBox>(window, "DifficultyComboBox")->currentText(), "Hell");
    EXPECT_EQ(control<QComboBox>(window, "ClassComboBox")->currentText(), "Necro");
    const std::pair<const char*, const char*> shown[] = {
        {"CharSelectLevelEdit", "65535"}, {"StrengthEdit", "-7"}, {"StaminaEdit", "-25536"}, {"LevelEdit", "12"},
        {"ExperienceEdit", "123456"},     {"StatPointsEdit", "0"}, {"GoldStashEdit", "999"},  {"GoldPersonEdit", "0"},
    };
    for (const auto& [name, text] : shown)
        EXPECT_EQ(box(window, name)->text(), QLatin1String(text)) << name;
    EXPECT_EQ(control<QLabel>(window, "ItemCountCaption")->text(), "Number of items: 300");

    // Saving with nothing edited must not raise a message, and must not turn the filled-in boxes
    // back into changes.
    form.workspace().write(window->session(), QString());
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(readBytes(path), before) << "filling the window must not write into the document";
}

// Every number box shows its own field, and a stat typed lands in its field
// and nowhere else: each field holds a value of its own, so a box wired to
// the wrong field shows or writes the wrong one.
TEST_F(CharacterWindowTest, EachNumberBoxShowsAndEditsItsOwnField)
{
    // Boxes that show their field but are not typed into here; the stats list below is both shown
    // and typed into.
    const std::pair<const char*, FieldId> shown[] = {
        {"CharSelectLevelEdit", FieldId::SelectScreenLevel}, {"SkillPointsEdit", FieldId::SkillPoints},
        {"StatPointsEdit", FieldId::StatPoints},             {"ExperienceEdit", FieldId::Experience},
        {"GoldPersonEdit", FieldId::GoldPerson},             {"GoldStashEdit", FieldId::GoldStash},
        {"LevelEdit", FieldId::Level},
    };
    const std::pair<const char*, FieldId> stats[] = {
        {"StrengthEdit", FieldId::Strength}, {"EnergyEdit", FieldId::Energy},   {"DexterityEdit", FieldId::Dexterity},
        {"VitalityEdit", FieldId::Vitality}, {"LifeEdit", FieldId::Life},       {"MaxLifeEdit", FieldId::MaxLife},
        {"ManaEdit", FieldId::Mana},         {"MaxManaEdit", FieldId::MaxMana}, {"StaminaEdit", FieldId::Stamina},
        {"MaxStaminaEdit", FieldId::MaxStamina},
    };
    TMDIChild* window = open([](CharacterDocument& d) {
        // Each numeric field outside the item group gets its own value, 17, 24, 31 and so on,
        // stepping by 7. A box wired to a neighbour's field therefore shows a number that differs
        // from the expected one.
        std::int64_t value = 10;
        for (const CharacterField& field : characterFields()) {
            // Every field is marked present first, so no box falls back to showing 0 for an absent
            // field.
            setPresent(field, d, true);
            if (field.shape == FieldShape::Number && field.group != FieldGroup::Items)
                field.set(d, value += 7);
        }
    });
    // The expected values are read back from the file, so a field the codec narrows is compared in
    // its stored form rather than as it was set.
    const CharacterDocument loaded = CharacterCodec::decode(readBytes(path));
    const auto showsItsField = [&](const auto& boxes) {
        for (const auto& [name, id] : boxes)
            EXPECT_EQ(box(window, name)->text(), QString::number(fieldNumber(characterField(id), loaded))) << name;
    };
    showsItsField(shown);
    showsItsField(stats);

    // The pre-increment gives the first stat 1001 and the stat at index i the value 1001 + i,
    // which is what the check at the end rebuilds.
    std::int64_t typed = 1000;
    for (const auto& [name, id] : stats)
        typeInto(box(window, name), QString::number(++typed));
    // Typing into each box in turn moves the focus out of the previous one and commits it, so only
    // the last stat still needs leaving.
    leaveTo(elsewhere(window));
    const CharacterDocument saved = savedFile(window);
    // Every field is checked, not just the ten stats, so a typed value that landed in an unrelated
    // field also fails.
    for (const CharacterField& field : characterFields()) {
        std::int64_t expected = fieldNumber(field, loaded);
        for (std::size_t i = 0; i < std::size(stats); ++i)
            if (stats[i].second == field.id)
                expected = 1001 + static_cast<std::int64_t>(i);
        EXPECT_EQ(fieldNumber(field, saved), expected) << field.caption;
    }
}

TEST_F(CharacterWindowTest, AClassTheListDoesNotKnowSurvivesASave)
{
    TMDIChild* window = open([](CharacterDocument& d) { d.SetCharClass(7); });
    // Class 7 has no entry in the list, so the list selects nothing (index -1), and the save must
    // still write back the 7 it could not show.
    EXPECT_EQ(control<QComboBox>(window, "ClassComboBox")->currentIndex(), -1);
    EXPECT_EQ(savedFile(window).GetCharClass(), 7);

    // Only an actual choice replaces the unknown class; choosing entry 3 writes 3.
    choose(control<QComboBox>(window, "ClassComboBox"), 3);
    EXPECT_EQ(savedFile(window).GetCharClass(), 3);
}

TEST_F(CharacterWindowTest, ExperienceAndLevelFollowEachOther)
{
    // Each case sets a starting level and experience, types one value into one box, and then
    // expects both boxes and the saved file to agree.
    const struct {
        std::int32_t level;
        std::uint32_t experience;
        const char* box;
        const char* typed;
        const char* levelShown;
        const char* experienceShown;
    } cases[] = {
        {3, 200, "LevelEdit", "2", "2", "501"},
        {3, 2000, "LevelEdit", "2", "2", "1500"},
        {5, 1234, "LevelEdit", "0", "0", "0"},
        {1, 0, "LevelEdit", "150", "99", "3520485255"},
        {1, 0, "LevelEdit", "-3", "99", "3520485255"},
        {10, 5000, "ExperienceEdit", "0", "1", "0"},
        {0, 0, "ExperienceEdit", "0", "0", "0"},
        {1, 0, "ExperienceEdit", "501", "2", "501"},
        {1, 0, "ExperienceEdit", "500", "1", "500"},
        {2, 0, "ExperienceEdit", "500", "2", "500"},
        {1, 0, "ExperienceEdit", "-1", "99", "4294967295"},
        {1, 0, "ExperienceEdit", "1.9e3", "3", "1900"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.box << " " << c.typed << " at level " << c.level);
        TMDIChild* window = open([&](CharacterDocument& d) {
            d.SetLevel(c.level);
            d.SetExperience(c.experience);
            // Presence follows the value, so the loaded file matches what a save of the same
            // numbers writes, where 0 experience is left out.
            d.SetHasExperience(c.experience != 0);
        });
        typeAndLeave(box(window, c.box), QLatin1String(c.typed), elsewhere(window));
        EXPECT_EQ(box(window, "LevelEdit")->text(), QLatin1String(c.levelShown));
        EXPECT_EQ(box(window, "ExperienceEdit")->text(), QLatin1String(c.experienceShown));

        const CharacterDocument saved = savedFile(window);
        EXPECT_EQ(QString::number(saved.GetLevel()), QLatin1String(c.levelShown));
        // The saved presence flag follows the shown experience: absent exactly when it is 0.
        EXPECT_EQ(saved.HasExperience(), QLatin1String(c.experienceShown) != QLatin1String("0"));
        EXPECT_EQ(QString::number(saved.GetExperience()), QLatin1String(c.experienceShown));
        EXPECT_TRUE(dialogs.messages.empty());
        // Each case opens a new window on the same path, so the previous one is closed first.
        window->close();
    }
}

// The box the focus moves to shows what leaving the last box changed, also
// when text was typed in it before (typed as stored, which applies nothing),
// so leaving it in turn puts back nothing stale.
TEST_F(CharacterWindowTest, TheBoxEnteredShowsWhatLeavingTheLastOneChanged)
{
    TMDIChild* window = open([](CharacterDocument& d) {
        d.SetLevel(3);
        d.SetExperience(2000);
        d.SetHasExperience(true);
    });
    // Retyping the stored 2000 applies nothing. The box still holds that typed text when the level
    // change below replaces experience with 1500.
    typeAndLeave(box(window, "ExperienceEdit"), "2000", elsewhere(window));
    // Leaving the level box moves the focus straight into the experience box. That box must be
    // refilled on the way in, or it would still show the 2000 typed earlier.
    typeAndLeave(box(window, "LevelEdit"), "2", box(window, "ExperienceEdit"));
    EXPECT_EQ(box(window, "ExperienceEdit")->text(), "1500");
    // Leaving experience now must commit nothing stale: the saved 1500 shows the earlier 2000 was
    // not put back.
    leaveTo(elsewhere(window));
    const CharacterDocument saved = savedFile(window);
    EXPECT_EQ(saved.GetLevel(), 2);
    EXPECT_EQ(saved.GetExperience(), 1500u);
    window->close();
}

// Every keystroke reaches the character and refills the sheet, but not the
// box being typed in: it keeps its cursor, its own undo, and a letter the
// game will store as '?'.
TEST_F(CharacterWindowTest, TheNameBeingTypedIsNotRefilledUnderTheKeys)
{
    TMDIChild* window = open();
    QLineEdit* name = box(window, "CharNameEdit");
    // The name is stored as Latin-1. The e with diaeresis fits as byte 0xEB, and the euro sign has
    // no Latin-1 byte, so it is stored as '?'.
    typeInto(name, QStringLiteral("Zo\u00eb\u20ac"));
    EXPECT_EQ(window->document().GetCharName(), "Zo\xeb?");
    // The box keeps the euro sign as typed. Refilling it with setText would have replaced it with
    // '?', moved the cursor and cleared its undo history, which the next three checks rule out.
    EXPECT_EQ(name->text(), QStringLiteral("Zo\u00eb\u20ac"));
    EXPECT_EQ(name->cursorPosition(), 4);
    EXPECT_TRUE(name->isUndoAvailable());
    window->close();
}

// A window opens with the focus in the name, selected whole: a new
// character's first keys name it, rather than add to "NewHero".
TEST_F(CharacterWindowTest, TheFirstKeysInAWindowJustOpenedReplaceTheName)
{
    // A new character's window gets the focus on opening, like an opened file's window.
    form.FileNewItemClick();
    auto* created = qobject_cast<TMDIChild*>(form.mdiArea()->currentSubWindow());
    ASSERT_NE(created, nullptr);
    // Runs pending events so the focus set when the window opens has taken effect before it is
    // checked.
    QApplication::processEvents();
    QLineEdit* name = box(created, "CharNameEdit");
    ASSERT_EQ(QApplication::focusWidget(), name);
    QTest::keyClicks(name, QStringLiteral("Wanderer"));
    // Tab leaves the name box. The name is checked on the document, where only the typed word
    // remains, the selected whole having been replaced.
    QTest::keyClick(name, Qt::Key_Tab);
    EXPECT_EQ(created->document().GetCharName(), "Wanderer");

    // A file opened after it, the same.
    TMDIChild* opened = open();
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), box(opened, "CharNameEdit"));
    // The whole name is selected, so the first key replaces it rather than appending to it.
    EXPECT_EQ(box(opened, "CharNameEdit")->selectedText(), box(opened, "CharNameEdit")->text());
}

TEST_F(CharacterWindowTest, GoldIsHeldToTheLimitOfTheLevel)
{
    // Per case: the level loaded, the gold box typed into, what was typed, what the box shows
    // after leaving it, and the second line of the warning, if any.
    const struct {
        std::int32_t level;
        const char* box;
        const char* typed;
        const char* shown;
        const char* limit; // the message's second line, or none
    } cases[] = {
        {4, "GoldPersonEdit", "60000", "50000", "At level 4 the most is 50000."},
        {5, "GoldPersonEdit", "60000", "60000", nullptr},
        {4, "GoldStashEdit", "-1", "50000", "At level 4 the most is 50000."},
        {99, "GoldStashEdit", "1000001", "1000000", "At level 99 the most is 1000000."},
        {99, "GoldStashEdit", "1000000", "1000000", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.box << " " << c.typed << " at level " << c.level);
        // Messages are cleared per case so each count covers only that case's typing.
        dialogs.messages.clear();
        TMDIChild* window = open([&](CharacterDocument& d) { d.SetLevel(c.level); });
        typeAndLeave(box(window, c.box), QLatin1String(c.typed), elsewhere(window));
        EXPECT_EQ(box(window, c.box)->text(), QLatin1String(c.shown));
        // ASSERT rather than EXPECT, because the checks after it read messages[0].
        ASSERT_EQ(dialogs.messages.size(), c.limit ? 1u : 0u);
        if (c.limit) {
            EXPECT_EQ(dialogs.messages[0].caption, "Gold amount too high");
            EXPECT_EQ(dialogs.messages[0].text,
                      "Amount of gold can't be raised above max for your level or the game will zero it\n"
                          + QLatin1String(c.limit));
            // The gold warning carries no icon, unlike the refused-number message further down,
            // which carries Stop.
            EXPECT_EQ(dialogs.messages[0].icon, ui::MessageIcon::None);
        }
        const CharacterDocument saved = savedFile(window);
        // Picks the saved field matching the box typed into.
        const bool person = QLatin1String(c.box) == QLatin1String("GoldPersonEdit");
        EXPECT_EQ(QString::number(person ? saved.GetGoldPerson() : saved.GetGoldStash()), QLatin1String(c.shown));
        window->close();
    }
}

TEST_F(CharacterWindowTest, ZeroOrNegativeOptionalFieldsAreLeftOutOfTheFile)
{
    TMDIChild* window = open([](CharacterDocument& d) {
        // The mask starts at layout::PresenceBits, with stat points and personal gold flagged
        // present, so dropping them on save is a change the test can see.
        d.SetFieldMask(layout::PresenceBits);
        d.SetHasStatPoints(true);
        d.SetHasGoldPerson(true);
        d.SetGoldPerson(10);
        d.SetLevel(1);
    });
    // A box may show a value the file will not store: -5 stays in the box, but the save leaves
    // stat points out.
    typeAndLeave(box(window, "StatPointsEdit"), "-5", elsewhere(window));
    typeAndLeave(box(window, "GoldPersonEdit"), "0", elsewhere(window));
    // A positive skill point count typed into a field is saved as present.
    typeAndLeave(box(window, "SkillPointsEdit"), "12", elsewhere(window));
    EXPECT_EQ(box(window, "StatPointsEdit")->text(), "-5");

    const CharacterDocument saved = savedFile(window);
    EXPECT_FALSE(saved.HasStatPoints());
    EXPECT_FALSE(saved.HasGoldPerson());
    // Both presence flags and both bits of the field mask must be cleared, not just the values.
    EXPECT_EQ(saved.GetFieldMask() & (layout::StatPointsBit | layout::GoldPersonBit), 0u);
    EXPECT_TRUE(saved.HasSkillPoints());
    EXPECT_EQ(saved.GetSkillPoints(), 12);
    window->close();

    // Reopening from disk shows the left-out stat points as 0, the same display as an absent field
    // in the first test.
    TMDIChild* reopened = form.CreateMDIChild(QString::fromStdString(path));
    EXPECT_EQ(box(reopened, "StatPointsEdit")->text(), "0");
    EXPECT_EQ(box(reopened, "SkillPointsEdit")->text(), "12");
}

TEST_F(CharacterWindowTest, NarrowFieldsKeepTheLowBitsOfWhatWasTyped)
{
    TMDIChild* window = open();
    // Traced: -1 into the unsigned 16-bit select-screen level is stored as 65535, 40000 into
    // signed 16-bit stamina as 40000 - 65536 = -25536, and 70000 into max stamina as 70000 - 65536
    // = 4464.
    typeAndLeave(box(window, "CharSelectLevelEdit"), "-1", elsewhere(window));
    typeInto(box(window, "StaminaEdit"), "40000");
    typeInto(box(window, "MaxStaminaEdit"), "70000");
    // Leading zeros are not kept; the box is refilled from the stored number, so 007 shows as 7.
    typeInto(box(window, "StrengthEdit"), "007");
    leaveTo(elsewhere(window));

    EXPECT_EQ(box(window, "CharSelectLevelEdit")->text(), "65535");
    EXPECT_EQ(box(window, "StaminaEdit")->text(), "-25536");
    EXPECT_EQ(box(window, "MaxStaminaEdit")->text(), "4464");
    EXPECT_EQ(box(window, "StrengthEdit")->text(), "7");
    const CharacterDocument saved = savedFile(window);
    EXPECT_EQ(saved.GetSelectScreenLevel(), 65535);
    // Stamina reads back signed (-25536); the cast to 16-bit unsigned recovers the 40000 typed.
    EXPECT_EQ(static_cast<std::uint16_t>(saved.GetStamina()), 40000);
    EXPECT_EQ(saved.GetMaxStamina(), 4464);
    EXPECT_EQ(saved.GetStrength(), 7);
}

TEST_F(CharacterWindowTest, ARefusedNumberGoesBackAndIsToldOnce)
{
    TMDIChild* window = open([](CharacterDocument& d) {
        d.SetMana(5);
        d.SetMaxLife(6);
    });
    // Typing into mana next moves the focus out of strength, which commits 11 before the refused
    // text is typed.
    typeInto(box(window, "StrengthEdit"), "11");
    typeInto(box(window, "ManaEdit"), "lots");
    // Leaving mana with "lots" is refused: one Stop message, the box goes back to 5 with it
    // selected, and the focus returns to mana.
    leaveTo(box(window, "MaxManaEdit"));

    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].caption, "Varkan II Character Editor");
    EXPECT_EQ(dialogs.messages[0].text, NotInteger.arg("lots"));
    EXPECT_EQ(dialogs.messages[0].icon, ui::MessageIcon::Stop);
    QLineEdit* mana = box(window, "ManaEdit");
    EXPECT_EQ(mana->text(), "5");
    EXPECT_EQ(mana->selectedText(), "5");
    EXPECT_EQ(QApplication::focusWidget(), mana);

    // Each box applies itself alone: the strength went in when it was left,
    // the bad mana took nothing else with it.
    EXPECT_EQ(window->document().GetStrength(), 11);
    EXPECT_EQ(window->document().GetMaxLife(), 6);
    // The focus is back in mana, so these two moves leave mana and then max mana, both unchanged.
    // Neither may add a step or repeat the message.
    leaveTo(box(window, "MaxManaEdit"));
    leaveTo(box(window, "SkillPointsEdit"));
    typeAndLeave(box(window, "MaxStaminaEdit"), "33", elsewhere(window));
    // Only strength and max stamina became undo steps; the refused mana and the boxes passed
    // through left none.
    EXPECT_EQ(steps(window), 2);
    EXPECT_EQ(window->session()->history()->undoText(), "Max Stamina");

    const CharacterDocument saved = savedFile(window);
    EXPECT_EQ(saved.GetStrength(), 11);
    EXPECT_EQ(saved.GetMana(), 5);
    EXPECT_EQ(saved.GetMaxStamina(), 33);
    // Exit after the save must not bring the mana refusal back.
    form.FileExitItemClick();
    EXPECT_EQ(dialogs.messages.size(), 1u) << "no other box, save or Exit repeats the refusal";
}

namespace {

// Values the game's rules would not give: experience above its level's
// range, gold above the level's limit and below zero, points the window
// would never store, a class the list does not know, difficulty flags no
// entry writes.
void breakTheRules(CharacterDocument& d)
{
    d.SetLevel(12);
    d.SetExperience(123456);
    d.SetHasExperience(true);
    d.SetGoldPerson(999999);
    d.SetHasGoldPerson(true);
    d.SetGoldStash(-5);
    d.SetHasGoldStash(true);
    d.SetStatPoints(-3);
    d.SetHasStatPoints(true);
    d.SetCharClass(7);
    // The difficulty cases show the list writes 0x00, 0x05 or 0x0D into those three bits. 0x0C
    // alone is a value no entry writes, though it shows the third entry.
    d.SetProgressFlags(0x0C);
    // Values short enough for their boxes to take them typed again.
    d.SetStrength(25);
    d.SetEnergy(10);
    d.SetDexterity(20);
    d.SetVitality(25);
    d.SetLife(3000);
    d.SetMaxLife(100);
    d.SetMana(50);
    d.SetMaxMana(40);
    d.SetStamina(500);
    d.SetMaxStamina(100);
    d.SetSelectScreenLevel(300);
    // Skill 3 at level 7 gives the skill box a number once skill 3 is chosen in the test that uses
    // this.
    d.SetSkillLevel(3, 7);
    d.SetCharName("Ilse"); // short enough to be typed again
}

} // namespace

TEST_F(CharacterWindowTest, PassingThroughABoxOrAListChangesNothing)
{
    TMDIChild* window = open(breakTheRules);
    choose(control<QComboBox>(window, "SkillComboBox"), 3); // the skill box shows a level
    // The window's own document must encode to exactly the file on disk, so the rule-breaking
    // values survive loading before any box is touched.
    const std::vector<std::uint8_t> before = CharacterCodec::encode(window->document());
    ASSERT_EQ(before, readBytes(path));
    // A button as the target of each move, so leaving a box never enters another number box that
    // could commit something of its own.
    QWidget* next = control<QPushButton>(window, "ItemEditButton");

    enum Action { Unchanged, Retyped, Refused, Emptied };
    // Walks every visible line edit. Line edits inside a combo box belong to the list and are
    // covered in the second loop.
    for (QLineEdit* edit : window->findChildren<QLineEdit*>()) {
        if (!edit->isVisibleTo(window) || edit->parent()->inherits("QComboBox"))
            continue;
        // The name takes any text, so there is nothing to refuse; only passing through it and
        // retyping it apply.
        const bool name = edit->objectName() == QLatin1String("CharNameEdit"); // any text is a name
        for (const Action action : {Unchanged, Retyped, Refused, Emptied}) {
            if (name && (action == Refused || action == Emptied))
                continue;
            SCOPED_TRACE(::testing::Message() << edit->objectName().toStdString() << " action " << action);
            dialogs.messages.clear();
            const QString shown = edit->text();
            // Refused types "x", Emptied types nothing, and Retyped types back exactly the text
            // shown, which must commit no change.
            const QString typed = action == Refused ? QStringLiteral("x") : action == Emptied ? QString() : shown;
            if (action == Unchanged) {
                edit->setFocus();
                leaveTo(next);
            } else {
                typeAndLeave(edit, typed, next);
            }
            // Each action must leave the encoded document, the undo count and the box's text
            // exactly as they were.
            EXPECT_EQ(CharacterCodec::encode(window->document()), before);
            EXPECT_EQ(steps(window), 0);
            EXPECT_EQ(edit->text(), shown);
            if (action == Refused || action == Emptied) {
                // Only the experience box parses a floating-point number, so its refusal names
                // that kind.
                const bool experience = edit->objectName() == QLatin1String("ExperienceEdit");
                ASSERT_EQ(dialogs.messages.size(), 1u);
                EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("'%1' is not a valid %2 value.")
                                                        .arg(typed, experience ? "floating point" : "integer"));
                // After a refusal the focus stays in the box with the old text selected, ready to
                // be typed over.
                EXPECT_EQ(QApplication::focusWidget(), edit);
                EXPECT_EQ(edit->selectedText(), shown);
            } else {
                EXPECT_TRUE(dialogs.messages.empty());
            }
        }
    }

    dialogs.messages.clear();
    for (QComboBox* list : window->findChildren<QComboBox*>()) {
        SCOPED_TRACE(list->objectName().toStdString());
        const int shown = list->currentIndex();
        list->setFocus();
        leaveTo(next);
        // A list showing nothing (index -1, such as the unknown class) cannot have that choice
        // made again, so it is only passed through.
        if (shown >= 0)
            choose(list, shown);
        EXPECT_EQ(CharacterCodec::encode(window->document()), before);
        EXPECT_EQ(steps(window), 0);
        EXPECT_EQ(list->currentIndex(), shown);
    }
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(CharacterWindowTest, TabbingThroughEveryControlChangesNothing)
{
    TMDIChild* window = open(breakTheRules);
    const std::vector<std::uint8_t> before = readBytes(path);
    box(window, "CharNameEdit")->setFocus();
    QSet<QString> visited;
    // One hundred Tabs is more than enough to go round the sheet. The names collected show how far
    // the focus went.
    for (int i = 0; i < 100; ++i) {
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        visited << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    // These names prove the walk passed the experience, gold and skill boxes and the quest
    // controls, not just the first boxes.
    for (const char* name : {"LevelEdit", "ExperienceEdit", "GoldPersonEdit", "SkillEdit", "Stage6CheckBox", "CowButton"})
        EXPECT_TRUE(visited.contains(QLatin1String(name))) << name;
    EXPECT_EQ(steps(window), 0);
    // Besides no undo step, the session must not even be marked as modified.
    EXPECT_FALSE(window->session()->isModified());
    // The save after the walk must write the loaded bytes back unchanged.
    form.workspace().write(window->session(), QString());
    EXPECT_EQ(readBytes(path), before);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(CharacterWindowTest, TextsThatAreNotNumbersAreRejectedWithTheTypedText)
{
    const struct {
        const char* box;
        const char* typed;
        const char* kind;
    } cases[] = {
        {"LevelEdit", "", "integer"},          {"LevelEdit", "2147483648", "integer"},
        {"GoldStashEdit", "1.5", "integer"},   {"CharSelectLevelEdit", "x", "integer"},
        {"ExperienceEdit", "1e", "floating point"}, {"ExperienceEdit", "ten", "floating point"},
    };
    TMDIChild* window = open([](CharacterDocument& d) { d.SetLevel(3); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        dialogs.messages.clear();
        // The text shown before typing, which the box must return to after the refusal.
        const QString stored = box(window, c.box)->text();
        typeAndLeave(box(window, c.box), QLatin1String(c.typed), elsewhere(window));
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0].text,
                  QStringLiteral("'%1' is not a valid %2 value.").arg(QLatin1String(c.typed), QLatin1String(c.kind)));
        EXPECT_EQ(box(window, c.box)->text(), stored);
        // A valid value after each refusal clears the box before the next case.
        typeAndLeave(box(window, c.box), "3", elsewhere(window));
    }
    // Gold stash was last typed as 3 in its own case, so the save shows the valid retype was kept.
    EXPECT_EQ(savedFile(window).GetGoldStash(), 3);
}

TEST_F(CharacterWindowTest, DifficultyChoicesChangeOnlyTheirThreeBits)
{
    const struct {
        std::uint8_t before;
        int entry;
        std::uint8_t after;
    } cases[] = {
        {0xFF, 0, 0xF2},
        {0xF0, 1, 0xF5},
        {0x0C, 1, 0x05},
        {0x04, 2, 0x0D},
        {0x00, 2, 0x0D},
        // The entry already shown is no change, though it would write other bits.
        {0x0C, 2, 0x0C},
        {0x04, 1, 0x04},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.before) << " -> " << c.entry);
        TMDIChild* window = open([&](CharacterDocument& d) { d.SetProgressFlags(c.before); });
        choose(control<QComboBox>(window, "DifficultyComboBox"), c.entry);
        EXPECT_EQ(savedFile(window).GetProgressFlags(), c.after);
        window->close();
    }
}

TEST_F(CharacterWindowTest, TheNameIsLatin1AndKeepsTheBytesAfterItsEnd)
{
    // A fifteen-letter name fills the field, so the bytes after a shorter typed name are those of
    // the old one.
    TMDIChild* window = open([](CharacterDocument& d) { d.SetCharName("Abcdefghijklmno"); });
    typeInto(box(window, "CharNameEdit"), QStringLiteral("Zoë\u0141"));
    CharacterDocument saved = savedFile(window);
    const auto header = saved.CharacterHeader();
    // Z, o, 0xEB for the e with diaeresis, '?' for the L with stroke, which has no Latin-1 byte,
    // then the terminating 0. The old name's sixth and seventh letters, f and g, stay after it.
    const std::uint8_t expected[] = {'Z', 'o', 0xEB, '?', 0, 'f', 'g'};
    EXPECT_TRUE(std::equal(std::begin(expected), std::end(expected), header.begin() + layout::CharNameOffset));
    // Saving refills the name box from the stored bytes, so the '?' now shows.
    EXPECT_EQ(box(window, "CharNameEdit")->text(), QStringLiteral("Zoë?")) << "saving shows the stored name";

    typeInto(box(window, "CharNameEdit"), QStringLiteral("0123456789ABCDEFG"));
    // Seventeen characters typed are saved as the first fifteen.
    EXPECT_EQ(savedFile(window).GetCharName(), "0123456789ABCDE");
}

TEST_F(CharacterWindowTest, SavingCommitsTheBoxBeingEditedOnce)
{
    TMDIChild* window = open([](CharacterDocument& d) { d.SetLevel(1); });
    // The gold box still has the focus and is never left. Only the save can commit it.
    typeInto(box(window, "GoldPersonEdit"), "70000"); // not left: only the save commits it
    const CharacterDocument saved = savedFile(window);
    // The save committed the typed 70000 through the same exit handling as leaving the box: held
    // to 50000 with one warning, and the focus moved away.
    EXPECT_EQ(saved.GetGoldPerson(), 50000);
    EXPECT_EQ(dialogs.messages.size(), 1u) << "the exit handler must run once";
    EXPECT_EQ(QApplication::focusWidget() == box(window, "GoldPersonEdit"), false);
}

TEST_F(CharacterWindowTest, TabGoesThroughTheSheetInItsOrder)
{
    TMDIChild* window = open();
    QWidget* first = box(window, "CharNameEdit");
    first->setFocus();
    QStringList order;
    // Follows Qt's focus chain from the name box and keeps the visible widgets that take Tab
    // focus, until 22 names are gathered.
    for (QWidget* w = first; order.size() < 22; w = w->nextInFocusChain()) {
        if (w->focusPolicy() & Qt::TabFocus && w->isVisibleTo(window))
            order << w->objectName();
    }
    EXPECT_EQ(order, QStringList({"CharNameEdit", "DifficultyComboBox", "ClassComboBox", "CharSelectLevelEdit",
                                  "SkillPointsEdit", "StatPointsEdit", "StrengthEdit", "EnergyEdit", "DexterityEdit",
                                  "VitalityEdit", "LifeEdit", "MaxLifeEdit", "ManaEdit", "MaxManaEdit", "StaminaEdit",
                                  "MaxStaminaEdit", "ExperienceEdit", "GoldPersonEdit", "GoldStashEdit", "LevelEdit",
                                  "ItemEditButton", "IgnoreItemSizeCheckBox"}));
}

TEST_F(CharacterWindowTest, SavingKeepsTheOriginalOnceAndRefusesWithoutIt)
{
    // The file opened here is the original that the first save keeps aside as path + ".bak".
    TMDIChild* window = open([](CharacterDocument& d) { d.SetLevel(3); });
    const std::vector<std::uint8_t> original = readBytes(path);
    typeAndLeave(box(window, "LevelEdit"), "4", elsewhere(window));
    form.workspace().write(window->session(), QString());
    EXPECT_EQ(readBytes(path + ".bak"), original);
    typeAndLeave(box(window, "LevelEdit"), "5", elsewhere(window));
    form.workspace().write(window->session(), QString());
    // The second save must leave the backup as the file first opened, not overwrite it with the
    // level 4 save.
    EXPECT_EQ(readBytes(path + ".bak"), original);
    EXPECT_EQ(CharacterCodec::decode(readBytes(path)).GetLevel(), 5);
    EXPECT_TRUE(dialogs.messages.empty());

    // Another file whose backup name is taken by a folder: nothing is saved.
    const std::string other = dir.file("other.vks");
    writeBytes(other, original);
    // A folder takes the backup name, so the backup copy cannot be made for this file.
    std::filesystem::create_directory(other + ".bak");
    form.workspace().write(window->session(), QString::fromStdString(other));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].caption, "Error saving the character");
    EXPECT_EQ(dialogs.messages[0].text,
              "Could not make a backup copy of the existing file\nA link or folder already has that name.");
    // Without its backup the save writes nothing: the other file keeps its bytes, and the window
    // keeps its own file and caption.
    EXPECT_EQ(readBytes(other), original);
    EXPECT_EQ(window->caption(), QString::fromStdString(path));
}

TEST_F(CharacterWindowTest, OpeningOffersTheCopyKeptByASaveThatWasCutOff)
{
    // StateHome gives the test its own place for recovery copies, which recoveryCopies lists.
    const StateHome state;
    const std::vector<std::uint8_t> old = SaveFileBuilder{}.withItems(2).build();
    const std::vector<std::uint8_t> next = SaveFileBuilder{}.withItems(6).build();
    // The first 700 bytes of the larger six-item save, as left on disk by a save that stopped
    // partway.
    const std::vector<std::uint8_t> cut(next.begin(), next.begin() + 700); // what the cut-off write left
    path = dir.file("hero.vks");
    writeBytes(path + ".bak", old); // made by the first save, before the one cut off

    // Declined first, then accepted; each round writes the old file, keeps a recovery copy of it
    // and cuts the file short.
    for (const bool accept : {false, true}) {
        SCOPED_TRACE(accept ? "accepted" : "declined");
        dialogs.questions.clear();
        writeBytes(path, old);
        // Made before the cut, the recovery copy holds the old bytes, which is what accepting
        // loads.
        ASSERT_TRUE(fileio::keepRecoveryCopy(path, old, next));
        writeBytes(path, cut);
        dialogs.modals.clear();
        QStringList rows;
        // Reads the rows the recover dialog offers, then clicks Recover or Later, and returns the
        // dialog's result as its own exec would.
        dialogs.onModal = [&](QDialog& shown) {
            rows = dynamic_cast<quillet::ui::RecoverChangesDialog&>(shown).rowTexts();
            control<QPushButton>(&shown, accept ? "RecoverButton" : "LaterButton")->click();
            return shown.result();
        };
        TMDIChild* window = form.CreateMDIChild(QString::fromStdString(path));
        ASSERT_NE(window, nullptr);
        // The only modal shown is the recover dialog, and no question is asked, as the check below
        // also shows.
        ASSERT_EQ(dialogs.modals, QStringList{"Recover unsaved changes"});
        ASSERT_EQ(rows.size(), 1);
        EXPECT_TRUE(rows[0].endsWith("Saving this file was cut off: this is the file as it was before that save"))
            << rows[0].toStdString();
        EXPECT_TRUE(dialogs.questions.empty());
        // Accepting loads the kept old bytes into the window; declining opens the cut file as it
        // is on disk.
        EXPECT_EQ(CharacterCodec::encode(window->document()), accept ? old : cut);
        EXPECT_EQ(window->session()->fileName(), path);
        // Declined, the copy stays for another time; accepted and saved, it is done.
        if (accept)
            form.workspace().write(window->session(), QString());
        EXPECT_EQ(readBytes(path), accept ? old : cut);
        // A declined copy stays for the next open. An accepted copy that was then saved is
        // removed.
        EXPECT_EQ(state.recoveryCopies().size(), accept ? 0u : 1u);
        window->close();
    }
    EXPECT_TRUE(dialogs.messages.empty());

    // Nothing left to offer: no question.
    dialogs.questions.clear();
    dialogs.modals.clear();
    // After the accepted round no copy is left, so opening shows neither a question nor the
    // dialog.
    ASSERT_NE(form.CreateMDIChild(QString::fromStdString(path)), nullptr);
    EXPECT_TRUE(dialogs.questions.empty());
    EXPECT_TRUE(dialogs.modals.isEmpty());
}

TEST_F(CharacterWindowTest, ARestoredCopyAsksBeforeReplacingWhatTheGameWroteSince)
{
    const StateHome state;
    const std::vector<std::uint8_t> old = SaveFileBuilder{}.withItems(2).build();
    const std::vector<std::uint8_t> next = SaveFileBuilder{}.withItems(6).build();
    path = dir.file("hero.vks");
    writeBytes(path, old);
    ASSERT_TRUE(fileio::keepRecoveryCopy(path, old, next));
    writeBytes(path, std::vector<std::uint8_t>(next.begin(), next.begin() + 700));
    dialogs.onModal = [](QDialog& shown) {
        control<QPushButton>(&shown, "RecoverButton")->click();
        return shown.result();
    };
    TMDIChild* window = form.CreateMDIChild(QString::fromStdString(path));
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(CharacterCodec::encode(window->document()), old);

    // The game saves the character before the player does.
    const std::vector<std::uint8_t> gameSave = SaveFileBuilder{}.withItems(1).build();
    // Writing a new file and renaming it over the old one replaces the file under the open window,
    // as the game's own save does.
    writeBytes(path + ".new", gameSave);
    std::filesystem::rename(path + ".new", path);
    dialogs.questions.clear();
    // Cancel answers the changed-on-disk question, so write reports failure and the game's save
    // stays on disk.
    dialogs.choices = {QStringLiteral("Cancel")};
    EXPECT_FALSE(form.workspace().write(window->session(), QString()));
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(dialogs.questions[0].caption, "File changed on disk");
    EXPECT_EQ(readBytes(path), gameSave);
}

TEST_F(CharacterWindowTest, ACopyThatCannotBeTrustedIsNotOfferedAndTheStatusLineSaysWhy)
{
    const std::vector<std::uint8_t> old = SaveFileBuilder{}.withItems(2).build();
    const std::vector<std::uint8_t> next = SaveFileBuilder{}.withItems(6).build();
    const std::vector<std::uint8_t> cut(next.begin(), next.begin() + 700);
    path = dir.file("hero.vks");
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path& copy)> spoil;
        const char* because;
    };
    const Case cases[] = {
        {"cut short", [](const std::filesystem::path& copy) {
             // One byte short, so the copy no longer matches in size.
             std::filesystem::resize_file(copy, std::filesystem::file_size(copy) - 1);
         }, "it is not whole."},
        {"open to others", [](const std::filesystem::path& copy) {
             // The recovery folder becomes writable by other users, which is reason enough not to
             // offer its copies.
             std::filesystem::permissions(copy.parent_path(), std::filesystem::perms::others_write,
                                          std::filesystem::perm_options::add);
         }, "is open to other users."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own StateHome, so the copy spoiled in one case does not carry into
        // the next.
        const StateHome state;
        writeBytes(path, old);
        ASSERT_TRUE(fileio::keepRecoveryCopy(path, old, next));
        writeBytes(path, cut);
        // Spoils the one copy just kept, found in the recovery folder by the name recoveryCopies
        // lists.
        c.spoil(state.recoveryFolder() / state.recoveryCopies().front());
        dialogs.questions.clear();
        TMDIChild* window = form.CreateMDIChild(QString::fromStdString(path));
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(dialogs.questions.empty());
        EXPECT_TRUE(dialogs.modals.isEmpty());
        // With the copy not offered, the window opens the cut file as it is.
        EXPECT_EQ(CharacterCodec::encode(window->document()), cut);
        const QString status = form.statusBar()->currentMessage();
        EXPECT_TRUE(status.startsWith("A recovery copy of hero.vks is kept aside, not offered")) << status.toStdString();
        EXPECT_TRUE(status.endsWith(QLatin1String(c.because))) << status.toStdString();
        // A copy that is not offered is still kept in its folder.
        EXPECT_EQ(state.recoveryCopies().size(), 1u) << "kept, not deleted";
        window->close();
    }
}

namespace {

// What every control of a window shows, control by control in the order
// they were made: texts, entries, choices, ticks, and which are usable.
QStringList shownState(TMDIChild* window)
{
    QStringList state;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        QString line = w->objectName() + ": ";
        // Each widget adds one line: its name and what it shows. Widgets that are not edits,
        // lists, buttons or labels add nothing.
        if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            line += edit->text();
        } else if (auto* list = qobject_cast<QComboBox*>(w)) {
            // A list records its current index and every entry, so two lists with the same index
            // but different entries still differ.
            line += QString::number(list->currentIndex());
            for (int i = 0; i < list->count(); ++i)
                line += QLatin1Char('|') + list->itemText(i);
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            line += button->text() + (button->isChecked() ? " on" : " off");
        } else if (auto* label = qobject_cast<QLabel*>(w)) {
            line += label->text();
        } else {
            continue;
        }
        // Disabled and hidden states are recorded too, so a control usable in one window but not
        // the other shows up.
        line += w->isEnabled() ? "" : " disabled";
        line += w->isVisibleTo(window) ? "" : " hidden";
        state << line;
    }
    return state;
}

} // namespace

TEST_F(CharacterWindowTest, ANewCharacterIsTheEmptyOneNamedNewHeroAsAnOpenedFileShowsIt)
{
    form.FileNewItemClick();
    auto* created = qobject_cast<TMDIChild*>(form.mdiArea()->currentSubWindow());
    ASSERT_NE(created, nullptr);
    CharacterDocument named;
    named.SetCharName("NewHero");
    path = dir.file("newhero.vks");
    writeBytes(path, CharacterCodec::encode(named));
    // 645 bytes is the size this codec gives a blank document with only a name.
    ASSERT_EQ(readBytes(path).size(), 645u);
    TMDIChild* opened = form.CreateMDIChild(QString::fromStdString(path));
    ASSERT_NE(opened, nullptr);

    // The new window's character encodes the same as a blank document named NewHero and is not yet
    // marked modified.
    EXPECT_EQ(CharacterCodec::encode(created->document()), CharacterCodec::encode(named));
    EXPECT_FALSE(created->session()->isModified());
    // Compared control by control, the new window shows exactly what opening that file shows.
    EXPECT_EQ(shownState(created), shownState(opened));
    for (const char* name : {"CharSelectLevelEdit", "SkillPointsEdit", "StatPointsEdit", "StrengthEdit", "ManaEdit",
                             "MaxStaminaEdit", "ExperienceEdit", "GoldPersonEdit", "GoldStashEdit", "LevelEdit"})
        EXPECT_EQ(box(created, name)->text(), "0") << name;
    for (const char* name : {"DifficultyComboBox", "ClassComboBox", "ActComboBox", "ActDifficultyComboBox",
                             "QuestSelectionComboBox"})
        EXPECT_EQ(control<QComboBox>(created, name)->currentIndex(), 0) << name;
    EXPECT_EQ(control<QCheckBox>(created, "WayPoint1CheckBox")->text(), "Rogue Encampment");
    EXPECT_EQ(control<QPushButton>(created, "SetWaypointsButton")->text(), "Set all waypoints for Normal");
    // Every button must have a real caption: neither its object name nor a run of x's.
    for (QAbstractButton* button : created->findChildren<QAbstractButton*>()) {
        EXPECT_NE(button->text(), button->objectName());
        EXPECT_FALSE(button->text().contains("xxxxx")) << button->objectName().toStdString();
    }

    // The same clicks on both give the same character.
    auto play = [&](TMDIChild* window) {
        choose(control<QComboBox>(window, "DifficultyComboBox"), 1);
        choose(control<QComboBox>(window, "ClassComboBox"), 3);
        typeAndLeave(box(window, "LevelEdit"), "5", elsewhere(window));
        typeAndLeave(box(window, "GoldPersonEdit"), "1000", elsewhere(window));
        control<QCheckBox>(window, "WayPoint3CheckBox")->click();
        control<QCheckBox>(window, "Stage2CheckBox")->click();
        choose(control<QComboBox>(window, "ActComboBox"), 1);
        control<QCheckBox>(window, "ActEnabledCheckBox")->click();
        control<QPushButton>(window, "CowButton")->click();
        choose(control<QComboBox>(window, "SkillComboBox"), 2);
        typeAndLeave(box(window, "SkillEdit"), "7", elsewhere(window));
    };
    play(created);
    play(opened);
    // The clicks changed the character, so the two windows agreeing afterwards says something.
    EXPECT_NE(CharacterCodec::encode(created->document()), CharacterCodec::encode(named));
    EXPECT_EQ(CharacterCodec::encode(created->document()), CharacterCodec::encode(opened->document()));
    EXPECT_EQ(shownState(created), shownState(opened));
    EXPECT_TRUE(dialogs.messages.empty());
}
