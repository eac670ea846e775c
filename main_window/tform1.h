#pragma once

#include "frame_export/plan/break_settings.h"
#include "frame_export/sheet/empty_cells.h"
#include "graphics/bitmap.h"
#include "main_window/dialogs.h"

#include <QWidget>

#include <atomic>
#include <memory>
#include <optional>

class Anchors;
class CaptionLabel;
class Preview;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class SheetView;
class SpinEdit;

// The main window, Form1. Its controls keep the names of the original
// design; its handlers are thin over frame_export/.
class TForm1 : public QWidget {
    Q_OBJECT

  public:
    explicit TForm1(Dialogs& dialogs, QWidget* parent = nullptr);

    // The window's outer size: the client size plus the frame of a sizeable
    // window. Window managers here draw the frame outside the client area, so
    // a fixed allowance stands in for it: 4 pixels each side and a 19-pixel
    // caption, the frame the design was laid out with.
    static constexpr int windowFrameWidth = 8;
    static constexpr int windowFrameHeight = 27;
    int outerWidth() const { return width() + windowFrameWidth; }
    int outerHeight() const { return height() + windowFrameHeight; }
    int minimumOuterWidth() const { return minimumWidth() + windowFrameWidth; }
    int minimumOuterHeight() const { return minimumHeight() + windowFrameHeight; }

    const tessarine::Bitmap& sourceBitmap() const { return *m_source; }

    void FormCreate();
    void FitLayout();
    void SwitchState(const QString& state, bool relayout);
    void OpenBitmap(const QString& fileName);
    // Opens a BMP or PNG sheet, told by its content, as OpenBitmap opens a bitmap.
    void openSheet(const QString& fileName);
    // A file given at start or dropped on the window: a PNG, GIF, TGA or
    // WebP through the sheet view, as its "Open sheet..." opens one; anything
    // else as "Open a bitmap" opens it, with its error box for a file it
    // refuses.
    void openFile(const QString& fileName);

    // Opens the sheet view of the open sheet, or raises it; nothing without a sheet.
    void openSheetView();
    // Opens the sheet view, or raises it; with `withoutSheet` also before a sheet is open.
    void showSheetView(bool withoutSheet);
    SheetView* sheetView() const { return m_sheetView; }

    void appcaptionClick();
    void doopenClick();
    void dobreakClick();
    void spatternChange();
    void spathdClick();
    void FrameDimChanged();

    CaptionLabel* appcaption;
    Preview* im;
    QLabel* Image1;
    QLabel* Label1;
    QPushButton* doopen;
    QGroupBox* fsettings;
    QPushButton* dobreak;
    QGroupBox* GroupBox1;
    QProgressBar* pb;
    QLabel* Label2;
    QLabel* Label3;
    SpinEdit* fwidth;
    SpinEdit* fheight;
    QLabel* Label4;
    QLabel* sexamples;
    QLabel* Label6;
    QLineEdit* spath;
    QPushButton* spathd;
    QLineEdit* spattern;
    SpinEdit* sindex;

    // How much taller the expanded window is than the collapsed one.
    quint8 ExpandDelta = 70;

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void createControls();
    // Makes the picture `load` reads the sheet, with every field an open fills
    // in, or shows `invalid` and the file's name when it cannot be read.
    void openSource(const QString& fileName, tessarine::Bitmap (*load)(const std::string&),
                    const QString& invalid);
    // The frames' name extension for the format chosen.
    const char* frameExtension() const;
    // "Open a bitmap" and the view's open and drop, on or off together.
    void setOpenEnabled(bool enabled);
    void setOuterWidth(int width);
    void setOuterHeight(int height);
    // The run's settings as the boxes give them, for frames named from `nameTemplate`.
    tessarine::BreakSettings breakSettings(std::string nameTemplate) const;
    // Outlines on the preview and the sheet view the frames a run with the
    // current settings writes, and gives a layout's count to the caption.
    void updateOverlay();
    // The frame-count caption by the classic rule, on the boxes' full values.
    void updateClassicCaption();
    // Sets the boxes to the frame size a layout derives, without a change event.
    void showFrameSize(int width, int height);
    // How a run ended, in the sheet view's status line.
    void showRunResult(const QString& text);
    void errorBox(const QString& text);
    void defaultErrorBox(const QString& text);
    // Runs a handler's body; whatever it throws ends in an error box.
    template <class Body> void guarded(Body body);

    Dialogs& m_dialogs;
    // The open sheet, shared with the sheet view and its searches, so that
    // none of them copies it or loses it when another sheet opens.
    std::shared_ptr<const tessarine::Bitmap> m_source = std::make_shared<const tessarine::Bitmap>();
    std::string m_sourceName;                           // the sheet's file name, no folder, for an atlas
    std::string m_sourcePath;                           // as opened, for an atlas that refers to it
    std::optional<tessarine::FileIdentity> m_sheetFile; // which no frame or atlas may replace
    Anchors* m_anchors;
    Anchors* m_frameAnchors;
    Anchors* m_outputAnchors;
    SheetView* m_sheetView = nullptr;
    bool m_centred = false;
    // The boxes' size for cells, kept while they show the sprites' size.
    std::optional<QSize> m_cellSize;
    bool m_showingFrameSize = false;
    // The sprites found on the sheet, kept while only the frames' settings change.
    mutable tessarine::SpriteFinder m_spriteFinder;
    mutable tessarine::EmptyCellFinder m_emptyCellFinder;
    // While a run goes: Esc or a close asks it to end after the frame in progress.
    std::atomic<bool> m_cancelRun{false};
    bool m_running = false;
    bool m_closeAfterRun = false;
};
