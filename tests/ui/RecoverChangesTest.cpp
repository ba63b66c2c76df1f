// Edits a crash left unsaved, offered back in the Recover window at start
// and when their file is opened: what is offered, what each choice leaves on
// disk, and what is never offered.

#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "CharacterCodec.h"
#include "SnapshotStore.h"
#include "WindowTest.h"
#include "character/ChangeListDialog.h"
#include "character/RecoverChangesDialog.h"
#include "character/TMDIChild.h"
#include "main/Workspace.h"
#include "session/CharacterSession.h"
#include "session/SnapshotKeeper.h"

using namespace quillet;
using namespace quillet::testing;
using quillet::ui::RecoverChangesDialog;
using quillet::ui::TMDIChild;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// An editor that crashed: no claim of its holds.
constexpr std::uint64_t DeadEditor = 0x7fff0001;

std::int64_t nowSeconds()
{
    return static_cast<std::int64_t>(std::time(nullptr));
}

Bytes character(int level, int gold = 0)
{
    CharacterDocument doc;
    doc.SetCharName("Hero");
    doc.SetLevel(level);
    doc.SetHasGoldPerson(gold != 0);
    doc.SetGoldPerson(gold);
    return CharacterCodec::encode(doc);
}

// A state folder of the test's own before the main window takes its claim.
struct OwnStateHome {
    StateHome state;
};

class RecoverChangesTest : public OwnStateHome, public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        ASSERT_NE(form.workspace().snapshots().claim(), nullptr);
        saved = character(12);
        edited = character(30, 500);
        path = dir.file("hero.vks");
        writeBytes(path, saved);
    }

    fs::path autosave() const { return state.recoveryFolder().parent_path() / "autosave"; }

    std::vector<std::string> snapshotsLeft() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(autosave()))
            if (entry.path().extension() == ".snapshot")
                names.push_back(entry.path().filename().string());
        return names;
    }

    // The snapshot a crashed editor left of the edits to `file` (none:
    // a character never saved) opened as `saved`.
    fileio::Snapshot snapshotOf(const std::string& file) const
    {
        fileio::Snapshot snapshot;
        snapshot.path = file;
        if (!file.empty())
            snapshot.base = fileio::detail::baseFileOf(saved, 0, 0);
        snapshot.takenAt = nowSeconds() - 60;
        snapshot.processId = DeadEditor;
        snapshot.character = edited;
        return snapshot;
    }

    static std::string nameOf(const fileio::Snapshot& snapshot)
    {
        return snapshot.path.empty() ? fileio::detail::unsavedSnapshotFileName(snapshot.processId, 1)
                                     : fileio::detail::snapshotFileName(snapshot.path, snapshot.processId);
    }

    // Leaves the snapshot in the store as a crashed editor would; gives where.
    fs::path leave(const fileio::Snapshot& snapshot) const
    {
        const fs::path file = autosave() / nameOf(snapshot);
        writeBytes(file.string(), fileio::detail::snapshotBytes(snapshot));
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
        return file;
    }

    // Answers the Recover window with the button named, once its rows are
    // read into `rows`; `also` works it first.
    void answer(const char* button, std::function<void(RecoverChangesDialog&)> also = {})
    {
        dialogs.onModal = [this, button, also](QDialog& shown) {
            auto& window = dynamic_cast<RecoverChangesDialog&>(shown);
            rows = window.rowTexts();
            if (also)
                also(window);
            control<QPushButton>(&window, button)->click();
            return window.result();
        };
    }

    TMDIChild* activeCharacter() const
    {
        return qobject_cast<TMDIChild*>(form.mdiArea()->activeSubWindow());
    }

    // Whether this editor now keeps a snapshot, and only one, as its own:
    // recovered edits must not be lost to the next crash.
    bool keptAsOwn() const
    {
        form.workspace().snapshots().waitForWrites();
        const std::uint64_t self = form.workspace().snapshots().claim()->processId();
        std::size_t own = 0;
        for (const std::string& name : snapshotsLeft())
            own += fileio::detail::snapshotOwner(name) == self ? 1 : 0;
        return own == 1;
    }

    bool foundLeft() const { return fs::exists(autosave() / nameOf(snapshotOf(path))); }

    Bytes saved;
    Bytes edited;
    QStringList rows;
};

// One row's columns: file, last edit, changes, note.
QStringList columns(const QString& row)
{
    return row.split(QStringLiteral(" | "));
}

} // namespace

// Whole snapshots of crashed editors are offered with what they change and
// what became of their file, and Later keeps them; damaged and expired ones
// are removed with a line in the status bar.
TEST_F(RecoverChangesTest, AtStartEachSnapshotIsOfferedOrRemovedAsItDeserves)
{
    struct Case {
        const char* name;
        std::function<void()> leave;
        bool offered; // else removed
        const char* changes;
        const char* note;
        const char* status;
    };
    const Case cases[] = {
        {"whole", [this] { leave(snapshotOf(path)); }, true, "level, gold on person", "", ""},
        {"gameSavedSince",
         [this] {
             leave(snapshotOf(path));
             writeBytes(path, character(20, 500));
         },
         true, "level", "The game saved this character after these edits", ""},
        {"fileGone",
         [this] {
             leave(snapshotOf(path));
             fs::remove(path);
         },
         true, "", "The file is gone: Recover and save to write it again", ""},
        {"neverSaved", [this] { leave(snapshotOf("")); }, true, "character name, level, gold on person",
         "", ""},
        {"torn",
         [this] {
             const fs::path file = leave(snapshotOf(path));
             fs::resize_file(file, fs::file_size(file) - 5);
         },
         false, "", "", "Unsaved changes kept from an earlier session were removed: 1 damaged."},
        {"hashMismatch",
         [this] {
             const fs::path file = leave(snapshotOf(path));
             Bytes bytes = readBytes(file.string());
             bytes[bytes.size() - 100] ^= 0x20;
             writeBytes(file.string(), bytes);
         },
         false, "", "", "Unsaved changes kept from an earlier session were removed: 1 damaged."},
        {"expired",
         [this] {
             fileio::Snapshot old = snapshotOf(path);
             old.takenAt = nowSeconds() - 31 * 24 * 60 * 60;
             leave(old);
         },
         false, "", "", "Unsaved changes kept from an earlier session were removed: 1 older than 30 days."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& name : snapshotsLeft())
            fs::remove(autosave() / name);
        // A file of its own: an answer of Later holds for one snapshot.
        path = dir.file(std::string(c.name) + ".vks");
        writeBytes(path, saved);
        form.statusBar()->clearMessage();
        dialogs.modals.clear();
        rows.clear();
        c.leave();
        answer("LaterButton");

        form.workspace().offerKeptAside();
        if (!c.offered) {
            EXPECT_TRUE(dialogs.modals.isEmpty());
        } else {
            ASSERT_EQ(rows.size(), 1);
            const QStringList shown = columns(rows[0]);
            ASSERT_EQ(shown.size(), 4);
            const QString file = std::string(c.name) == "neverSaved" ? QStringLiteral("New character")
                                                                      : QString::fromStdString(path);
            EXPECT_EQ(shown[0], file);
            EXPECT_FALSE(shown[1].isEmpty()) << "the time of the last edit";
            EXPECT_EQ(shown[2], QLatin1String(c.changes));
            EXPECT_EQ(shown[3], QLatin1String(c.note));
        }
        EXPECT_EQ(snapshotsLeft().size(), c.offered ? 1u : 0u);
        EXPECT_EQ(form.statusBar()->currentMessage(), QLatin1String(c.status));
        EXPECT_EQ(children(), 0);
    }
}

TEST_F(RecoverChangesTest, ARunningEditorsSnapshotIsNotOffered)
{
    const auto running = fileio::SnapshotClaim::take();
    ASSERT_NE(running, nullptr);
    fileio::Snapshot snapshot = snapshotOf(path);
    snapshot.processId = running->processId();
    ASSERT_TRUE(running->write(nameOf(snapshot), snapshot));

    form.workspace().offerKeptAside();
    EXPECT_TRUE(dialogs.modals.isEmpty());
    ASSERT_NE(form.CreateMDIChild(QString::fromStdString(path)), nullptr);
    EXPECT_TRUE(dialogs.modals.isEmpty());
    EXPECT_EQ(snapshotsLeft().size(), 1u);
}

// Recover opens the edits modified and writes nothing; the snapshot goes once
// they are open; Save writes them where they belong.
TEST_F(RecoverChangesTest, RecoverOpensTheEditsModifiedAndSaveWritesThem)
{
    for (const bool neverSaved : {false, true}) {
        SCOPED_TRACE(neverSaved ? "never saved" : "saved");
        writeBytes(path, saved);
        leave(snapshotOf(neverSaved ? std::string() : path));
        answer("RecoverButton");
        form.workspace().offerKeptAside();

        TMDIChild* window = activeCharacter();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(CharacterCodec::encode(window->document()), edited);
        EXPECT_TRUE(window->session()->isModified());
        EXPECT_EQ(window->session()->fileName(), neverSaved ? std::string() : path);
        EXPECT_EQ(readBytes(path), saved) << "nothing written until the player saves";
        EXPECT_TRUE(keptAsOwn());
        EXPECT_EQ(snapshotsLeft().size(), 1u) << "the one found is gone";

        const std::string target = neverSaved ? dir.file("new.vks") : path;
        dialogs.answers = {QString::fromStdString(target)};
        ASSERT_TRUE(form.workspace().save(window->session()));
        EXPECT_EQ(readBytes(target), edited);
        EXPECT_FALSE(window->session()->isModified());
        form.workspace().snapshots().waitForWrites();
        EXPECT_TRUE(snapshotsLeft().empty());
        window->close();
        settle();
    }
}

TEST_F(RecoverChangesTest, DiscardRemovesTheEditsAndLaterKeepsThemForTheNextStart)
{
    for (const char* button : {"LaterButton", "DiscardButton"}) {
        SCOPED_TRACE(button);
        const bool later = std::string(button) == "LaterButton";
        path = dir.file(std::string(button) + ".vks");
        writeBytes(path, saved);
        leave(snapshotOf(path));
        answer(button);
        dialogs.modals.clear();
        form.workspace().offerKeptAside();
        EXPECT_EQ(dialogs.modals, QStringList{QStringLiteral("Recover unsaved changes")});
        EXPECT_EQ(children(), 0);
        EXPECT_EQ(readBytes(path), saved);
        EXPECT_EQ(fs::exists(autosave() / nameOf(snapshotOf(path))), later);
        // Answered once in this editor's life: not asked again.
        form.workspace().offerKeptAside();
        EXPECT_EQ(dialogs.modals.size(), 1);
    }
}

// The game saved the character after the edits: the row says so, and
// Compare lists both ways.
TEST_F(RecoverChangesTest, CompareShowsBothWaysWhenTheGameSavedSince)
{
    leave(snapshotOf(path));
    writeBytes(path, character(20, 500));
    QList<QStringList> lists;
    answer("LaterButton", [&](RecoverChangesDialog& window) {
        control<QPushButton>(&window, "CompareButton")->click();
        for (const ui::ChangeListDialog* list : window.findChildren<ui::ChangeListDialog*>())
            lists << list->lines();
    });
    form.workspace().offerKeptAside();
    ASSERT_EQ(lists.size(), 2);
    EXPECT_EQ(lists[0], (QStringList{"Character", "  Level: 20 → 30"}));
    EXPECT_EQ(lists[1], (QStringList{"Character", "  Level: 30 → 20"}));
}

// Recovered over a newer save of the game's, the edits do not replace it
// without the question a save asks when the file changed on disk.
TEST_F(RecoverChangesTest, SavingEditsTheGameSavedOverAsksFirst)
{
    leave(snapshotOf(path));
    const auto theirs = character(20, 500);
    writeBytes(path, theirs);
    answer("RecoverButton");
    form.workspace().offerKeptAside();
    TMDIChild* window = activeCharacter();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(CharacterCodec::encode(window->document()), edited);

    dialogs.choices = {QStringLiteral("Cancel")};
    dialogs.questions.clear();
    EXPECT_FALSE(form.workspace().save(window->session()));
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(dialogs.questions[0].caption, "File changed on disk");
    EXPECT_EQ(readBytes(path), theirs);

    dialogs.choices = {QStringLiteral("Save Anyway")};
    EXPECT_TRUE(form.workspace().save(window->session()));
    EXPECT_EQ(readBytes(path), edited);
    window->close();
    settle();
}

// Opening a file whose edits were kept offers them first: Recover opens the
// edits instead of the file; Later opens the file and keeps them.
TEST_F(RecoverChangesTest, OpeningAFileWithEditsKeptOffersThemFirst)
{
    for (const char* button : {"LaterButton", "RecoverButton"}) {
        SCOPED_TRACE(button);
        const bool recover = std::string(button) == "RecoverButton";
        leave(snapshotOf(path));
        answer(button);
        dialogs.modals.clear();
        TMDIChild* window = form.CreateMDIChild(QString::fromStdString(path));
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(dialogs.modals.size(), 1);
        EXPECT_EQ(window->caption(), QString::fromStdString(path));
        EXPECT_EQ(CharacterCodec::encode(window->document()), recover ? edited : saved);
        EXPECT_EQ(window->session()->isModified(), recover);
        EXPECT_EQ(foundLeft(), !recover);
        if (recover) {
            EXPECT_TRUE(keptAsOwn());
        }
        EXPECT_EQ(children(), 1);
        dialogs.choices = {QStringLiteral("Discard")};
        window->close();
        settle();
    }
}

// A save cut off while rewriting its file in place left the old bytes
// aside: at start they are a row of the same window, with their own words.
TEST_F(RecoverChangesTest, AtStartACutOffSavesCopyJoinsTheSameWindow)
{
    const Bytes old = SaveFileBuilder{}.withItems(2).build();
    const Bytes next = SaveFileBuilder{}.withItems(6).build();
    const std::string cutOff = dir.file("cut.vks");
    writeBytes(cutOff, old);
    ASSERT_TRUE(fileio::keepRecoveryCopy(cutOff, old, next));
    writeBytes(cutOff, Bytes(next.begin(), next.begin() + 700));
    leave(snapshotOf(path));
    answer("RecoverButton");

    form.workspace().offerKeptAside();
    EXPECT_EQ(dialogs.modals.size(), 1);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(columns(rows[1]).value(0), QString::fromStdString(cutOff));
    EXPECT_EQ(columns(rows[1]).value(3), "Saving this file was cut off: this is the file as it was before that save");
    ASSERT_EQ(children(), 2);
    for (QMdiSubWindow* shown : form.mdiArea()->subWindowList()) {
        auto* window = qobject_cast<TMDIChild*>(shown);
        ASSERT_NE(window, nullptr);
        const bool copy = window->session()->fileName() == cutOff;
        EXPECT_EQ(CharacterCodec::encode(window->document()), copy ? old : edited);
        EXPECT_TRUE(window->session()->isModified());
    }
    EXPECT_FALSE(foundLeft());
    EXPECT_EQ(state.recoveryCopies().size(), 1u) << "kept until the bytes it gave back are saved";
}
