#include "Dialogs.h"

#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>

namespace quillet::ui {

namespace {

class QtDialogs final : public DialogSeam {
public:
    void showMessage(QWidget* parent, const QString& caption, const QString& text, MessageIcon icon) override
    {
        QMessageBox box(icon == MessageIcon::Stop ? QMessageBox::Critical : QMessageBox::NoIcon, caption, text,
                        QMessageBox::Ok, parent);
        box.exec();
    }

    bool askYesNo(QWidget* parent, const QString& caption, const QString& text) override
    {
        return QMessageBox::question(parent, caption, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
               == QMessageBox::Yes;
    }

    QString chooseFile(QWidget* parent, const FileDialogRequest& request) override
    {
        QFileDialog dialog(parent, request.title, QString(), qtFilter(request.filter));
        dialog.setDefaultSuffix(request.defaultExtension);
        if (request.kind == FileDialogRequest::Kind::Open) {
            dialog.setAcceptMode(QFileDialog::AcceptOpen);
            dialog.setFileMode(QFileDialog::ExistingFile);
        } else {
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setFileMode(QFileDialog::AnyFile);
        }
        // A pattern such as "*.ite" is no name to offer.
        if (!request.initialName.isEmpty() && !request.initialName.contains(QLatin1Char('*')))
            dialog.selectFile(request.initialName);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        return dialog.selectedFiles().constFirst();
    }
};

DialogSeam* g_seam = nullptr;

} // namespace

DialogSeam& dialogs()
{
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

std::string localPath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

QString qtFilter(const QString& pipeFilter)
{
    const QStringList parts = pipeFilter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString& text = parts[i];
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // Qt reads the patterns from a trailing "(...)"; keep a text that
        // already ends in its own patterns as it is.
        if (text.endsWith(QLatin1Char('(') + patterns + QLatin1Char(')')))
            filters << text;
        else
            filters << text + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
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

bool FileDialog::Execute(QWidget* parent)
{
    m_request.initialName = m_fileName;
    const QString chosen = dialogs().chooseFile(parent, m_request);
    if (chosen.isEmpty())
        return false;
    m_fileName = chosen;
    return true;
}

} // namespace quillet::ui
