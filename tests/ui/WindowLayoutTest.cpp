// The windows as a user first sees them on a screen of a given size (the
// offscreen platform's configured screen; CTest runs this program once per
// size): each opens whole and in view, nothing overlaps, every grid shows
// every cell, arranging never moves the main window, and the focus follows
// the reading order.

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QTest>
#include <QTableView>
#include <QHeaderView>
#include <QAction>

#include <gtest/gtest.h>

#include "CharacterCodec.h"
#include "CharacterDocument.h"
#include "character/CheckCharacterDialog.h"
#include "character/TMDIChild.h"
#include "ItemFixtures.h"
#include "main/TMainForm.h"
#include "main/Workspace.h"
#include "SaveFileBuilder.h"
#include "UiTestSupport.h"
#include "WindowTest.h"
#include "items/TItemEditForm.h"
#include "kit/CellGrid.h"
#include "kit/SlotShape.h"
#include "kit/SubWindowPlacement.h"

using namespace quillet;
using namespace quillet::testing;
using quillet::ui::CellGrid;
using quillet::ui::TItemEditForm;
using quillet::ui::TMainForm;
using quillet::ui::TMDIChild;

namespace {

// Names a widget by its class and object name for failure messages, e.g. "QLineEdit CharNameEdit".
std::string describe(const QWidget* w)
{
    return (w->metaObject()->className() + QStringLiteral(" ") + w->objectName()).toStdString();
}

// The controls a user sees and works: not the containers that hold them,
// and not the parts a list or a scroll area is made of.
QList<QWidget*> visibleControls(QWidget* window)
{
    // findChildren searches the whole tree, so controls nested inside group boxes and frames are
    // found too.
    QList<QWidget*> controls;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // isVisible is false when the widget or any of its ancestors is hidden, so controls on a
        // hidden page drop out.
        if (!w->isVisible())
            continue;
        // Only these kinds count as controls; group boxes, frames and other containers fail this
        // test and are left out.
        const bool control = qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w)
                             || qobject_cast<QAbstractButton*>(w) || qobject_cast<QLabel*>(w)
                             || qobject_cast<CellGrid*>(w) || qobject_cast<ui::SlotShape*>(w);
        // Walks up to the window: anything with a combo box above it, such as the box's own line
        // edit or list, is a part of that box and not a control of its own.
        bool part = false;
        for (QWidget* p = w->parentWidget(); p != window && p != nullptr; p = p->parentWidget())
            part = part || qobject_cast<QComboBox*>(p) != nullptr;
        // A widget held directly by a sub-window belongs to the sub-window itself, not to the
        // sheet it shows.
        if (control && !part && !qobject_cast<QMdiSubWindow*>(w->parentWidget()))
            controls << w;
    }
    return controls;
}

// Gives the widget's rectangle in the ancestor's coordinates, e.g. a 20x10 button at (5,7) inside
// a frame at (100,50) gives (105,57,20,10); the ancestor must lie on the widget's parent chain for
// mapTo.
QRect rectIn(const QWidget* w, const QWidget* ancestor)
{
    return QRect(w->mapTo(ancestor, QPoint(0, 0)), w->size());
}

// What a control covers: a circle only its disc.
QRegion coveredIn(const QWidget* w, const QWidget* ancestor)
{
    // A circle is the ellipse inside its rectangle, so two round slots whose squares meet only at
    // a corner do not count as overlapping; every other control covers its whole rectangle.
    const auto* shape = qobject_cast<const ui::SlotShape*>(w);
    const bool disc = shape != nullptr && shape->outline() == ui::SlotShape::Outline::Circle;
    return QRegion(rectIn(w, ancestor), disc ? QRegion::Ellipse : QRegion::Rectangle);
}

// Each test starts from the main window of WindowTest, shown at the size the program chooses for a
// user and exposed on the screen.
class WindowLayoutTest : public WindowTest {
protected:
    void SetUp() override
    {
        form.showAtOpeningSize();
        form.activateWindow();
        // Geometry is measured only once the window is really exposed; a failure here ends the
        // test before anything is looked at.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }

    // Writes a save with three items, one each in the inventory, the cube and the stash, into the
    // test's folder, and opens it by its path as a user would.
    TMDIChild* openCharacter(const char* name)
    {
        CharacterDocument doc = CharacterCodec::decode(SaveFileBuilder{}.build());
        const VarkanItem items[] = {item(Sallet, ItemContainer::Inventory, 0, 0), item(Emerald, ItemContainer::Cube, 3, 2),
                                    item(HandAxe, ItemContainer::Stash, 1, 5)};
        for (const VarkanItem& it : items)
            doc.appendItem(it);
        // The count is set to match the three items appended, since it is kept apart from the list
        // itself.
        doc.SetItemCount(static_cast<std::uint16_t>(std::size(items)));
        const std::string path = dir.file(name);
        writeBytes(path, CharacterCodec::encode(doc));
        TMDIChild* window = form.CreateMDIChild(QString::fromStdString(path));
        // EXPECT rather than ASSERT, since gtest's ASSERT can only return from a function
        // returning void; a null window is recorded and handed back.
        EXPECT_NE(window, nullptr);
        // Lets the new window lay itself out before anyone measures it.
        QApplication::processEvents();
        return window;
    }

    // Opens the editor by its button, then finds it through the workspace by the character's
    // session.
    TItemEditForm* openEditor(TMDIChild* character)
    {
        character->ItemEditButtonClick();
        QApplication::processEvents();
        return form.workspace().itemEditor(character->session());
    }

    // The available area leaves out the parts of the screen the platform reserves, such as panels.
    QRect screenArea() const { return form.screen()->availableGeometry(); }

    void expectMainWindowOnScreen(const char* when)
    {
        // frameGeometry includes the title bar and border, so those must be on screen too.
        EXPECT_TRUE(screenArea().contains(form.frameGeometry()))
            << when << ": frame " << form.frameGeometry().x() << "," << form.frameGeometry().y() << " "
            << form.frameGeometry().width() << "x" << form.frameGeometry().height();
    }

    // The window's corner in view, its controls inside it, apart from each
    // other, and its grids whole.
    void expectWhole(QMdiSubWindow* window)
    {
        // Sub-windows live in the viewport, so both the viewport's rectangle and their geometry
        // are in viewport coordinates.
        const QRect viewport = form.mdiArea()->viewport()->rect();
        EXPECT_TRUE(viewport.contains(window->geometry().topLeft())) << describe(window) << " corner off the area";
        QWidget* sheet = window->widget();
        const QList<QWidget*> controls = visibleControls(sheet);
        // A sheet with almost no controls found would pass every pair check with nothing checked.
        ASSERT_GT(controls.size(), 20);
        // Each pair is checked once, j starting after i: 30 controls give 435 checks.
        for (qsizetype i = 0; i < controls.size(); ++i) {
            const QRect a = rectIn(controls[i], sheet);
            EXPECT_TRUE(sheet->rect().contains(a)) << describe(controls[i]) << " outside " << describe(window);
            for (qsizetype j = i + 1; j < controls.size(); ++j)
                EXPECT_FALSE(coveredIn(controls[i], sheet).intersects(coveredIn(controls[j], sheet)))
                    << describe(controls[i]) << " overlaps " << describe(controls[j]);
        }
        // The visible region equals the whole rectangle only when no part of the grid is clipped
        // by the window or scrolled away.
        for (CellGrid* grid : window->findChildren<CellGrid*>())
            EXPECT_EQ(grid->visibleRegion(), QRegion(grid->rect())) << describe(grid) << " not wholly visible";
    }

    // Consecutive stops of the focus chain read as text does: below the one
    // before, or at the top of a column further right.
    void expectReadingOrder(QWidget* window, QWidget* first, QWidget* last)
    {
        // Follows the chain from first until last is reached; stops that do not take Tab, are
        // hidden within the window or lie outside it are skipped and not compared.
        QWidget* previous = first;
        int stops = 0;
        // At most 200 stops, so a chain that never reaches last ends here, and the check after the
        // loop fails.
        for (QWidget* w = first->nextInFocusChain(); previous != last && stops < 200; w = w->nextInFocusChain()) {
            if (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisibleTo(window) || !window->isAncestorOf(w))
                continue;
            const QRect a = rectIn(previous, window);
            const QRect b = rectIn(w, window);
            // Two pixels of slack: with the previous top at 100, a next top at 98 still counts as
            // below, but 97 passes only if it starts right of the previous control's right edge.
            const bool below = b.top() >= a.top() - 2;
            const bool nextColumn = b.left() > a.right();
            EXPECT_TRUE(below || nextColumn) << describe(previous) << " then " << describe(w);
            previous = w;
            ++stops;
        }
        // Fails when the chain missed last, or ran out at 200 stops.
        EXPECT_EQ(previous, last);
    }
};

TEST_F(WindowLayoutTest, TheMainWindowOpensOnItsScreenWithRoomForACharacter)
{
    expectMainWindowOnScreen("opened");
    const QRect screen = screenArea();
    // On a large screen the least is 670x547; on a 640x480 screen it is the whole screen, 640x480.
    const QSize least = QSize(670, 547).boundedTo(screen.size());
    EXPECT_GE(form.width(), least.width());
    // The height may fall up to 40 pixels short of the least.
    EXPECT_GE(form.height(), least.height() - 40);
    const QPoint centreOffset = form.frameGeometry().center() - screen.center();
    // Up to four pixels of rounding are allowed, e.g. an offset of (3,1).
    EXPECT_LE(centreOffset.manhattanLength(), 4) << "centred on its screen";

    TMDIChild* character = openCharacter("hero.vks");
    const QSize viewport = form.mdiArea()->viewport()->size();
    // Only when the frame is strictly smaller than the screen must the character fit the viewport;
    // a window filling a small screen may leave less room than the character needs.
    const bool roomOnScreen = form.frameGeometry().width() < screen.width() && form.frameGeometry().height() < screen.height();
    if (roomOnScreen) {
        EXPECT_GE(viewport.width(), character->width());
        EXPECT_GE(viewport.height(), character->height());
    }
}

TEST_F(WindowLayoutTest, CharacterWindowsAndEditorsOpenWholeAndInView)
{
    // Each window is looked at as it opens, in front of the others.
    auto look = [&](QMdiSubWindow* window) {
        // Each failure is tagged with the window being looked at.
        SCOPED_TRACE(describe(window));
        // At its natural size, measured afresh now that it is filled: its
        // sheet needs no scrolling.
        const QSize natural = ui::naturalSize(window);
        EXPECT_GE(window->width(), natural.width());
        EXPECT_GE(window->height(), natural.height());
        expectWhole(window);
    };
    TMDIChild* first = openCharacter("first.vks");
    look(first);
    TItemEditForm* firstEditor = openEditor(first);
    look(firstEditor);
    // The editor opens away from its character's window, not on top of it.
    EXPECT_NE(firstEditor->pos(), first->pos()) << "the next window cascades";
    look(openCharacter("second.vks"));
}

TEST_F(WindowLayoutTest, ArrangingNeverMovesTheMainWindow)
{
    TMDIChild* first = openCharacter("first.vks");
    openEditor(first);
    TMDIChild* second = openCharacter("second.vks");
    openEditor(second);
    // The first pass arranges at the opening size, the second maximised; nothing restores the main
    // window, so it stays maximised to the end.
    for (bool maximised : {false, true}) {
        if (maximised)
            form.showMaximized();
        QApplication::processEvents();
        // Taken after events settle, so every arrangement in this pass is compared with the same
        // geometry.
        const QRect before = form.geometry();
        form.WindowTileItemClick();
        QApplication::processEvents();
        EXPECT_EQ(form.geometry(), before) << "Tile";
        expectMainWindowOnScreen("after Tile");
        // Tiling never squeezes a grid: each keeps the size it asks for.
        for (QMdiSubWindow* window : form.mdiArea()->subWindowList())
            for (CellGrid* grid : window->findChildren<CellGrid*>())
                EXPECT_EQ(grid->size(), grid->sizeHint()) << "a tiled grid keeps its cells";
        form.WindowCascadeItemClick();
        QApplication::processEvents();
        EXPECT_EQ(form.geometry(), before) << "Cascade";
        // Maximising a child and restoring it must not resize or move the main window either.
        first->showMaximized();
        QApplication::processEvents();
        first->showNormal();
        QApplication::processEvents();
        EXPECT_EQ(form.geometry(), before) << "maximising and restoring a child";
        expectMainWindowOnScreen("after arranging");
    }
    // The main window's least width stays at most 670 with four children open.
    EXPECT_LE(form.minimumSizeHint().width(), 670) << "children never force the main window's size";
}

TEST_F(WindowLayoutTest, FocusFollowsTheReadingOrder)
{
    TMDIChild* character = openCharacter("hero.vks");
    // Only the stretch of the chain between the two named stops is checked.
    expectReadingOrder(character->widget(), control<QWidget>(character, "CharNameEdit"),
                       control<QWidget>(character, "CowButton"));
    TItemEditForm* editor = openEditor(character);
    expectReadingOrder(editor->widget(), control<QWidget>(editor, "StashGrid"), control<QWidget>(editor, "Flag2CheckBox"));
}

TEST_F(WindowLayoutTest, CtrlTabMovesBetweenChildWindows)
{
    TMDIChild* first = openCharacter("first.vks");
    TMDIChild* second = openCharacter("second.vks");
    // The newest child is active; with two children, Ctrl+Tab leads to the other and
    // Ctrl+Shift+Backtab back again.
    ASSERT_EQ(form.mdiArea()->activeSubWindow(), second);
    // Through the window system, as a key pressed on the keyboard arrives.
    QTest::keyClick(form.windowHandle(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(form.mdiArea()->activeSubWindow(), first);
    QTest::keyClick(form.windowHandle(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(form.mdiArea()->activeSubWindow(), second);
}

TEST_F(WindowLayoutTest, SmallThingsInTheirPlaces)
{
    TMDIChild* character = openCharacter("hero.vks");
    // The count and its button keep a gap, whatever the count.
    auto* count = control<QLabel>(character, "ItemCountCaption");
    auto* button = control<QWidget>(character, "ItemEditButton");
    // The text's end is where its pixels end, not the label's edge: a label at 200 with text 58
    // pixels wide ends at 258, so the button must start at 264 or further right.
    const int textEnd = count->x() + count->fontMetrics().horizontalAdvance(count->text());
    EXPECT_GE(button->x() - textEnd, 6);

    TItemEditForm* editor = openEditor(character);
    auto* figure = control<QGroupBox>(editor, "EquippedGroupBox");
    for (ui::SlotShape* shape : figure->findChildren<ui::SlotShape*>()) {
        const QRect at = rectIn(shape, figure);
        EXPECT_TRUE(figure->rect().contains(at)) << describe(shape);
        // A slot's top must lie at least one line of the box's font below the box's top, out of
        // the title.
        EXPECT_GE(at.top(), figure->fontMetrics().height()) << describe(shape) << " reaches into the title";
    }

    auto* types = control<QComboBox>(editor, "ItemTypeComboBox");
    types->showPopup();
    QApplication::processEvents();
    // The popup list lives in its own top-level window, found through the view.
    const QWidget* popup = types->view()->window();
    EXPECT_TRUE(popup->isVisible());
    // Sixteen rows plus 12 pixels of frame: with 18-pixel rows, at most 300 pixels.
    EXPECT_LE(popup->height(), 16 * types->view()->sizeHintForRow(0) + 12) << "about 15 lines";
    types->hidePopup();
}

TEST_F(WindowLayoutTest, TheCheckListShowsEverySentenceWholeOnScreen)
{
    // Patterned bytes: a level, gold and vitals the game would not take.
    TMDIChild* character = openCharacter("odd.vks");
    // Made active first, as the check is triggered from the main window's action.
    form.mdiArea()->setActiveSubWindow(character);
    control<QAction>(&form, "FileCheckItem")->trigger();
    // The dialog is looked for among the main window's children, and exactly one must have opened.
    const QList<ui::CheckCharacterDialog*> lists = form.findChildren<ui::CheckCharacterDialog*>();
    ASSERT_EQ(lists.size(), 1);
    ui::CheckCharacterDialog* list = lists.constFirst();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list));
    ASSERT_GE(list->lines().size(), 3) << "a list worth laying out";

    EXPECT_TRUE(screenArea().contains(list->geometry()));
    auto* findings = control<QTableView>(list, "FindingList");
    int width = 0;
    // Only shown columns count, and their widths together must fit the viewport.
    for (int column = 0; column < findings->model()->columnCount(); ++column)
        if (!findings->isColumnHidden(column))
            width += findings->horizontalHeader()->sectionSize(column);
    EXPECT_LE(width, findings->viewport()->width()) << "a sentence cut off at the right";
}

} // namespace

// The measure of a character window is remembered for the next start, and
// only a measure kept for this very build, style, font and screen is used.
TEST(OpeningSizeMemoryTest, RemembersTheMeasureForThisBuildOnly)
{
    TempDir dir;
    const QString file = QString::fromStdString(dir.file("state/quillet/opening-size"));
    // The file sits in folders not yet made under the test's folder.
    const ui::OpeningSizeMemory memory(file);

    // Measured without any memory, as the baseline every remembered size is compared with.
    TMainForm measured;
    measured.showAtOpeningSize();
    TMainForm first;
    // The first start with an empty memory measures, opens at the same size as the baseline, and
    // stores what it measured.
    first.showAtOpeningSize(memory);
    EXPECT_EQ(first.size(), measured.size());
    const QString key = ui::openingSizeKey(&first);
    const std::optional<ui::OpeningSize> kept = memory.recall(key);
    ASSERT_TRUE(kept.has_value()) << "nothing kept in " << file.toStdString();
    EXPECT_GT(kept->natural.width(), 300);
    // A key differing by one character finds nothing.
    EXPECT_EQ(memory.recall(key + QStringLiteral("x")), std::nullopt) << "another build's measure";

    // What is kept is what the next start uses, without measuring.
    memory.remember(key, {QSize(100, 100), 0});
    // Only the order of the two sizes is checked, smaller stored measure, smaller window.
    TMainForm small;
    small.showAtOpeningSize(memory);
    memory.remember(key, {QSize(3000, 3000), 0});
    TMainForm large;
    large.showAtOpeningSize(memory);
    EXPECT_LT(small.width(), large.width());
    EXPECT_LT(small.height(), large.height());

    // A torn or strange file is measured again.
    const char* strange[] = {"", "only a key line\n", "\n100 100 0\n", "KEY\n100 100\n", "KEY\n100 -5 0\n",
                             "KEY\n0 100 0\n", "KEY\n99999999999 100 0\n", "KEY\nwide tall 0\n"};
    for (const char* contents : strange) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(QString::fromUtf8(contents).replace(QStringLiteral("KEY"), key).toUtf8());
        out.close();
        EXPECT_EQ(memory.recall(key), std::nullopt) << contents;
    }

    // Where nothing can be kept, nothing is, and the window still opens.
    const ui::OpeningSizeMemory blocked(QString::fromStdString(dir.path().string()));
    TMainForm unkept;
    unkept.showAtOpeningSize(blocked);
    EXPECT_EQ(unkept.size(), measured.size());
    EXPECT_EQ(blocked.recall(key), std::nullopt);
}
