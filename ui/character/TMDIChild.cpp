#include "TMDIChild.h"

#include <QCloseEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "ActsPanel.h"
#include "CharacterSession.h"
#include "CharacterSheetPanel.h"
#include "SkillRowPanel.h"
#include "kit/ExitEvents.h"
#include "kit/Icons.h"
#include "kit/SheetScrollArea.h"
#include "kit/WindowCaption.h"

namespace quillet::ui {

TMDIChild::TMDIChild(CharacterSession* session, QWidget* parent) : QMdiSubWindow(parent), m_session(session)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("MDIChild"));
    setWindowIcon(programIcon());
    m_exits = new ExitEvents(this);
    connect(m_session, &CharacterSession::commitRequested, m_exits, &ExitEvents::commitActiveControl);
    // An undo and a redo in one go turn the mark off and on again: the title
    // follows once the burst is over, so the window is not redrawn for nothing.
    m_markTimer = new QTimer(this);
    m_markTimer->setSingleShot(true);
    m_markTimer->setInterval(0);
    connect(m_markTimer, &QTimer::timeout, this, [this] {
        if (isWindowModified() != m_markedModified)
            showModified(m_markedModified);
    });
    connect(m_session, &CharacterSession::modifiedChanged, this, [this](bool modified) {
        m_markedModified = modified;
        m_markTimer->start();
    });
    // Saved under another name, the window is named by it, the first of it.
    connect(m_session, &CharacterSession::fileNameChanged, this, [this](const QString& name) {
        m_captionName = name;
        m_captionNumber = 1;
        showCaption();
    });
    buildControls();
    m_captionName = QLatin1String(CharacterSession::NewCharacterName);
    showCaption();
}

TMDIChild::~TMDIChild()
{
    // Focus moves while the controls are torn down; no exit handler may run
    // against a half-destroyed window.
    delete m_exits;
    m_exits = nullptr;
}

const CharacterDocument& TMDIChild::document() const
{
    return m_session->document();
}

QString TMDIChild::fileName() const
{
    return QFile::decodeName(QByteArray::fromStdString(m_session->fileName()));
}

QString TMDIChild::caption() const
{
    return m_captionNumber > 1 ? QStringLiteral("%1 (%2)").arg(m_captionName).arg(m_captionNumber) : m_captionName;
}

void TMDIChild::setCaptionName(const QString& name)
{
    m_captionName = name;
    showCaption();
}

void TMDIChild::setCaptionNumber(int number)
{
    m_captionNumber = number;
    showCaption();
}

void TMDIChild::showCaption()
{
    setWindowTitle(withModifiedMark(caption()));
    emit captionChanged(caption(), isWindowModified());
}

void TMDIChild::showModified(bool modified)
{
    m_markTimer->stop();
    m_markedModified = modified;
    setWindowModified(modified);
    emit captionChanged(caption(), modified);
}

void TMDIChild::buildControls()
{
    auto* sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("CharacterSheet"));
    // The sheet was laid out for 8-point text; at that size it fits its
    // designed window, which leaves room for several characters side by side.
    QFont small = sheet->font();
    small.setPointSize(8);
    sheet->setFont(small);

    m_sheet = new CharacterSheetPanel(m_session, m_exits, sheet);
    m_skills = new SkillRowPanel(m_session, m_exits, sheet);
    m_acts = new ActsPanel(m_session, sheet);
    // Once a save wrote the header, the name box shows the name as written.
    connect(m_session, &CharacterSession::nameWritten, m_sheet, &CharacterSheetPanel::showCharName);
    connect(m_sheet, &CharacterSheetPanel::itemEditorRequested, this,
            [this](bool ignoreSizes) { emit itemEditorRequested(m_session, ignoreSizes); });
    // Every change, the views' own ones too, refills what it touched.
    connect(m_session, &CharacterSession::changed, this, [this](CharacterParts parts) {
        m_sheet->refresh(parts);
        m_skills->refresh(parts);
        m_acts->refresh(parts);
    });

    // The sheet down the left, the skill row and the acts area down the right.
    auto* right = new QVBoxLayout;
    right->addWidget(m_skills);
    right->addWidget(m_acts, 1);
    auto* columns = new QHBoxLayout(sheet);
    columns->addWidget(m_sheet);
    columns->addSpacing(12);
    columns->addLayout(right, 1);

    const QList<QWidget*> order = m_sheet->tabOrder() + m_skills->tabOrder() + m_acts->tabOrder();
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);

    setWidget(new SheetScrollArea(sheet));
    resize(sizeHint());
}

void TMDIChild::FormCreate()
{
    hide();
    fillFromDocument();
    m_sheet->selectName();
    // A recovered copy differs from its file until it is saved.
    showModified(m_session->isModified());
}

void TMDIChild::fillFromDocument()
{
    m_sheet->fill();
    m_skills->fill();
    m_acts->fill();
}

void TMDIChild::closeEvent(QCloseEvent* event)
{
    // The session's owner watches the close and has asked about unsaved
    // edits by now. Every other view of the character (its item editor) goes
    // first: they refer to the document's items.
    m_session->closeViews();
    QMdiSubWindow::closeEvent(event);
}

void TMDIChild::ItemEditButtonClick()
{
    emit itemEditorRequested(m_session, m_sheet->ignoreItemSizes());
}

} // namespace quillet::ui
