#pragma once

#include <QMdiSubWindow>
#include <QString>

class QTimer;

#include "CharacterDocument.h"

namespace quillet::ui {

class ActsPanel;
class CharacterSession;
class CharacterSheetPanel;
class ExitEvents;
class SkillRowPanel;

// The character window: one save file (or a new character) as the sheet,
// the skill row and the acts area, all views of the window's character
// session. Nothing reaches the disk until the workspace saves the session.
class TMDIChild : public QMdiSubWindow {
    Q_OBJECT

public:
    // The views of a session its owner keeps (the workspace), captioned
    // "NewHero" until named.
    explicit TMDIChild(CharacterSession* session, QWidget* parent = nullptr);
    ~TMDIChild() override;

    // Fills the controls from the session as it is now.
    void FormCreate();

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

    QString m_captionName;
    int m_captionNumber = 1;
    CharacterSession* m_session = nullptr;
    QTimer* m_markTimer = nullptr;
    bool m_markedModified = false;
    ExitEvents* m_exits = nullptr;
    CharacterSheetPanel* m_sheet = nullptr;
    SkillRowPanel* m_skills = nullptr;
    ActsPanel* m_acts = nullptr;
};

} // namespace quillet::ui
