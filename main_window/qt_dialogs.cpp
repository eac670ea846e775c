/*
 * Implements the window's dialogs with Qt's own dialogs rather than native ones. Every file and
 * folder dialog returns nullopt on cancel or an empty selection, and otherwise the first selected
 * path. Only a successful open updates m_lastFolder, which is the folder the open and save dialogs
 * start in. The folder dialog starts at the desktop, or at the home folder if there is none.
 */
#include "main_window/dialogs.h"

#include "main_window/open_picture_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

std::optional<QString> QtDialogs::openPicture(QWidget* parent)
{
    return open(parent, false);
}

std::optional<QString> QtDialogs::openSheet(QWidget* parent)
{
    return open(parent, true);
}

std::optional<QString> QtDialogs::open(QWidget* parent, bool sheets)
{
    OpenPictureDialog dialog(parent, m_lastFolder,
                             sheets ? OpenPictureDialog::Kind::sheets : OpenPictureDialog::Kind::bitmaps);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QString chosen = dialog.selectedFiles().front();
    // Only an accepted open changes the folder, so cancelling keeps the previous one.
    m_lastFolder = QFileInfo(chosen).absolutePath();
    return chosen;
}

std::optional<QString> QtDialogs::saveAnimation(QWidget* parent)
{
    QFileDialog dialog(parent, QStringLiteral("Save the animation"), m_lastFolder);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The first filter, APNG, is the one offered when the dialog opens.
    dialog.setNameFilters({QStringLiteral("APNG, lossless (*.png)"), QStringLiteral("GIF (*.gif)")});
    dialog.setDefaultSuffix(QStringLiteral("png"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().front();
}

std::optional<QString> QtDialogs::browseFolder(QWidget* parent)
{
    QString start = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // If the desktop location is unknown or missing, home is used instead.
    if (start.isEmpty() || !QDir(start).exists())
        start = QDir::homePath();
    QFileDialog dialog(parent, QStringLiteral("Select a destination path for frames"), start);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().front();
}

void QtDialogs::showMessage(QWidget* owner, const MessageBoxSpec& box)
{
    QMessageBox message(box.icon, box.caption, box.text, QMessageBox::Ok, owner);
    // Modal with a single Ok button; it returns once the user closes it.
    message.exec();
}
