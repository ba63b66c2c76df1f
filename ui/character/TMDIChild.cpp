#include "TMDIChild.h"

#include <exception>

#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "ActsPanel.h"
#include "CharacterCodec.h"
#include "CharacterSession.h"
#include "CharacterSheetPanel.h"
#include "FileIO.h"
#include "SaveFileAdmission.h"
#include "SkillRowPanel.h"
#include "kit/Dialogs.h"
#include "kit/ExitEvents.h"
#include "kit/Icons.h"
#include "kit/SheetScrollArea.h"
#include "kit/WindowCaption.h"

namespace quillet::ui {

namespace {


// Why a recovery copy that exists is not offered, for the status line.
QString recoveryNote(const fileio::RecoveryCopy& copy, const QString& name)
{
    QString reason;
    switch (copy.state) {
    case fileio::RecoveryState::Damaged:
        reason = QStringLiteral("it is not whole.");
        break;
    case fileio::RecoveryState::FileChanged:
        reason = QStringLiteral("the file was written by another program since.");
        break;
    case fileio::RecoveryState::FileGone:
        reason = QStringLiteral("the file is gone.");
        break;
    case fileio::RecoveryState::NotTrusted:
        reason = QString::fromStdString(fileio::recoveryTrustText(copy.trust, fileio::recoveryFolder()));
        break;
    case fileio::RecoveryState::Offered:
    case fileio::RecoveryState::Unneeded:
        return {};
    }
    return QStringLiteral("A recovery copy of %1 is kept aside, not offered (%2): %3")
        .arg(name, QString::fromStdString(fileio::displayPath(copy.file)), reason);
}

} // namespace

TMDIChild::TMDIChild(QWidget* parent) : QMdiSubWindow(parent), m_session(new CharacterSession(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("MDIChild"));
    setWindowIcon(programIcon());
    m_exits = new ExitEvents(this);
    connect(m_session, &CharacterSession::commitRequested, m_exits, &ExitEvents::commitActiveControl);
    connect(m_session, &CharacterSession::modifiedChanged, this, &TMDIChild::showModified);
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

TMDIChild::TMDIChild(const QString& fileName, QWidget* parent) : TMDIChild(parent)
{
    m_fileToLoad = fileName;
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

bool TMDIChild::FormCreate()
{
    hide();
    if (!m_fileToLoad.isEmpty()) {
        const std::string path = localPath(m_fileToLoad);
        // A save cut off while rewriting the file in place left its old bytes
        // aside; the user decides, and saving puts the chosen bytes in place.
        const auto copy = fileio::findRecoveryCopy(path, CharacterCodec::MaxFileSize);
        if (copy && !copy->offered() && copy->state != fileio::RecoveryState::Unneeded)
            m_openNote = recoveryNote(*copy, QFileInfo(m_fileToLoad).fileName());
        const bool recovered = copy && copy->offered()
                               && askYesNo(parentWidget(), QStringLiteral("Recovery copy"),
                                           QStringLiteral("Saving this file was cut off, and a copy of it from "
                                                          "before that save was kept.\nOpen the copy instead? Save "
                                                          "afterwards to put it back in place."))
                               && m_session->loadRecoveryCopy(path) == LoadResult::Loaded;
        SaveFileRefusal refusal;
        if (!recovered && m_session->load(path, &refusal) != LoadResult::Loaded) {
            showMessage(parentWidget(), QStringLiteral("Error"), withReason(QStringLiteral("Failed to open file"), refusal.reason));
            return false;
        }
    }
    // A new character is shown as any loaded one is.
    fillFromDocument();
    return true;
}

void TMDIChild::fillFromDocument()
{
    m_sheet->fill();
    m_skills->fill();
    m_acts->fill();
}

bool TMDIChild::SaveCharacterData(const QString& fileName)
{
    const QString path = fileName.isEmpty() ? this->fileName() : fileName;
    // The game may have saved the character since it was read here: its
    // progress is not replaced without a word. A file that is gone is
    // simply written.
    if (!path.isEmpty() && localPath(path) == m_session->fileName()
        && m_session->file().changedOnDisk() == fileio::DiskChange::Changed) {
        const QString answer = askChoice(
            this, QStringLiteral("File changed on disk"),
            QStringLiteral("%1 was changed by another program since it was opened here (the game may have saved this "
                           "character). Saving now replaces those changes.")
                .arg(path),
            {QStringLiteral("Save Anyway"), QStringLiteral("Cancel")});
        if (answer != QLatin1String("Save Anyway"))
            return false;
    }
    try {
        // The player's untouched original is kept beside the file, once.
        const SaveResult result = m_session->save(localPath(path));
        if (result.error == SaveError::None || result.error == SaveError::WriteFailed)
            m_sheet->showCharName();
        if (result.ok())
            return true;
        showMessage(this, QStringLiteral("Error saving the character"), QString::fromStdString(result.text()));
    } catch (const std::exception&) {
        showMessage(this, QStringLiteral("Error saving the character"), QStringLiteral("An unknown error has occured"));
    }
    return false;
}

bool TMDIChild::confirmClose()
{
    m_session->commitPendingEdits();
    if (m_closeConfirmed || !m_session->isModified())
        return m_closeConfirmed = true;
    const QString name = m_session->fileName().empty() ? QLatin1String(CharacterSession::NewCharacterName)
                                                        : QFileInfo(fileName()).fileName();
    const QString answer =
        askChoice(this, QStringLiteral("Unsaved changes"), QStringLiteral("Save the changes to %1?").arg(name),
                  {QStringLiteral("Save"), QStringLiteral("Discard"), QStringLiteral("Cancel")});
    if (answer == QLatin1String("Save")) {
        const bool saved = m_session->fileName().empty() ? (m_saveAs && m_saveAs()) : SaveCharacterData(QString());
        return m_closeConfirmed = saved;
    }
    return m_closeConfirmed = answer == QLatin1String("Discard");
}

void TMDIChild::closeEvent(QCloseEvent* event)
{
    if (!confirmClose()) {
        event->ignore();
        return;
    }
    // Every other view of the character (its item editor) goes first: they
    // refer to the document's items.
    m_session->closeViews();
    // The session and its document go with the window (WA_DeleteOnClose).
    QMdiSubWindow::closeEvent(event);
}

void TMDIChild::ItemEditButtonClick()
{
    emit itemEditorRequested(m_session, m_sheet->ignoreItemSizes());
}

} // namespace quillet::ui
