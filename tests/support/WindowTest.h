#pragma once

// The fixture of the window tests: dialogs answered in code, a scratch
// folder, and a main window shown and active as it is in front of a user.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CharacterDocument.h"
#include "SaveFileBuilder.h"
#include "UiTestSupport.h"
#include "main/TMainForm.h"
#include "main/Workspace.h"

namespace quillet::ui {
class TItemEditForm;
class TMDIChild;
} // namespace quillet::ui

namespace quillet::testing {

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override { showActive(form); }

    // Writes the character to `name` in the folder (its path is kept in
    // `path`) and opens it as File > Open does; fails the test when it does
    // not open.
    ui::TMDIChild* openSave(const CharacterDocument& doc, const std::string& name = "hero.vks");
    // The character's item editor, opened with its button.
    ui::TItemEditForm* openItemEditor(ui::TMDIChild* character, bool ignoreItemSizes = false);

    int children() const;
    // Closed windows are deleted once the event loop gets to them.
    static void settle();

    FakeDialogs dialogs;
    TempDir dir;
    std::string path;
    ui::TMainForm form;
};

// A window test whose vault and kept state (remembered folders) are its
// own, in its scratch folder; the run's own come back afterwards.
class OwnHomeWindowTest : public WindowTest {
protected:
    void SetUp() override;
    void TearDown() override;

private:
    QByteArray m_dataHome;
    QByteArray m_stateHome;
};

} // namespace quillet::testing
