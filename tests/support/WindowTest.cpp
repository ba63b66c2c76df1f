/*
 * Opens test characters and their item editors through the main window's own paths, points the
 * data and state folders at a test's scratch folder, and runs pending deletions.
 */
#include "WindowTest.h"

#include <QApplication>
#include <QCheckBox>
#include <QMdiArea>
#include <QPushButton>

#include "CharacterCodec.h"
#include "character/TMDIChild.h"
#include "items/TItemEditForm.h"
#include "main/Workspace.h"
#include "session/CharacterSession.h"

namespace quillet::testing {

ui::TMDIChild* WindowTest::openSave(const CharacterDocument& doc, const std::string& name)
{
    path = dir.file(name);
    writeBytes(path, CharacterCodec::encode(doc));
    ui::TMDIChild* window = form.CreateMDIChild(QString::fromStdString(path));
    // EXPECT rather than ASSERT: the test goes on and gets null, which openItemEditor passes
    // straight back.
    EXPECT_NE(window, nullptr) << name;
    return window;
}

ui::TItemEditForm* WindowTest::openItemEditor(ui::TMDIChild* character, bool ignoreItemSizes)
{
    if (character == nullptr)
        return nullptr;
    // The box is set before the button is clicked, so the editor opens with that setting.
    control<QCheckBox>(character, "IgnoreItemSizeCheckBox")->setChecked(ignoreItemSizes);
    control<QPushButton>(character, "ItemEditButton")->click();
    ui::TItemEditForm* editor = form.workspace().itemEditor(character->session());
    EXPECT_NE(editor, nullptr);
    return editor;
}

void OwnHomeWindowTest::SetUp()
{
    // The run's values are kept before being replaced, and the variables are changed before the
    // base SetUp shows the window.
    m_dataHome = qgetenv("XDG_DATA_HOME");
    m_stateHome = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(dir.file("data")));
    qputenv("XDG_STATE_HOME", QByteArray::fromStdString(dir.file("state")));
    WindowTest::SetUp();
}

void OwnHomeWindowTest::TearDown()
{
    qputenv("XDG_DATA_HOME", m_dataHome);
    qputenv("XDG_STATE_HOME", m_stateHome);
}

int WindowTest::children() const
{
    return static_cast<int>(form.mdiArea()->subWindowList().size());
}

void WindowTest::settle()
{
    QApplication::processEvents();
    // processEvents alone does not carry out deleteLater requests, so they are delivered here;
    // children() then counts only windows still alive.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace quillet::testing
