#pragma once

#include "frame_export/finding/sheet_sprites.h"
#include "frame_export/plan/frame_format.h"
#include "frame_export/sheet/sheet_layout.h"
#include "graphics/bitmap.h"
#include "main_window/layout_panel.h"
#include "main_window/sheet_canvas.h"
#include "main_window/slot_guard.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <type_traits>

class AnimationPlayer;
class GridSearch;
class ZoomBar;
class QLabel;
class QScrollArea;

// The sheet view: a window of its own, owned by the main window, that shows
// the sheet large with the cut drawn on it, beside the panel of the layout's
// settings. Its frame width and height mirror the main window's boxes.
class SheetView : public QWidget {
    Q_OBJECT

  public:
    // Runs a slot's body so that whatever it throws ends in the owner's error
    // boxes, which go through its dialogs.
    using Guard = SlotGuard;
    SheetView(QWidget* owner, Guard guard);
    // Keeps its size and place for the next run, as when it is hidden.
    ~SheetView() override;

    // A newly opened sheet: shown at fit, and every field back to the classic rule.
    void showSheet(std::shared_ptr<const tessarine::Bitmap> sheet);
    // The main window's frame size, shown without a signal back.
    void setFrameSize(int width, int height) { panel->setFrameSize(width, height); }
    // How the last run ended, in the status line ("12 frames written to frames").
    void showRunResult(const QString& text);
    // The cut to draw, or none where a run would be refused, and the status line.
    void showCut(std::optional<PlannedCut> cut, const QString& status);
    std::optional<tessarine::SheetLayout> layout() const { return panel->layout(); }
    std::optional<tessarine::AtlasFormat> atlasToWrite() const { return panel->atlasToWrite(); }
    tessarine::FrameFileFormat frameFileFormat() const { return panel->frameFileFormat(); }
    std::optional<tessarine::SpriteSettings> sprites() const { return panel->sprites(); }
    // Locked while a run goes and while the main window is collapsed.
    void setInputsEnabled(bool enabled);
    // Opening a sheet, by the button or a drop, is locked only while a run
    // goes: it is how a collapsed main window opens again.
    void setOpenEnabled(bool enabled);
    // Places the view beside `main`, never over it and wholly on the screen:
    // to its right or its left, sized to the room there (its whole height, so
    // that the panel need not scroll), or, where neither side has room, with
    // `main` moved to the screen's left edge. Where the last run left the
    // view on a screen, it goes there instead.
    void placeBeside(QWidget* main);

    static constexpr int preferredWidth = 900;
    static constexpr int preferredHeight = 640;
    // The most of the room beside the main window that the view takes.
    static constexpr int largestWidth = 1600;
    static constexpr int largestHeight = 1200;
    static constexpr int minimumSideWidth = 600;
    static constexpr int panelWidth = 264;

    SheetCanvas* canvas;
    ZoomBar* zoom;
    QLabel* status;
    // The animation of the frames the run will write, in order, looping.
    AnimationPlayer* animation;
    LayoutPanel* panel;

  signals:
    void layoutChanged();
    void frameSizeEdited(int width, int height);
    // "Open sheet..." was pressed: the owner asks for a file and opens it.
    void openSheetRequested();
    // A file was dropped on the view, to be opened as the sheet.
    void sheetDropped(const QString& fileName);
    // "Save animation..." was pressed.
    void saveAnimationRequested();
    // A sheet was chosen among those opened last.
    void recentSheetChosen(const QString& fileName);

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // Keeps its size and place for the next run.
    void hideEvent(QHideEvent* event) override;

  private:
    // The frame format, atlas format, frames per second and zoom of the last
    // run, each kept again as it changes.
    void keepChoices();
    // The sheets opened last, in "Open sheet..."'s menu; those gone are dropped, and the status says so.
    void offerRecentSheets();
    // The size and place kept from the last run, where they are on a screen.
    bool placeAsKept();
    void keepPlace();
    template <class Body> auto guarded(Body body) { return guardedSlot(m_guard, std::move(body)); }
    void setStatus(const QString& text);
    // The cut's status line, with the choices kept.
    void showStatus();
    // Leaves the cell under a sheet pixel out of the run, or takes it back.
    void toggleCell(QPoint sheetPixel);

    Guard m_guard;
    GridSearch* m_search; // Detect's search and its guesses
    QScrollArea* m_panelScroller = nullptr;
    std::shared_ptr<const tessarine::Bitmap> m_sheet;
    QString m_cutStatus;             // what the status line says of the cut
    std::optional<PlannedCut> m_cut; // the cut shown: the animation plays it, Ctrl + click finds its cells
};
