#pragma once

#include <QFileDialog>

class QLabel;

// The open-picture dialog: a file dialog of Qt's own with a pane that shows
// the picture under the cursor, opening in `folder` (the working directory
// when it is empty).
class OpenPictureDialog : public QFileDialog {
  public:
    OpenPictureDialog(QWidget* parent, const QString& folder);

  private:
    void showPreview(const QString& path);

    QLabel* m_preview;
};
