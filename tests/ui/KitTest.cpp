// Our toolkit layer: number texts, filters and the exit event.

#include <memory>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QDropEvent>
#include <QMimeData>
#include <QLineEdit>
#include <QImage>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "kit/CellGrid.h"
#include "kit/Dialogs.h"
#include "kit/Icons.h"
#include "kit/ExitEvents.h"
#include "kit/FilePaths.h"
#include "kit/NumberText.h"
#include "kit/SubWindowPlacement.h"
#include "kit/WindowCaption.h"

using namespace quillet::ui;
using namespace quillet::testing;

TEST(NumberText, WholeNumbersAreASignAndDigitsInThe32BitRange)
{
    const struct {
        const char* text;
        std::optional<std::int32_t> value;
    } cases[] = {
        {"0", 0},           {"-1", -1},          {"+12", 12},         {"007", 7},
        {"2147483647", 2147483647}, {"-2147483648", INT32_MIN},
        {"2147483648", std::nullopt}, {"", std::nullopt}, {" 5", std::nullopt}, {"5 ", std::nullopt},
        {"1.0", std::nullopt}, {"0x10", std::nullopt}, {"$10", std::nullopt}, {"1e3", std::nullopt},
        {"-", std::nullopt}, {"\u0665", std::nullopt}, // a digit of another script
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseWholeNumber(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST(NumberText, ExperienceTakesDecimalsTruncatedAndWrapped)
{
    const struct {
        const char* text;
        std::optional<std::uint32_t> value;
    } cases[] = {
        {"1900", 1900u},        {"1.9e3", 1900u},        {"99.99", 99u},      {"-0.5", 0u},
        {"-1", 4294967295u},    {"4294967296", 0u},      {"4294967297.7", 1u}, {".5", 0u},
        {"1e20", 1661992960u}, // 10^20 mod 2^32, exactly
        {"", std::nullopt},     {"e5", std::nullopt},    {"1e", std::nullopt}, {"inf", std::nullopt},
        {"nan", std::nullopt},  {"1e400", std::nullopt}, {"1,5", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseUnsignedModulo(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST(Dialogs, FiltersAreTranslatedToQtsForm)
{
    EXPECT_EQ(qtFilter("Varkan II save files (*.vks)|*.vks|All files (*.*)|*.*"),
              "Varkan II save files (*.vks);;All files (*.*)");
    EXPECT_EQ(qtFilter("Item files|*.ite;*.item"), "Item files (*.ite *.item)");
    // Patterns already named in the text, in another form, are shown once.
    EXPECT_EQ(qtFilter("Item files (*.item,*.ite)|*.item;*.ite|All files (*.*)|*.*"),
              "Item files (*.item *.ite);;All files (*.*)");
    EXPECT_EQ(qtFilter("item files (*.item;*.ite)|*.item;*.ite"), "item files (*.item *.ite)");
}

namespace {

// A form with three boxes; the first counts its exits.
struct ExitForm {
    ExitForm()
    {
        auto* layout = new QVBoxLayout(&form);
        for (QLineEdit* box : {&first, &second, &third})
            layout->addWidget(box);
        exits = new ExitEvents(&form);
        exits->setExitHandler(&first, [this] {
            ++runs;
            if (onExit)
                onExit();
        });
        form.show();
        form.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
    }
    QWidget form;
    QLineEdit first, second, third;
    ExitEvents* exits;
    int runs = 0;
    std::function<void()> onExit;
};

} // namespace

TEST(ExitEvents, FireOnceWhenTheFocusMovesToAnotherControlOfTheForm)
{
    ExitForm f;
    f.first.setFocus();
    leaveTo(&f.second);
    EXPECT_EQ(f.runs, 1);
    leaveTo(&f.third); // not the first box: nothing
    leaveTo(&f.first);
    EXPECT_EQ(f.runs, 1);

    // Another window taking the focus (a menu, a box) is not an exit, and
    // coming back is not one either.
    QMenu menu;
    menu.addAction("item");
    menu.popup(QPoint(0, 0));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    menu.setFocus();
    menu.close();
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    f.form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.form));
    EXPECT_EQ(QApplication::focusWidget(), &f.first);
    EXPECT_EQ(f.runs, 1);
}

TEST(ExitEvents, AHandlerThatTakesTheFocusAwayAndBackRunsOnce)
{
    ExitForm f;
    QWidget box; // stands in for a modal message box
    f.onExit = [&] {
        box.show();
        box.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&box));
        box.hide();
        f.form.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&f.form));
    };
    f.first.setFocus();
    leaveTo(&f.second);
    EXPECT_EQ(f.runs, 1);
    EXPECT_EQ(QApplication::focusWidget(), &f.second);
}

TEST(ExitEvents, CommitRunsTheActiveControlsExitAndLeavesNoFocus)
{
    ExitForm f;
    f.first.setFocus();
    QApplication::processEvents();
    f.exits->commitActiveControl();
    EXPECT_EQ(f.runs, 1);
    EXPECT_FALSE(f.first.hasFocus());
    f.exits->commitActiveControl();
    leaveTo(&f.second);
    EXPECT_EQ(f.runs, 1) << "a committed box is not left a second time";
}

TEST(SubWindowPlacement, ANewWindowNeverLandsOnAnOpenWindowsCorner)
{
    const QSize area(600, 400), window(400, 300), large(700, 500);
    const struct {
        const char* what;
        QSize window;
        int index;
        QList<QPoint> taken;
        QPoint at;
    } cases[] = {
        {"first", window, 0, {}, {0, 0}},
        {"third", window, 2, {}, {40, 40}},
        {"starting over", window, 6, {}, {0, 0}},
        {"starting over onto the first", window, 6, {{0, 0}}, {20, 20}},
        {"every position taken: half a step along from its own", window, 3,
         {{0, 0}, {20, 20}, {40, 40}, {60, 60}, {80, 80}, {100, 100}}, {70, 70}},
        {"every position and every half step taken: a quarter", window, 0,
         {{0, 0}, {20, 20}, {40, 40}, {60, 60}, {80, 80}, {100, 100}, {10, 10}, {30, 30}, {50, 50}, {70, 70},
          {90, 90}},
         {5, 5}},
        {"larger than the area", large, 4, {}, {0, 0}},
        {"larger than the area, corner taken", large, 0, {{0, 0}, {20, 20}}, {40, 40}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cascadePosition(area, c.window, c.index, 20, c.taken), c.at) << c.what;
}

// Find Items and the windows' "(2)" both tell one file by this name.
TEST(FilePaths, OneFileUnderTwoNamesIsOneFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("saves")));
    const QString file = dir.filePath(QStringLiteral("saves/hero.vks"));
    QFile made(file);
    ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    made.close();
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("saves")), dir.filePath(QStringLiteral("linked"))));

    const QString name = canonicalFileName(file);
    EXPECT_FALSE(name.isEmpty());
    EXPECT_EQ(canonicalFileName(dir.filePath(QStringLiteral("linked/hero.vks"))), name);
    EXPECT_EQ(canonicalFileName(dir.filePath(QStringLiteral("saves/../saves/./hero.vks"))), name);
    EXPECT_NE(canonicalFileName(dir.filePath(QStringLiteral("linked/other.vks"))), name);
    // A name that is no file (yet) is made absolute.
    EXPECT_EQ(canonicalFileName(QStringLiteral("not-there.vks")), QDir::current().absoluteFilePath(QStringLiteral("not-there.vks")));
    EXPECT_EQ(canonicalFileName(QString()), QString());
}

TEST(WindowCaption, TheMarkShowsOnlyWhileModifiedAndANamesOwnPlaceholderStaysText)
{
    QWidget window;
    for (const QString& name : {QStringLiteral("hero.vks"), QStringLiteral("odd[*]name.vks"), QStringLiteral("[*][*]")}) {
        window.setWindowTitle(withModifiedMark(name));
        window.setWindowModified(false);
        EXPECT_EQ(shownCaption(&window), name);
        window.setWindowModified(true);
        EXPECT_EQ(shownCaption(&window), name + "*");
    }
}

// The pictures are drawn at the size asked for, with something on them, and
// greyed when disabled.
TEST(Icons, DrawnAtEachSizeAndGreyedWhenDisabled)
{
    const QIcon icons[] = {toolIcon(ToolPicture::Save), programIcon()};
    for (const QIcon& icon : icons) {
        EXPECT_FALSE(icon.availableSizes().isEmpty());
        for (int side : {16, 24, 64}) {
            const QImage normal = icon.pixmap(side, side).toImage();
            ASSERT_EQ(normal.size(), QSize(side, side));
            int inked = 0;
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x)
                    inked += qAlpha(normal.pixel(x, y)) > 0;
            EXPECT_GT(inked, side * side / 8) << side;
            EXPECT_NE(icon.pixmap(side, side, QIcon::Disabled).toImage(), normal) << side;
        }
    }
}

TEST(CellGrid, ADragStartsFromThePressedCellOnceTheMouseHasMovedFarEnough)
{
    CellGrid grid(4, 3);
    std::vector<QPoint> started;
    grid.setDragStart([&](int column, int row) { started.emplace_back(column, row); });
    const QPoint press = grid.cellRect(2, 1).center();
    const int far = QApplication::startDragDistance();

    QTest::mousePress(&grid, Qt::LeftButton, {}, press);
    QMouseEvent near(QEvent::MouseMove, press + QPoint(far - 1, 0), grid.mapToGlobal(press), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&grid, &near);
    EXPECT_TRUE(started.empty()) << "a shaky click is no drag";
    // Far enough, and over another cell: the drag is of the cell pressed, once.
    for (int step : {1, 2}) {
        const QPoint to = grid.cellRect(0, 0).center() + QPoint(step, 0);
        QMouseEvent move(QEvent::MouseMove, to, grid.mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&grid, &move);
    }
    EXPECT_EQ(started, std::vector<QPoint>{QPoint(2, 1)});
    EXPECT_EQ(grid.currentColumn(), 2);

    // A right button press starts none.
    QTest::mousePress(&grid, Qt::RightButton, {}, press);
    QMouseEvent right(QEvent::MouseMove, press + QPoint(3 * far, 0), grid.mapToGlobal(press), Qt::NoButton,
                      Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(&grid, &right);
    EXPECT_EQ(started.size(), 1u);
}

TEST(CellGrid, DropsGoToTheCellUnderThePointAsTheOwnerJudges)
{
    CellGrid grid(4, 3);
    std::vector<QPoint> over;
    std::vector<QPoint> dropped;
    CellGrid::DropHooks hooks;
    hooks.accepts = [](const QMimeData& data) { return data.hasText(); };
    hooks.over = [&](const QDropEvent&, int column, int row) {
        over.emplace_back(column, row);
        grid.setDropMark(QRect(column, row, 2, 2), column < 3);
        return column < 3 ? Qt::MoveAction : Qt::IgnoreAction;
    };
    hooks.drop = [&](const QDropEvent&, int column, int row) { dropped.emplace_back(column, row); };
    grid.setDropHooks(hooks);
    EXPECT_TRUE(grid.acceptDrops());

    QMimeData text;
    text.setText("x");
    QMimeData other;
    other.setData("application/octet-stream", "x");
    auto send = [&](QEvent::Type type, const QMimeData& data, int column, int row) {
        const QPoint at = grid.cellRect(column, row).center();
        std::unique_ptr<QDropEvent> e;
        if (type == QEvent::DragEnter)
            e = std::make_unique<QDragEnterEvent>(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        else if (type == QEvent::DragMove)
            e = std::make_unique<QDragMoveEvent>(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        else
            e = std::make_unique<QDropEvent>(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&grid, e.get());
        return e->isAccepted();
    };

    EXPECT_FALSE(send(QEvent::DragEnter, other, 0, 0));
    EXPECT_TRUE(over.empty());
    // Taken in even over a cell it may not land on, so the moves keep coming.
    EXPECT_TRUE(send(QEvent::DragEnter, text, 3, 0));
    EXPECT_EQ(grid.dropMark(), QRect(3, 0, 1, 2)) << "cut to the grid";
    EXPECT_FALSE(grid.dropMarkFits());
    EXPECT_TRUE(send(QEvent::DragMove, text, 2, 2));
    EXPECT_EQ(grid.dropMark(), QRect(2, 2, 2, 1));
    EXPECT_TRUE(grid.dropMarkFits());
    EXPECT_TRUE(send(QEvent::Drop, text, 1, 2));
    EXPECT_EQ(dropped, std::vector<QPoint>{QPoint(1, 2)});
    EXPECT_TRUE(grid.dropMark().isNull());
    EXPECT_EQ(over.back(), QPoint(1, 2));
}
