// Soak: many characters open at once, each with its item editor, items moved
// between them through the main window's clipboard, then everything closed;
// several rounds. Under LeakSanitizer a block we lose is reported at exit.
// What we keep but never release (windows, documents or items that outlive
// their close) shows as resident size and heap in use that grow from one
// round to the next.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <malloc.h>

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include "CharacterDocument.h"
#include "CharacterFile.h"
#include "ItemFixtures.h"
#include "character/TMDIChild.h"
#include "main/TMainForm.h"
#include "main/Workspace.h"
#include "SaveFileBuilder.h"
#include "items/TItemEditForm.h"
#include "kit/CellGrid.h"
#include "kit/Dialogs.h"

#if defined(__SANITIZE_ADDRESS__)
#define QUILLET_SOAK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUILLET_SOAK_ASAN 1
#endif
#endif
#ifndef QUILLET_SOAK_ASAN
#define QUILLET_SOAK_ASAN 0
#endif
#if QUILLET_SOAK_ASAN
// GCC 12 ships no header for these.
extern "C" void __sanitizer_purge_allocator();
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

using namespace quillet;
using quillet::ui::CellGrid;
using quillet::ui::TItemEditForm;
using quillet::ui::TMainForm;
using quillet::ui::TMDIChild;
using namespace quillet::testing;

namespace {

// The size script/test runs, a few seconds in each build; script/soak runs
// 200 characters in 4 rounds ("quillet_soak CHARACTERS ROUNDS").
int Characters = 40;
int Rounds = 3;
// After the first round, later rounds may keep at most this much more, with
// every window closed. Round 1 leaves the allocator its arenas and Qt its font,
// glyph and style caches; those still fill a little, mostly in round 2 and far
// less than in proportion to the size: about 100 KiB of heap and 0.5 MiB
// resident at 40 x 3, 200 KiB and 1.2 MiB at 200 x 4. A character with its
// editor takes about 900 KiB of heap and as much resident, so one of them kept
// in any round fails the heap check at either size. The heap allowance grows by
// a quarter KiB per window opened after round 1, which keeps it near three
// times what the caches take at both sizes: 1.5 KiB kept per window fails at
// 40 x 3 (1 KiB does not); by the same sum, 0.3 KiB at 200 x 4. A block lost
// outright, per window or per paste, is LeakSanitizer's to report at any size.
// Resident size is the coarse check, for memory kept outside the heap.
constexpr long AllowedResidentGrowthKiB = 8 * 1024;
long allowedHeapGrowthKiB()
{
    const long windowsAfterFirstRound = 2L * Characters * (Rounds - 1);
    return 256 + windowsAfterFirstRound / 4;
}
// Under AddressSanitizer the resident size is no leak signal: it records the
// call stack of every allocation and keeps each distinct one for good, and
// its fast unwinder, going through system libraries built without frame
// pointers, sees ever new ones. Its count of bytes in use stays exact.
constexpr bool CheckResident = !QUILLET_SOAK_ASAN;

int g_failures = 0;

void check(bool ok, const std::string& what)
{
    if (ok)
        return;
    if (++g_failures <= 20)
        std::fprintf(stderr, "soak: FAILED: %s\n", what.c_str());
}

// Every operation here is a valid one: any box that would come up is a fault.
class NoDialogs final : public ui::DialogSeam {
public:
    void showMessage(QWidget*, const QString& caption, const QString& text, ui::MessageIcon) override
    {
        check(false, "message shown: " + (caption + QStringLiteral(": ") + text).toStdString());
    }
    bool askYesNo(QWidget*, const QString& caption, const QString& text) override
    {
        check(false, "question asked: " + (caption + QStringLiteral(": ") + text).toStdString());
        return false;
    }
    // Closing a character the soak changed asks whether to keep the change,
    // and a paste onto the cube Sallet whether to replace it.
    QString askChoice(QWidget*, const QString& caption, const QString&, const QStringList& buttons,
                      const QString&) override
    {
        if (caption == QLatin1String("Replace item") && buttons.contains(QStringLiteral("Replace")))
            return QStringLiteral("Replace");
        check(buttons.contains(QStringLiteral("Discard")), "a question other than about unsaved changes");
        return QStringLiteral("Discard");
    }
    QString chooseFile(QWidget*, const ui::FileDialogRequest&) override
    {
        check(false, "file dialog asked for");
        return {};
    }
};

// A line of /proc/self/status such as "VmRSS:  1234 kB", in KiB.
long statusKiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == field) {
            long value = 0;
            status >> value;
            return value;
        }
        status.ignore(1 << 12, '\n');
    }
    return -1;
}

long residentKiB()
{
    // Freed heap pages go back to the system first; what stays is in use.
    // AddressSanitizer's allocator keeps freed blocks in its quarantine and
    // never trims on its own: it is asked to let go of them too.
#if QUILLET_SOAK_ASAN
    __sanitizer_purge_allocator();
#endif
    malloc_trim(0);
    return statusKiB("VmRSS:");
}

// Bytes handed out by the allocator and not yet freed.
long heapKiB()
{
#if QUILLET_SOAK_ASAN
    return static_cast<long>(__sanitizer_get_current_allocated_bytes() / 1024);
#else
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long>((info.uordblks + info.hblkhd) / 1024);
#endif
}

// Character n carries something in every container. The stash's Sallet at
// (0, 0) carries n + 1 as its quantity, so where a cut one lands shows whose
// it was; stash columns 4 and 5 are left free for it.
std::vector<VarkanItem> itemsOf(int n)
{
    VarkanItem marked = item(Sallet, ItemContainer::Stash, 0, 0);
    marked.SetQuantity(static_cast<std::uint32_t>(n + 1));
    return {
        marked,
        item(Dagger, ItemContainer::Stash, 0, 2),
        item(Emerald, ItemContainer::Inventory, 0, 0),
        item(Axe, ItemContainer::Inventory, 0, 2),
        item(HandAxe, ItemContainer::Inventory, 1, 5),
        item(Emerald, ItemContainer::Belt, 0, 0),
        item(Emerald, ItemContainer::Belt, 0, 1),
        item(Sallet, ItemContainer::Cube, 0, 0),
        item(Emerald, ItemContainer::Cube, 3, 2),
        item(Sallet, ItemContainer::Equipped, 1, 0),
        item(Axe, ItemContainer::Equipped, 4, 0),
        item(Emerald, ItemContainer::Equipped, 6, 0),
    };
}

const int ItemsEach = static_cast<int>(itemsOf(0).size());

std::vector<QString> writeSaveFiles(const testing::TempDir& dir)
{
    std::vector<QString> paths;
    for (int n = 0; n < Characters; ++n) {
        CharacterDocument doc;
        doc.SetCharName("Soak" + std::to_string(n));
        for (const VarkanItem& it : itemsOf(n))
            doc.appendItem(it);
        doc.SetItemCount(static_cast<std::uint16_t>(ItemsEach));
        const std::string path = dir.file("soak" + std::to_string(n) + ".vks");
        check(CharacterFile().save(doc, path).ok(), "writing " + path);
        paths.push_back(QString::fromStdString(path));
    }
    return paths;
}

struct Open {
    TMDIChild* character = nullptr;
    TItemEditForm* editor = nullptr;
};

class Soak {
public:
    explicit Soak(TMainForm& form)
        : m_form(form),
          m_cut(action("CutItem")),
          m_copy(action("CopyItem")),
          m_paste(action("PasteItem")),
          m_close(action("FileCloseItem"))
    {
    }

    // Makes the window the active one and clicks the cell, as a user would.
    void clickCell(TItemEditForm* editor, const char* grid, int column, int row)
    {
        m_form.mdiArea()->setActiveSubWindow(editor);
        auto* g = editor->findChild<CellGrid*>(QLatin1String(grid));
        QTest::mouseClick(g, Qt::LeftButton, {}, g->cellRect(column, row).center());
    }

    // A command, then what the event loop would do next: layouts, painting
    // (which reads the cells' item pointers) and deferred deletes.
    static void trigger(QAction* command)
    {
        command->trigger();
        QApplication::processEvents();
    }

    std::vector<Open> openAll(const std::vector<QString>& paths)
    {
        std::vector<Open> open;
        for (const QString& path : paths) {
            Open o;
            o.character = m_form.CreateMDIChild(path);
            if (o.character == nullptr) {
                check(false, "opening " + path.toStdString());
                continue;
            }
            o.character->ItemEditButtonClick();
            o.editor = m_form.workspace().itemEditor(o.character->session());
            check(o.editor != nullptr, "no item editor for " + path.toStdString());
            if (o.editor != nullptr)
                open.push_back(o);
            QApplication::processEvents();
        }
        return open;
    }

    // Each character gives its marked Sallet to the next one (cut, paste into
    // free stash cells) and a copy of its inventory gem, which replaces the
    // next one's cube Sallet: per character one cut, one copy, two pastes.
    void moveItems(const std::vector<Open>& open)
    {
        const std::size_t count = open.size();
        for (std::size_t k = 0; k < count; ++k) {
            TItemEditForm* from = open[k].editor;
            TItemEditForm* to = open[(k + 1) % count].editor;
            clickCell(from, "StashGrid", 1, 1);
            trigger(m_cut);
            clickCell(to, "StashGrid", 4, 0);
            trigger(m_paste);
            clickCell(from, "InventoryGrid", 0, 0);
            trigger(m_copy);
            clickCell(to, "CubeGrid", 1, 1);
            trigger(m_paste);
        }
        for (std::size_t k = 0; k < count; ++k) {
            const std::string who = "character " + std::to_string(k) + ": ";
            const CharacterDocument& doc = open[k].character->document();
            const CellTables& cells = open[k].editor->Cells();
            check(doc.GetItemCount() == ItemsEach && doc.itemListCount() == static_cast<std::size_t>(ItemsEach),
                  who + "one item out and one in should leave the count as it was");
            check(cells.At(ItemContainer::Stash, 0, 0) == nullptr, who + "the cut Sallet is still there");
            const VarkanItem* received = cells.At(ItemContainer::Stash, 5, 1);
            const std::size_t giver = (k + count - 1) % count;
            check(received != nullptr && received->GetBaseType() == Sallet
                      && received->GetQuantity() == giver + 1,
                  who + "the previous character's Sallet did not arrive");
            const VarkanItem* gem = cells.At(ItemContainer::Cube, 0, 0);
            check(gem != nullptr && gem->GetBaseType() == Emerald && cells.At(ItemContainer::Cube, 1, 1) == nullptr,
                  who + "the pasted gem did not replace the cube's Sallet");
        }
    }

    // Half the editors go first through File | Close, then every character
    // window; the other characters take their open editors with them.
    void closeAll(const std::vector<Open>& open)
    {
        for (std::size_t k = 0; k < open.size(); k += 2) {
            m_form.mdiArea()->setActiveSubWindow(open[k].editor);
            trigger(m_close);
        }
        for (const Open& o : open) {
            m_form.mdiArea()->setActiveSubWindow(o.character);
            trigger(m_close);
        }
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        check(m_form.mdiArea()->subWindowList().isEmpty(), "windows still listed after closing them all");
        check(m_form.findChildren<QMdiSubWindow*>().isEmpty(), "closed windows were never destroyed");
    }

private:
    QAction* action(const char* name) const { return m_form.findChild<QAction*>(QLatin1String(name)); }

    TMainForm& m_form;
    QAction* m_cut;
    QAction* m_copy;
    QAction* m_paste;
    QAction* m_close;
};

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Memory {
    long residentKiB;
    long heapKiB;
};

// Taken with the windows closed, once what is free has gone back.
Memory settledMemory()
{
    const long resident = residentKiB();
    return {resident, heapKiB()};
}

int run()
{
    NoDialogs dialogs;
    ui::setDialogs(&dialogs);
    testing::TempDir dir;
    const std::vector<QString> paths = writeSaveFiles(dir);

    TMainForm form;
    form.show();
    form.activateWindow();
    check(QTest::qWaitForWindowActive(&form), "main window never became active");
    Soak soak(form);

    std::printf("soak: %d characters with %d items each, %d rounds, %s build\n", Characters, ItemsEach, Rounds,
                QUILLET_SOAK_ASAN ? "AddressSanitizer" : "plain");
    const Memory start = settledMemory();
    std::printf("soak: at start: resident %ld KiB, heap %ld KiB\n", start.residentKiB, start.heapKiB);
    Memory first{};
    Memory last{};
    long peakKiB = 0; // VmHWM, or a higher VmRSS read: the kernel updates the mark lazily
    const auto soakStart = std::chrono::steady_clock::now();
    for (int round = 1; round <= Rounds && g_failures == 0; ++round) {
        const auto roundStart = std::chrono::steady_clock::now();
        const std::vector<Open> open = soak.openAll(paths);
        check(static_cast<int>(open.size()) == Characters, "not every character opened");
        const Memory opened{statusKiB("VmRSS:"), heapKiB()};
        peakKiB = std::max(peakKiB, opened.residentKiB);
        soak.moveItems(open);
        soak.closeAll(open);
        last = settledMemory();
        if (round == 1)
            first = last;
        std::printf("soak: round %d: %zu windows opened; %zu items cut, %zu copied, %zu pasted; open: resident %ld "
                    "KiB, heap %ld KiB; closed: resident %ld KiB, heap %ld KiB; %.1f s\n",
                    round, 2 * open.size(), open.size(), open.size(), 2 * open.size(), opened.residentKiB,
                    opened.heapKiB, last.residentKiB, last.heapKiB, secondsSince(roundStart));
        std::fflush(stdout);
    }
    const long residentGrowth = last.residentKiB - first.residentKiB;
    const long heapGrowth = last.heapKiB - first.heapKiB;
    const std::string residentLimit = CheckResident
        ? "allowed " + std::to_string(AllowedResidentGrowthKiB)
        : std::string("not checked: the sanitizer's stack-trace store only grows");
    std::printf("soak: peak resident %ld KiB; final resident %ld KiB (%+ld KiB against round 1, %s); "
                "final heap %ld KiB (%+ld KiB against round 1, allowed %ld); %.1f s\n",
                std::max(peakKiB, statusKiB("VmHWM:")), last.residentKiB, residentGrowth, residentLimit.c_str(), last.heapKiB,
                heapGrowth, allowedHeapGrowthKiB(), secondsSince(soakStart));
    if (CheckResident)
        check(residentGrowth <= AllowedResidentGrowthKiB,
              "resident memory grew by " + std::to_string(residentGrowth) + " KiB after the first round");
    check(heapGrowth <= allowedHeapGrowthKiB(),
          "heap in use grew by " + std::to_string(heapGrowth) + " KiB after the first round");
    ui::setDialogs(nullptr);
    return g_failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    if (argc == 3) {
        Characters = std::atoi(argv[1]);
        Rounds = std::atoi(argv[2]);
    }
    if (argc != 1 && (argc != 3 || Characters < 1 || Rounds < 1)) {
        std::fprintf(stderr, "usage: quillet_soak [CHARACTERS ROUNDS]\n");
        return 2;
    }
    const int result = run();
    if (result != 0)
        std::fprintf(stderr, "soak: %d failed checks\n", g_failures);
    return result;
}
