// Renders the main window with a character window and its item editor open
// to a PNG, offscreen, for the README: quillet_screenshot OUT.png
// (QT_SCALE_FACTOR=2 renders the same at twice the pixels).

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <QApplication>
#include <QFileInfo>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "CharacterDocument.h"
#include "CharacterFile.h"
#include "character/TMDIChild.h"
#include "main/TMainForm.h"
#include "main/Workspace.h"
#include "items/TItemEditForm.h"
#include "kit/CellGrid.h"

using namespace quillet;

namespace {

VarkanItem item(unsigned type, ItemContainer container, int row, int column)
{
    VarkanItem it;
    it.SetBaseType(type);
    it.SetPosition(container, row, column);
    it.SetIdentified(true);
    it.SetMaxDurability(40);
    it.SetCurrentDurability(33);
    return it;
}

// A character in the middle of her career, carrying something everywhere.
CharacterDocument sampleCharacter()
{
    CharacterDocument d;
    d.SetCharName("Ilsabet");
    d.SetCharClass(1);
    d.SetProgressFlags(0x05);
    d.SetLevel(42);
    d.SetSelectScreenLevel(42);
    d.SetExperience(23710491);
    d.SetHasExperience(true);
    d.SetStrength(85);
    d.SetEnergy(120);
    d.SetDexterity(60);
    d.SetVitality(90);
    d.SetLife(410);
    d.SetMaxLife(410);
    d.SetMana(380);
    d.SetMaxMana(380);
    d.SetStamina(201);
    d.SetMaxStamina(201);
    d.SetGoldPerson(42000);
    d.SetHasGoldPerson(true);
    d.SetGoldStash(180000);
    d.SetHasGoldStash(true);
    d.SetStatPoints(5);
    d.SetHasStatPoints(true);
    for (int a = 0; a < 2; ++a)
        d.SetActOpen(Difficulty::Normal, a, true);
    for (Difficulty difficulty : {Difficulty::Normal, Difficulty::Nightmare}) {
        d.SetWaypointBits(difficulty, 0x1FF | 0x7 << 9);
        d.SetQuestWord(difficulty, 0, 0, 0x1001);
        d.SetQuestWord(difficulty, 0, 1, 0x0004);
    }
    for (int slot = 0; slot < 30; slot += 3)
        d.SetSkillLevel(slot, static_cast<std::uint8_t>(slot / 3 + 1));
    const VarkanItem items[] = {
        item(185, ItemContainer::Inventory, 0, 4), item(222, ItemContainer::Inventory, 0, 0),
        item(39, ItemContainer::Inventory, 2, 8),  item(333, ItemContainer::Stash, 0, 0),
        item(1, ItemContainer::Stash, 1, 3),       item(333, ItemContainer::Cube, 3, 2),
        item(296, ItemContainer::Belt, 0, 0),      item(296, ItemContainer::Belt, 0, 1),
        item(222, ItemContainer::Equipped, 1, 0),  item(185, ItemContainer::Equipped, 3, 0),
        item(25, ItemContainer::Equipped, 4, 0),   item(333, ItemContainer::Equipped, 6, 0),
    };
    for (const VarkanItem& it : items)
        d.appendItem(it);
    d.SetItemCount(static_cast<std::uint16_t>(std::size(items)));
    return d;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT.png\n", argv[0]);
        return 2;
    }
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Varkan II Character Editor"));
    const QString out = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    // Opened by a name relative to its folder, so the caption shows the name
    // as a player would see it, not a scratch path.
    QTemporaryDir folder;
    std::error_code ec;
    std::filesystem::current_path(folder.path().toStdString(), ec);
    const std::string path = "Ilsabet.vks";
    if (ec || !CharacterFile().save(sampleCharacter(), path).ok())
        return 1;

    // Sizes and places as the program chooses them for a user.
    ui::TMainForm form;
    form.showAtOpeningSize();
    ui::TMDIChild* character = form.CreateMDIChild(QString::fromStdString(path));
    if (character == nullptr)
        return 1;
    character->ItemEditButtonClick();
    ui::TItemEditForm* editor = form.workspace().itemEditor(character->session());
    auto* inventory = editor->findChild<ui::CellGrid*>(QStringLiteral("InventoryGrid"));
    QTest::mouseClick(inventory, Qt::LeftButton, {}, inventory->cellRect(5, 1).center());
    QApplication::processEvents();
    // The window's flat colours fit a palette, and strong compression keeps
    // the picture small in the repository.
    const QImage picture =
        form.grab().toImage().convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
    if (!picture.save(out, "PNG", 10))
        return 1;
    return 0;
}
