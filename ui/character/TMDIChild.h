#pragma once

#include <functional>

#include <QMdiSubWindow>
#include <QString>

#include "CharacterDocument.h"

namespace quillet::ui {

class ActsPanel;
class CharacterSession;
class CharacterSheetPanel;
class ExitEvents;
class SkillRowPanel;

// The character window: one save file (or a new character) as the sheet,
// the skill row and the acts area, all views of the window's character
// session. Nothing reaches the disk until SaveCharacterData.
class TMDIChild : public QMdiSubWindow {
    Q_OBJECT

public:
    // A new character: no file name, caption "NewHero", the empty character
    // of that name.
    explicit TMDIChild(QWidget* parent = nullptr);
    // A character to be loaded from fileName by FormCreate.
    explicit TMDIChild(const QString& fileName, QWidget* parent = nullptr);
    ~TMDIChild() override;

    // Loads the file, if there is one, and fills the controls. False when the
    // file could not be opened: the user has been told and the window must go.
    bool FormCreate();
    // What opening the file has to tell the user beside the window (a
    // recovery copy kept aside and why); empty when nothing.
    const QString& openNote() const { return m_openNote; }

    // Writes the document to fileName, or to its own file name when empty,
    // after every view of the character applied what is being typed.
    // Failures are reported here; true when the file was written.
    bool SaveCharacterData(const QString& fileName);

    CharacterSession* session() const { return m_session; }
    const CharacterDocument& document() const;
    QString fileName() const;

    // The caption without the modified mark: the file's path as it was
    // opened or saved ("NewHero" for a new character), then " (n)" for the
    // n-th window on the same file. The title bar adds "*" while the
    // character differs from its file.
    QString caption() const;
    void setCaptionName(const QString& name);
    void setCaptionNumber(int number);
    int captionNumber() const { return m_captionNumber; }

    // "Edit Items": asks for this character's item editor (itemEditorRequested).
    void ItemEditButtonClick();

    // Whether the window may close without losing an edit: a modified
    // character asks to be saved (Save, Discard, Cancel). Save saves as File
    // > Save does, or as Save As (the handler) for a character never saved;
    // a failed or cancelled save keeps the window. Asked once per close.
    bool confirmClose();
    void forgetCloseConfirmation() { m_closeConfirmed = false; }
    void setSaveAsHandler(std::function<bool()> saveAs) { m_saveAs = std::move(saveAs); }

signals:
    void itemEditorRequested(quillet::ui::CharacterSession* session, bool ignoreItemSizes);
    // The caption or the modified mark changed, for the windows that name
    // this character.
    void captionChanged(const QString& caption, bool modified);

protected:
    void closeEvent(QCloseEvent* event) override; // FormClose

private:
    void buildControls();
    void fillFromDocument();
    void showCaption();
    // The modified mark, as the session tells it.
    void showModified(bool modified);

    QString m_fileToLoad;
    QString m_openNote;
    QString m_captionName;
    int m_captionNumber = 1;
    std::function<bool()> m_saveAs;
    bool m_closeConfirmed = false;
    CharacterSession* m_session = nullptr;
    ExitEvents* m_exits = nullptr;
    CharacterSheetPanel* m_sheet = nullptr;
    SkillRowPanel* m_skills = nullptr;
    ActsPanel* m_acts = nullptr;
};

} // namespace quillet::ui
