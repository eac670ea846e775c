#pragma once

#include "frame_export/engine_files/animations.h"
#include "frame_export/plan/frame_format.h"
#include "frame_export/plan/frame_scan.h"
#include "frame_export/writing/frame_cutter.h"
#include "graphics/bitmap.h"
#include "main_window/planned_cut.h"
#include "main_window/slot_guard.h"

#include <QGroupBox>
#include <QImage>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

// The sheet view's "Animation": the frames a run will write, in their order,
// looping, at "Frames per second", each as its file will hold it; "Frames"
// plays them all or the frames of one row of the grid, offered by name as
// the engine files name them ("row 1", ...).
class AnimationPlayer : public QGroupBox {
    Q_OBJECT

  public:
    // `guard` runs the timer's work, so that what it throws reaches the owner's boxes.
    AnimationPlayer(QWidget* parent, SlotGuard guard);

    // The cut to play, of `sheet`, its frames cut in `format`; none shows nothing.
    void play(std::shared_ptr<const tessarine::Bitmap> sheet, std::optional<PlannedCut> cut,
              tessarine::FrameFileFormat format);

    // The frame shown, as its file holds it, and its place among the frames.
    const QImage& image() const { return m_image; }
    std::uint32_t index() const;
    // Writes every frame of the cut, whole, as one looping animation at the
    // frames per second shown: an APNG, or a GIF for a name ending ".gif".
    // Throws Refusal for a GIF the frames cannot go into, and Failure for a
    // file that cannot be written.
    void save(const std::string& path) const;

  signals:
    // "Save animation..." was pressed: the owner asks for a file name.
    void saveRequested();

  public:
    static constexpr int side = 96;

    QLabel* picture;
    QPushButton* playButton;
    QPushButton* saveButton; // "Save animation..."
    QSpinBox* framesPerSecond;
    QComboBox* frames;
    QLabel* frameNumber;

  private:
    void showFrame();
    // The rows of the cut, offered again; the one chosen stays where it still is.
    void offerRows();
    // The frames played: the chosen row's, or all of them.
    std::size_t played() const;

    SlotGuard m_guard;
    std::shared_ptr<const tessarine::Bitmap> m_sheet;
    std::optional<PlannedCut> m_cut;
    tessarine::FrameFileFormat m_format = tessarine::FrameFileFormat::bmp;
    QTimer m_timer;
    std::uint32_t m_index = 0; // the place among the frames played
    std::vector<tessarine::Animation> m_rows;
    QImage m_image;
    // One cutter and one scan for the cut shown; the scan starts over only
    // where the animation does.
    std::unique_ptr<tessarine::FrameCutter> m_cutter;
    std::optional<tessarine::FrameScan> m_scan;
};
