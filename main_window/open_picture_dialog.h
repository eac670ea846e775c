#pragma once

#include <QFileDialog>

class QLabel;

// The open-picture dialog: a file dialog of Qt's own with a pane that shows
// the picture under the cursor, opening in `folder` (the working directory
// when it is empty). It offers bitmaps, as the main window opens them, or
// sheets, BMP or PNG told by their content, as the sheet view opens them.
class OpenPictureDialog : public QFileDialog {
  public:
    enum class Kind { bitmaps, sheets };
    OpenPictureDialog(QWidget* parent, const QString& folder, Kind kind);

  private:
    void showPreview(const QString& path);

    Kind m_kind;
    QLabel* m_preview;
};
