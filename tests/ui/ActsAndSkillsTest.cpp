// Skills, acts, waypoints and quests, clicked as a user clicks them; each
// check reads the bytes of the saved file at their offsets.

#include <map>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "Bits.h"
#include "CharacterCodec.h"
#include "CharacterDocument.h"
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

// Offset -> the bits that differ there.
std::map<std::size_t, std::uint8_t> changedBits(const std::vector<std::uint8_t>& before,
                                                const std::vector<std::uint8_t>& after)
{
    // The XOR of each differing byte, e.g. 0x12 before and 0x13 after gives 0x01; a size mismatch
    // is reported and only the common length is compared.
    std::map<std::size_t, std::uint8_t> changes;
    EXPECT_EQ(before.size(), after.size());
    for (std::size_t i = 0; i < std::min(before.size(), after.size()); ++i)
        if (before[i] != after[i])
            changes[i] = static_cast<std::uint8_t>(before[i] ^ after[i]);
    return changes;
}

std::size_t questWordOffset(int difficulty, int act, int quest)
{
    // Quest words are two bytes, low first (bit 15 is 0x80 of the second byte); each difficulty
    // spans 96 bytes and each act 16 from 138. For difficulty 1, act 2, quest 2: 138 + 96 + 16 + 4
    // + 2 = 256, so bit 10 is 0x04 of byte 257.
    return 138 + 96 * difficulty + 16 * (act - 1) + 2 * quest + 2;
}

class ActsAndSkillsTest : public WindowTest {
protected:
    // A file whose header bytes are all patterned, so stray writes show.
    TMDIChild* open(const std::function<void(CharacterDocument&)>& edit = {})
    {
        // original is the encoding of the edited document, not the builder's bytes, so later
        // comparisons are against what the window actually loaded.
        CharacterDocument doc = CharacterCodec::decode(SaveFileBuilder{}.withFieldMask(layout::PresenceBits).build());
        if (edit)
            edit(doc);
        original = CharacterCodec::encode(doc);
        return window = openSave(doc);
    }

    std::vector<std::uint8_t> saved()
    {
        // An empty name writes to the file the session came from, which is the path readBytes then
        // reads.
        form.workspace().write(window->session(), QString());
        return readBytes(path);
    }
    std::map<std::size_t, std::uint8_t> changes() { return changedBits(original, saved()); }

    QComboBox* list(const char* name) { return control<QComboBox>(window, name); }
    QCheckBox* box(const char* name) { return control<QCheckBox>(window, name); }
    // The Latin-1 temporary lives until the full expression ends, so its pointer stays valid
    // inside box().
    QCheckBox* waypoint(int n) { return box(QStringLiteral("WayPoint%1CheckBox").arg(n).toLatin1().constData()); }
    void show(int difficulty, int act, int quest = 1)
    {
        // Order matters: the act chosen sets the quest list, which for act IV holds three entries;
        // combo indices count from 0, acts and quests here from 1.
        choose(list("ActDifficultyComboBox"), difficulty);
        choose(list("ActComboBox"), act - 1);
        choose(list("QuestSelectionComboBox"), quest - 1);
    }

    std::vector<std::uint8_t> original;
    TMDIChild* window = nullptr;
};

} // namespace

TEST_F(ActsAndSkillsTest, EachStatusBoxWritesOneBitOfItsQuestWord)
{
    const struct {
        int difficulty, act, quest;
        const char* box;
        std::size_t offset; // of the byte that holds the bit
        std::uint8_t bit;
    } cases[] = {
        {0, 1, 1, "QuestCompleteCheckBox1", 142, 0x01},
        {0, 1, 1, "MultiplayerDoneCheckBox", 143, 0x80},
        {1, 2, 2, "Stage5CheckBox", 257, 0x04},                   // 234 + 16 + 6, bit 10
        {2, 4, 3, "QuestCompleteCheckBox2", questWordOffset(2, 4, 3) + 1, 0x10},
        {2, 3, 6, "RewardCheckBox", questWordOffset(2, 3, 6), 0x02},
        {1, 1, 4, "Stage1CheckBox", questWordOffset(1, 1, 4), 0x10},
        {0, 2, 5, "Stage6CheckBox", questWordOffset(0, 2, 5) + 1, 0x08},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.box << " d" << c.difficulty << " a" << c.act << " q" << c.quest);
        // Each case opens a fresh copy of the file, so its one expected change is measured from
        // untouched bytes.
        open();
        show(c.difficulty, c.act, c.quest);
        box(c.box)->click();
        EXPECT_EQ(changes(), (std::map<std::size_t, std::uint8_t>{{c.offset, c.bit}}));
        window->close();
    }
}

TEST_F(ActsAndSkillsTest, ShowingFillsEveryBoxWithoutWriting)
{
    open();
    // Every quest of every act and difficulty: six per act, three in act IV.
    for (int d = 0; d < 3; ++d)
        for (int a = 1; a <= 4; ++a)
            for (int q = 1; q <= (a == 4 ? 3 : 6); ++q)
                show(d, a, q);
    // Choosing the current class again, and a skill, runs those handlers too, and they must not
    // write either.
    choose(list("ClassComboBox"), list("ClassComboBox")->currentIndex());
    choose(list("SkillComboBox"), 7);

    // The shown boxes match the bits of the last quest and act shown.
    const std::uint16_t word = bits::getU16(original, questWordOffset(2, 4, 3));
    EXPECT_EQ(box("QuestCompleteCheckBox1")->isChecked(), bool(word & 0x0001));
    EXPECT_EQ(box("Stage5CheckBox")->isChecked(), bool(word & 0x0400));
    EXPECT_EQ(box("MultiplayerDoneCheckBox")->isChecked(), bool(word & 0x8000));
    const std::uint32_t hellWaypoints = bits::getU32(original, 486);
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(waypoint(n)->isChecked(), bool(hellWaypoints >> (26 + n) & 1)) << n;
    EXPECT_EQ(control<QLineEdit>(window, "SkillEdit")->text(), QString::number(original[layout::HeaderSize + 8 + 28 + 12 + 2 + 7]));

    EXPECT_EQ(saved(), original) << "showing never writes";
}

TEST_F(ActsAndSkillsTest, OpeningAndClosingActs)
{
    open([](CharacterDocument& d) {
        d.SetActAccessByte(Difficulty::Normal, 0, 0); // the document counts acts from 0
        d.SetActAccessByte(Difficulty::Normal, 1, 0xA6);
        // Act II's waypoints start at bit 9, so bits 9 and 12 are its waypoints 1 and 4.
        d.SetWaypointBits(Difficulty::Normal, 1u << 9 | 1u << 12);
    });
    show(0, 1);
    EXPECT_TRUE(box("ActEnabledCheckBox")->isChecked()) << "act I always shows open";
    EXPECT_TRUE(waypoint(1)->isEnabled());

    show(0, 2);
    box("ActEnabledCheckBox")->click();
    // Act II's access byte lies 16 bytes after act I's at 138.
    EXPECT_EQ(saved()[138 + 16], 0) << "closing clears the whole byte";
    EXPECT_FALSE(waypoint(1)->isEnabled());
    EXPECT_TRUE(waypoint(1)->isChecked()) << "a closed act keeps its ticks";
    EXPECT_TRUE(waypoint(4)->isChecked());
    box("ActEnabledCheckBox")->click();
    EXPECT_EQ(saved()[138 + 16], 1) << "opening sets bit 0 only";
    EXPECT_TRUE(waypoint(1)->isEnabled());

    show(0, 1);
    original[138] = 0x00;
    box("ActEnabledCheckBox")->click(); // unticks act I: the byte is cleared, the box ticks itself again
    EXPECT_TRUE(box("ActEnabledCheckBox")->isChecked());
    EXPECT_EQ(saved()[138], 0);
}

TEST_F(ActsAndSkillsTest, ActFourHasThreeWaypointsAndLeavesTheTopBitsAlone)
{
    // Bits 30 and 31 lie past the thirty waypoints and must survive every click; bit 28 is act
    // IV's waypoint 2.
    open([](CharacterDocument& d) { d.SetWaypointBits(Difficulty::Nightmare, 0xC0000000u | 1u << 28); });
    show(1, 4);
    for (int n = 1; n <= 9; ++n)
        EXPECT_EQ(waypoint(n)->isVisibleTo(window), n <= 3) << n;
    EXPECT_EQ(waypoint(1)->text(), "Pandemonium Fortress");
    EXPECT_TRUE(waypoint(2)->isChecked());
    EXPECT_EQ(list("QuestSelectionComboBox")->count(), 3);

    waypoint(3)->click();
    EXPECT_EQ(bits::getU32(saved(), 462), 0xC0000000u | 1u << 28 | 1u << 29);
    waypoint(2)->click();
    EXPECT_EQ(bits::getU32(saved(), 462), 0xC0000000u | 1u << 29);

    show(1, 2);
    EXPECT_TRUE(waypoint(9)->isVisibleTo(window));
    EXPECT_EQ(waypoint(7)->text(), "Pallace Cellar");
}

TEST_F(ActsAndSkillsTest, SetAllTouchesOnlyTheShownDifficulty)
{
    open([](CharacterDocument& d) {
        for (int a = 0; a < 4; ++a)
            d.SetActAccessByte(Difficulty::Hell, a, 0x20);
    });
    show(2, 3);
    EXPECT_EQ(control<QPushButton>(window, "SetWaypointsButton")->text(), "Set all waypoints for Hell");
    control<QPushButton>(window, "SetWaypointsButton")->click();

    std::map<std::size_t, std::uint8_t> expected;
    const std::uint32_t before = bits::getU32(original, 486);
    const std::uint32_t after = before | 0x3FFFFFFFu;
    for (std::size_t i = 0; i < 4; ++i)
        if (std::uint8_t diff = static_cast<std::uint8_t>((before ^ after) >> (8 * i)))
            expected[486 + i] = diff;
    expected[346] = 0x01; // acts II, III and IV of Hell; act I untouched
    expected[362] = 0x01;
    expected[378] = 0x01;
    EXPECT_EQ(changes(), expected);
    for (int n = 1; n <= 9; ++n)
        EXPECT_TRUE(waypoint(n)->isChecked() && waypoint(n)->isEnabled()) << n;

    choose(list("ActDifficultyComboBox"), 0);
    EXPECT_EQ(control<QPushButton>(window, "SetWaypointsButton")->text(), "Set all waypoints for Normal");
}

TEST_F(ActsAndSkillsTest, CowLevelSetsItsThreeWordsWhateverActWasShown)
{
    open([](CharacterDocument& d) {
        // The document counts acts and quests from 0.
        d.SetQuestWord(Difficulty::Nightmare, 3, 1, 0x0300);
        d.SetQuestWord(Difficulty::Nightmare, 3, 2, 0x2004);
        d.SetQuestWord(Difficulty::Nightmare, 0, 3, 0x63F1);
        d.SetQuestWord(Difficulty::Nightmare, 2, 0, 0xFFFF); // shown before: must not leak into act IV
    });
    show(1, 3, 1);
    control<QPushButton>(window, "CowButton")->click();

    const std::vector<std::uint8_t> bytes = saved();
    // Both act IV words gain 0x1001: 0x0300 becomes 0x1301, and 0x2004 becomes 0x3005.
    EXPECT_EQ(bits::getU16(bytes, questWordOffset(1, 4, 2)), 0x1301);
    EXPECT_EQ(bits::getU16(bytes, questWordOffset(1, 4, 3)), 0x3005);
    EXPECT_EQ(bits::getU16(bytes, questWordOffset(1, 1, 4)), 0xF38E); // 0x900E within 0x9C7F; bits 7-9, 13, 14 kept
    // All six bytes change: 00 to 01 and 03 to 13, 04 to 05 and 20 to 30, F1 to 8E and 63 to F3.
    EXPECT_EQ(changedBits(original, bytes).size(), 6u) << "the three words' bytes and nothing else";

    // The area now shows act I with "The Search for Cain".
    EXPECT_EQ(list("ActComboBox")->currentText(), "I");
    EXPECT_EQ(list("QuestSelectionComboBox")->currentText(), "The Search for Cain");
    EXPECT_EQ(waypoint(1)->text(), "Rogue Encampment");
    EXPECT_TRUE(waypoint(9)->isVisibleTo(window));
    EXPECT_TRUE(box("QuestStartedCheckBox")->isChecked());
    // 0xF38E has bit 0 clear and bit 15 set, so the first complete box is off and the multiplayer
    // box on.
    EXPECT_FALSE(box("QuestCompleteCheckBox1")->isChecked());
    EXPECT_TRUE(box("MultiplayerDoneCheckBox")->isChecked());
}

TEST_F(ActsAndSkillsTest, SkillsFollowTheClassAndKeepTheirLevels)
{
    open([](CharacterDocument& d) {
        d.SetCharClass(2);
        d.SetSkillLevel(0, 5);
        d.SetHasSkillPoints(true);
        d.SetSkillPoints(9);
    });
    QComboBox* skills = list("SkillComboBox");
    QLineEdit* level = control<QLineEdit>(window, "SkillEdit");
    EXPECT_EQ(skills->itemText(8), "Corpe Explosion");
    // No skill is chosen on opening, so the level box stays empty.
    EXPECT_EQ(skills->currentIndex(), -1);
    EXPECT_EQ(level->text(), "");

    choose(skills, 0);
    EXPECT_EQ(level->text(), "5");
    choose(list("ClassComboBox"), 1);
    EXPECT_EQ(skills->itemText(0), "Fire Bolt");
    // A class change keeps the chosen slot, and the level belongs to the slot, so slot 0 still
    // reads 5.
    EXPECT_EQ(skills->currentIndex(), 0);
    EXPECT_EQ(level->text(), "5");

    typeAndLeave(level, "-1", skills);
    // The level is one byte, so -1 wraps to 255.
    EXPECT_EQ(level->text(), "255");
    std::vector<std::uint8_t> bytes = saved();
    // The offset of skill slot 0, counted through the sections the builder lays out before the
    // skills.
    const std::size_t skillsAt = layout::HeaderSize + 8 + layout::VitalsSize + 12 + layout::PreSkillSize;
    EXPECT_EQ(bytes[skillsAt], 255);
    EXPECT_EQ(bytes[layout::CharClassOffset], 1);

    control<QPushButton>(window, "MaxSkillsButton")->click();
    EXPECT_EQ(level->text(), "20");
    bytes = saved();
    for (std::size_t slot = 0; slot < 30; ++slot)
        EXPECT_EQ(bytes[skillsAt + slot], 20) << slot;
    // Maxing the skills leaves the unspent skill points alone.
    EXPECT_EQ(CharacterCodec::decode(bytes).GetSkillPoints(), 9);
}
