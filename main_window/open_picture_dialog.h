#pragma once

#include <QFileDialog>

class QLabel;

// The open-picture dialog: a file dialog of Qt's own with a pane that shows
// the picture under the cursor.
class OpenPictureDialog : public QFileDialog {
  public:
    explicit OpenPictureDialog(QWidget* parent);

  private:
    void showPreview(const QString& path);

    QLabel* m_preview;
};
