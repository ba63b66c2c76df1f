#pragma once

#include <string>

#include <QString>
#include <QStringList>

class QDialog;
class QWidget;

namespace quillet::ui {

// The program's name in the task bar and the caption of its stop-icon errors.
inline constexpr const char* ApplicationTitle = "Varkan II Character Editor";

enum class MessageIcon { None, Stop };

// What a file dialog is asked to show. The filter is written as the original
// dialogs took it ("Text (*.x)|*.x|All files (*.*)|*.*").
struct FileDialogRequest {
    // Folder chooses an existing folder; the filter and extension are unused.
    enum class Kind { Open, Save, Folder };
    Kind kind = Kind::Open;
    QString title;
    QString filter;
    QString defaultExtension;
    QString initialName;
};

// Every modal box and file dialog goes through here, so tests can answer
// them without a window appearing.
class DialogSeam {
public:
    virtual ~DialogSeam() = default;
    virtual void showMessage(QWidget* parent, const QString& caption, const QString& text, MessageIcon icon) = 0;
    // A question with Yes and No buttons; true for Yes.
    virtual bool askYesNo(QWidget* parent, const QString& caption, const QString& text) = 0;
    // A question with the given buttons ("Cancel" among them closes it),
    // Enter pressing `defaultButton`; the text of the button chosen.
    virtual QString askChoice(QWidget* parent, const QString& caption, const QString& text,
                              const QStringList& buttons, const QString& defaultButton) = 0;
    // The chosen path, or an empty string when the user cancels.
    virtual QString chooseFile(QWidget* parent, const FileDialogRequest& request) = 0;
    // A window of the program's own that asks something, shown modal until
    // it closes; what QDialog::exec() gives.
    virtual int runModal(QDialog& dialog);
};

DialogSeam& dialogs();
// Installs a replacement; nullptr goes back to the real dialogs.
void setDialogs(DialogSeam* seam);

// A one-line modal box with a single OK button.
void showMessage(QWidget* parent, const QString& caption, const QString& text, MessageIcon icon = MessageIcon::None);

// A modal question with Yes and No; true for Yes.
bool askYesNo(QWidget* parent, const QString& caption, const QString& text);

// A modal question with the buttons named; the text of the one chosen, and
// "Cancel" when the box is closed any other way. Enter presses
// `defaultButton`, or the first button when none is named; a question whose
// first answer destroys something names a harmless one.
QString askChoice(QWidget* parent, const QString& caption, const QString& text, const QStringList& buttons,
                  const QString& defaultButton = QString());

// Shows one of the program's own question windows until it closes.
int runModal(QDialog& dialog);

// A message whose first line is `first` and, when there is one, the reason
// (bytes as the file system and the model give them) on a second line.
QString withReason(const QString& first, const std::string& reason);

// A path from a dialog or a caption as the file system names it.
std::string localPath(const QString& path);

// "Text (*.x)|*.x|All (*.*)|*.*" in Qt's form: "Text (*.x);;All (*.*)".
QString qtFilter(const QString& pipeFilter);

// A file dialog that remembers the name it returned last, as the platform's
// dialog components did.
class FileDialog {
public:
    FileDialog(FileDialogRequest::Kind kind, QString title, QString filter, QString defaultExtension,
               QString initialName = QString());
    // True when the user chose a file; FileName() then holds it. The dialog
    // starts at `suggested`, or else at the name it returned last.
    bool Execute(QWidget* parent, const QString& suggested = QString());
    const QString& FileName() const { return m_fileName; }

private:
    FileDialogRequest m_request;
    QString m_fileName;
};

} // namespace quillet::ui
