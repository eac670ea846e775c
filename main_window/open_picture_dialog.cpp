/*
 * Builds Qt's own open dialog for one existing file, filtered to bitmaps or to sheets, with a
 * fixed 160-pixel preview label added to its grid layout. Whenever the current file changes,
 * showPreview loads it with the loader that matches the kind and shows a smoothly scaled copy, or
 * "No preview" if loading throws.
 */
#include "main_window/open_picture_dialog.h"

#include "graphics/picture.h"
#include "main_window/picture_image.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTreeView>

namespace {

constexpr int previewSide = 160;

} // namespace

OpenPictureDialog::OpenPictureDialog(QWidget* parent, const QString& folder, Kind kind)
    : QFileDialog(parent,
                  kind == Kind::sheets ? QStringLiteral("Select a sheet to break into frames")
                                       : QStringLiteral("Select a bitmap to break into frames"),
                  folder),
      m_kind(kind), m_preview(new QLabel(this))
{
    // Qt's own dialog is needed because the preview is placed into the dialog's grid layout below.
    setOption(QFileDialog::DontUseNativeDialog);
    setFileMode(QFileDialog::ExistingFile);
    setAcceptMode(QFileDialog::AcceptOpen);
    // The pattern is repeated so that, with the details hidden, the visible
    // names are exactly "Bitmaps (*.bmp)" and "All files".
    setOption(QFileDialog::HideNameFilterDetails);
    // Each extension is listed in lowercase and uppercase so either spelling of a file name
    // matches.
    if (kind == Kind::sheets)
        setNameFilters(
            {QStringLiteral("Sheets (*.bmp, *.png, *.gif, *.tga, *.webp) (*.bmp *.BMP *.png *.PNG *.gif "
                            "*.GIF *.tga *.TGA *.webp *.WEBP)"),
             QStringLiteral("All files (*)")});
    else
        setNameFilters({QStringLiteral("Bitmaps (*.bmp) (*.bmp *.BMP)"), QStringLiteral("All files (*)")});
    // The first filter, Sheets or Bitmaps, is the one selected when the dialog opens.
    selectNameFilter(nameFilters().front());

    m_preview->setFixedSize(previewSide, previewSide);
    m_preview->setAlignment(Qt::AlignCenter);
    m_preview->setFrameShape(QFrame::StyledPanel);
    m_preview->setAccessibleName(QStringLiteral("Preview"));
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(m_preview, 1, grid->columnCount(), grid->rowCount() - 1, 1);
    connect(this, &QFileDialog::currentChanged, this, &OpenPictureDialog::showPreview);
    // The detail view's columns take the width their content needs, the name the rest.
    for (QTreeView* view : findChildren<QTreeView*>()) {
        QHeaderView* header = view->header();
        header->setStretchLastSection(false);
        // Column 0 is the name, so sizing by content starts at column 1.
        for (int column = 1; column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    }
}

void OpenPictureDialog::showPreview(const QString& path)
{
    // Cleared first, so a folder or a failed load never leaves the previous picture showing.
    m_preview->clear();
    if (!QFileInfo(path).isFile())
        return;
    try {
        const std::string file = QFile::encodeName(path).toStdString();
        const QImage image =
            previewImage(m_kind == Kind::sheets ? tessarine::loadSheet(file) : tessarine::loadPicture(file),
                         previewSide * 4);
        // A null image, from an empty bitmap or no memory, leaves the pane blank.
        if (!image.isNull())
            m_preview->setPixmap(QPixmap::fromImage(
                image.scaled(previewSide, previewSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    } catch (const std::exception&) {
        m_preview->setText(QStringLiteral("No preview"));
    }
}
