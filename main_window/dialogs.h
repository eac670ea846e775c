#pragma once

#include <QMessageBox>
#include <QString>

#include <optional>

class QWidget;

// A message box as the window asks for it.
struct MessageBoxSpec {
    QString caption;
    QMessageBox::Icon icon = QMessageBox::Critical;
    QString text;
};

// What the window needs a person for. The program uses QtDialogs; tests pass
// a fake that answers and records.
class Dialogs {
  public:
    virtual ~Dialogs() = default;
    // The full name of the file picked in the open-picture dialog, or none.
    virtual std::optional<QString> openPicture(QWidget* parent) = 0;
    // The full name of the file picked in the sheet view's open dialog, which
    // offers BMP, PNG, GIF, TGA and WebP sheets, or none.
    virtual std::optional<QString> openSheet(QWidget* parent) = 0;
    // The folder picked in the folder browser, or none.
    virtual std::optional<QString> browseFolder(QWidget* parent) = 0;
    // The file named in the sheet view's "Save animation..." dialog (an APNG
    // .png or a GIF .gif), or none.
    virtual std::optional<QString> saveAnimation(QWidget* parent) = 0;
    // A modal box with one OK button, owned by `owner`.
    virtual void showMessage(QWidget* owner, const MessageBoxSpec& box) = 0;
};

class QtDialogs : public Dialogs {
  public:
    // Opens in the folder of the file last chosen in it since the program
    // started, as file dialogs usually do; nothing is kept between runs.
    std::optional<QString> openPicture(QWidget* parent) override;
    std::optional<QString> openSheet(QWidget* parent) override;
    std::optional<QString> browseFolder(QWidget* parent) override;
    std::optional<QString> saveAnimation(QWidget* parent) override;
    void showMessage(QWidget* owner, const MessageBoxSpec& box) override;

  private:
    std::optional<QString> open(QWidget* parent, bool sheets);

    QString m_lastFolder;
};
