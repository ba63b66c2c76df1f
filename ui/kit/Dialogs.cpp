/*
 * Sends every message box, question, file dialog and program-owned modal window through one
 * DialogSeam object. dialogs() returns the replacement installed by setDialogs(), or else a static
 * QtDialogs that shows real Qt boxes. The free functions only forward to dialogs(), so one
 * installed replacement answers them all. Helpers turn pipe-separated filters into Qt's form and
 * convert paths and reasons to and from the file system's encoding. FileDialog keeps the last
 * chosen name between runs.
 */
#include "Dialogs.h"

#include <algorithm>

#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QStringList>

namespace quillet::ui {

namespace {

// A message box is as wide as its text, and the window manager cuts a
// longer caption short: room for the caption, its icon and the title bar's
// buttons is added below the text.
void keepCaptionWhole(QMessageBox& box)
{
    auto* layout = qobject_cast<QGridLayout*>(box.layout());
    // A box whose layout is not a grid is left at its own width.
    if (layout == nullptr)
        return;
    QFont titleFont = box.font();
    titleFont.setBold(true);
    const int titleBar = box.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &box);
    // The spacer's width is the bold caption's width plus five title-bar heights. For example, a
    // 200-pixel caption with a 20-pixel title bar gives 300.
    const int width = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + 5 * titleBar;
    // The spacer goes in a new row below everything and spans every column, and its zero height
    // keeps it invisible.
    layout->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), layout->rowCount(), 0, 1,
                    layout->columnCount());
}

class QtDialogs final : public DialogSeam {
public:
    void showMessage(QWidget* parent, const QString& caption, const QString& text, MessageIcon icon) override
    {
        // Only Stop shows an icon; None shows none.
        QMessageBox box(icon == MessageIcon::Stop ? QMessageBox::Critical : QMessageBox::NoIcon, caption, text,
                        QMessageBox::Ok, parent);
        keepCaptionWhole(box);
        box.exec();
    }

    bool askYesNo(QWidget* parent, const QString& caption, const QString& text) override
    {
        QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, parent);
        box.setDefaultButton(QMessageBox::Yes);
        keepCaptionWhole(box);
        return box.exec() == QMessageBox::Yes;
    }

    QString askChoice(QWidget* parent, const QString& caption, const QString& text, const QStringList& buttons,
                      const QString& defaultButton) override
    {
        QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::NoButton, parent);
        QList<QAbstractButton*> shown;
        for (const QString& name : buttons) {
            // "Cancel" takes the reject role, so Escape and the close button choose it; "Discard"
            // is marked destructive; every other name accepts.
            const QMessageBox::ButtonRole role = name == QLatin1String("Cancel")    ? QMessageBox::RejectRole
                                                 : name == QLatin1String("Discard") ? QMessageBox::DestructiveRole
                                                                                    : QMessageBox::AcceptRole;
            shown << box.addButton(name, role);
        }
        if (!shown.isEmpty())
            box.setDefaultButton(qobject_cast<QPushButton*>(shown.at(std::max<qsizetype>(0, buttons.indexOf(defaultButton)))));
        keepCaptionWhole(box);
        box.exec();
        // Buttons were added in the same order as the names, so an index into `shown` is also an
        // index into `buttons`. No button found means the box closed some other way.
        const qsizetype chosen = shown.indexOf(box.clickedButton());
        return chosen >= 0 ? buttons[chosen] : QStringLiteral("Cancel");
    }

    QString chooseFile(QWidget* parent, const FileDialogRequest& request) override
    {
        QFileDialog dialog(parent, request.title, QString(), qtFilter(request.filter));
        dialog.setDefaultSuffix(request.defaultExtension);
        if (request.kind == FileDialogRequest::Kind::Folder) {
            dialog.setNameFilter(QString());
            dialog.setAcceptMode(QFileDialog::AcceptOpen);
            dialog.setFileMode(QFileDialog::Directory);
            dialog.setOption(QFileDialog::ShowDirsOnly);
        } else if (request.kind == FileDialogRequest::Kind::Open) {
            dialog.setAcceptMode(QFileDialog::AcceptOpen);
            dialog.setFileMode(QFileDialog::ExistingFile);
        } else {
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setFileMode(QFileDialog::AnyFile);
        }
        // A pattern such as "*.ite" is no name to offer.
        if (!request.initialName.isEmpty() && !request.initialName.contains(QLatin1Char('*')))
            dialog.selectFile(request.initialName);
        // An accepted dialog with no selection returns the same empty string as a cancel.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        return dialog.selectedFiles().constFirst();
    }
};

// Null means the real dialogs are used.
DialogSeam* g_seam = nullptr;

} // namespace

int DialogSeam::runModal(QDialog& dialog)
{
    // Replacements override this to answer the window without showing it.
    return dialog.exec();
}

DialogSeam& dialogs()
{
    // Built on the first call and kept until the program exits.
    static QtDialogs real;
    return g_seam != nullptr ? *g_seam : real;
}

void setDialogs(DialogSeam* seam)
{
    g_seam = seam;
}

void showMessage(QWidget* parent, const QString& caption, const QString& text, MessageIcon icon)
{
    dialogs().showMessage(parent, caption, text, icon);
}

bool askYesNo(QWidget* parent, const QString& caption, const QString& text)
{
    return dialogs().askYesNo(parent, caption, text);
}

int runModal(QDialog& dialog)
{
    return dialogs().runModal(dialog);
}

QString askChoice(QWidget* parent, const QString& caption, const QString& text, const QStringList& buttons,
                  const QString& defaultButton)
{
    return dialogs().askChoice(parent, caption, text, buttons,
                               defaultButton.isEmpty() && !buttons.isEmpty() ? buttons.constFirst() : defaultButton);
}

QString withReason(const QString& first, const std::string& reason)
{
    if (reason.empty())
        return first;
    // The bytes are read in the file system's local encoding.
    return first + QLatin1Char('\n') + QFile::decodeName(QByteArray::fromStdString(reason));
}

std::string localPath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

QString qtFilter(const QString& pipeFilter)
{
    const QStringList parts = pipeFilter.split(QLatin1Char('|'));
    QStringList filters;
    // Parts are read as text and pattern pairs; an odd last part is dropped. "Text
    // (*.x)|*.x;*.y|All" gives only "Text (*.x *.y)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString& text = parts[i];
        QString patterns = parts[i + 1];
        // Qt separates the patterns within one filter with spaces.
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // Qt reads the patterns from a trailing "(...)". A text that already
        // names its patterns there, in whatever form, shows them once, in
        // the form that matches.
        QString shown = text.trimmed();
        if (shown.endsWith(QLatin1Char(')'))) {
            const qsizetype open = shown.lastIndexOf(QLatin1Char('('));
            // Only a parenthesis with text before it is stripped, so "Text (*.x)" becomes "Text"
            // before the real patterns are added back.
            if (open > 0)
                shown = shown.left(open).trimmed();
        }
        filters << shown + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    // ";;" separates the filters in Qt's form.
    return filters.join(QStringLiteral(";;"));
}

FileDialog::FileDialog(FileDialogRequest::Kind kind, QString title, QString filter, QString defaultExtension,
                       QString initialName)
    : m_fileName(std::move(initialName))
{
    m_request.kind = kind;
    m_request.title = std::move(title);
    m_request.filter = std::move(filter);
    m_request.defaultExtension = std::move(defaultExtension);
}

bool FileDialog::Execute(QWidget* parent, const QString& suggested)
{
    // A suggested name wins over the remembered one, for this run only.
    m_request.initialName = suggested.isEmpty() ? m_fileName : suggested;
    const QString chosen = dialogs().chooseFile(parent, m_request);
    if (chosen.isEmpty())
        return false;
    // The name is remembered only on success, so a cancel keeps the previous one.
    m_fileName = chosen;
    return true;
}

} // namespace quillet::ui
