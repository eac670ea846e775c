/*
 * Builds the sheet view's animation panel and plays a cut's frames on a timer, each cut from the
 * sheet by a FrameCutter exactly as a run would write it. play() takes a new sheet, cut and
 * format, drops the old cutter and scan, refills the "Frames" choice through offerRows() and shows
 * a frame. The timer and the choice of frames move or reset m_index and call showFrame(). played()
 * and index() turn the place among the frames played into a frame number of the whole cut, and
 * showFrame() walks a FrameScan forward to that frame. save() writes the whole cut as one
 * animation file.
 */
#include "main_window/animation_player.h"

#include "frame_export/engine_files/atlas.h"
#include "frame_export/writing/animation_file.h"
#include "main_window/picture_image.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

AnimationPlayer::AnimationPlayer(QWidget* parent, SlotGuard guard)
    : QGroupBox(QStringLiteral("Animation"), parent), m_guard(std::move(guard))
{
    auto* line = new QHBoxLayout(this);
    // The picture over the choice of frames, whose items say what they are
    // ("All frames", "row 1"), beside the controls: the panel is neither
    // taller nor wider than the picture and its buttons.
    auto* shown = new QVBoxLayout;
    picture = new QLabel(this);
    picture->setFixedSize(side, side);
    picture->setAlignment(Qt::AlignCenter);
    picture->setAccessibleName(QStringLiteral("Animation frame"));
    frames = new QComboBox(this);
    frames->addItem(QStringLiteral("All frames"));
    frames->setAccessibleName(QStringLiteral("Frames"));
    frames->setToolTip(QStringLiteral("Play every frame, or the frames of one row of the grid"));
    frames->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    frames->setMinimumContentsLength(4);
    frames->setFixedWidth(side);
    shown->addWidget(picture);
    shown->addWidget(frames);
    shown->addStretch(1);
    line->addLayout(shown);
    auto* controls = new QVBoxLayout;
    playButton = new QPushButton(QStringLiteral("Play"), this);
    playButton->setAccessibleName(playButton->text());
    framesPerSecond = new QSpinBox(this);
    framesPerSecond->setRange(1, 60);
    framesPerSecond->setValue(10);
    framesPerSecond->setAccessibleName(QStringLiteral("Frames per second"));
    auto* rateLabel = new QLabel(QStringLiteral("Frames per second"), this);
    rateLabel->setBuddy(framesPerSecond);
    rateLabel->setWordWrap(true); // narrow enough for the view beside the main window on a small screen
    frameNumber = new QLabel(this);
    saveButton = new QPushButton(QStringLiteral("Save animation..."), this);
    saveButton->setAccessibleName(saveButton->text());
    // As wide as the column of buttons, so that the panel grows no wider.
    saveButton->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    saveButton->setToolTip(
        QStringLiteral("Write the frames as one looping animation: APNG (.png) or GIF (.gif)"));
    connect(saveButton, &QPushButton::clicked, this, &AnimationPlayer::saveRequested);
    controls->addWidget(playButton);
    controls->addWidget(rateLabel);
    controls->addWidget(framesPerSecond);
    controls->addWidget(frameNumber);
    controls->addWidget(saveButton);
    controls->addStretch(1);
    line->addLayout(controls);
    // The interval is in milliseconds by integer division: 10 frames per second gives 100 ms, 60
    // gives 16. The spin box's range of 1 to 60 keeps the divisor above zero.
    m_timer.setInterval(1000 / framesPerSecond->value());
    // The button's text and accessible name follow the timer's state after the toggle, so a screen
    // reader announces "Pause" while playing.
    connect(playButton, &QPushButton::clicked, this, [this] {
        if (m_timer.isActive())
            m_timer.stop();
        else
            m_timer.start();
        playButton->setText(m_timer.isActive() ? QStringLiteral("Pause") : QStringLiteral("Play"));
        playButton->setAccessibleName(playButton->text());
    });
    connect(framesPerSecond, &QSpinBox::valueChanged, this,
            [this](int fps) { m_timer.setInterval(1000 / fps); });
    // Each tick steps to the next place and wraps to 0 after the last. With no frames played
    // m_index stays put and showFrame() clears the view. The work runs through m_guard so that an
    // exception reaches the owner's boxes.
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_guard([this] {
            if (played() > 0)
                m_index = std::uint32_t((m_index + 1) % played());
            showFrame();
        });
    });
    // Another row, or all frames, starts again from its first frame.
    connect(frames, &QComboBox::currentIndexChanged, this, [this] {
        m_guard([this] {
            m_index = 0;
            showFrame();
        });
    });
}

void AnimationPlayer::play(std::shared_ptr<const tessarine::Bitmap> sheet, std::optional<PlannedCut> cut,
                           tessarine::FrameFileFormat format)
{
    // The cutter reads the sheet and the plan it was made for: it goes first.
    m_cutter.reset();
    // The scan walks the old plan, so it goes too; showFrame() builds a new one for the new cut.
    m_scan.reset();
    m_sheet = std::move(sheet);
    m_cut = std::move(cut);
    m_format = format;
    // offerRows() comes before showFrame(), since played() and index() read m_rows and the chosen
    // item.
    offerRows();
    showFrame();
}

void AnimationPlayer::offerRows()
{
    // The chosen item is found again by its text: if the new cut has no row of that name, findText
    // gives -1 and std::max falls back to 0, "All frames".
    const QString chosen = frames->currentText();
    m_rows = m_cut ? tessarine::lineAnimations(m_cut->plan, tessarine::AnimationsBy::rows)
                   : std::vector<tessarine::Animation>();
    // Without the blocker, removing and adding items would fire currentIndexChanged, resetting
    // m_index and showing a frame while the list is half built; play() shows the frame itself
    // afterwards.
    const QSignalBlocker quiet(frames);
    // Item 0, "All frames", stays; each row is offered from item 1 on.
    while (frames->count() > 1)
        frames->removeItem(1);
    for (const tessarine::Animation& row : m_rows)
        frames->addItem(QString::fromStdString(row.name));
    frames->setCurrentIndex(std::max(0, frames->findText(chosen)));
}

std::size_t AnimationPlayer::played() const
{
    if (!m_cut)
        return 0;
    // Item 0 gives row -1, meaning all frames; item k gives m_rows[k - 1].
    const int row = frames->currentIndex() - 1;
    return row >= 0 ? m_rows[std::size_t(row)].frames.size() : m_cut->plan.count;
}

std::uint32_t AnimationPlayer::index() const
{
    const int row = frames->currentIndex() - 1;
    // A row's frames list holds frame numbers of the whole cut: if the chosen row held {4, 5, 6,
    // 7}, place 2 gives frame 6. With all frames, or a place past the row's end, the place itself
    // is returned.
    return row >= 0 && m_index < played() ? std::uint32_t(m_rows[std::size_t(row)].frames[m_index]) : m_index;
}

void AnimationPlayer::showFrame()
{
    // Nothing to show: the image, the picture, the frame label and its accessible name are all
    // cleared, so no earlier frame lingers.
    if (!m_cut || !m_sheet || played() == 0) {
        m_image = QImage();
        picture->clear();
        frameNumber->clear();
        frameNumber->setAccessibleName(QString());
        return;
    }
    // A new cut or a shorter row can leave the place past the end; it goes back to the first
    // frame.
    if (m_index >= played())
        m_index = 0;
    const std::uint32_t frame = index();
    // Exactly the pixels the frame's file will hold, cut as the run cuts them.
    if (!m_cutter)
        m_cutter = std::make_unique<tessarine::FrameCutter>(*m_sheet, m_cut->plan, m_format);
    // A scan only moves forward, so a frame before its position, as after wrapping to the start,
    // needs a fresh scan from the plan's beginning; each ordinary tick costs one advance().
    if (!m_scan || m_scan->index() > frame)
        m_scan.emplace(m_cut->plan);
    while (m_scan->index() < frame)
        m_scan->advance();
    const tessarine::Bitmap& cut = m_cutter->cut(*m_scan);
    m_image = previewImage(cut, std::max(cut.width(), cut.height()));
    // Enlarged by whole pixels to fill the box, or shrunk to it.
    const int longest = std::max(cut.width(), cut.height());
    // Up to the box's side the frame is enlarged by a whole factor, with Qt's default fast
    // transformation keeping pixels sharp: a 32×24 frame gives 96 / 32 = 3, so 96×72; a 40-pixel
    // frame gives 2, so 80. A larger frame, such as 200×100, is smoothed down to 96×48.
    const QImage shown = longest <= side
                             ? m_image.scaled(m_image.size() * (side / longest))
                             : m_image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    picture->setPixmap(QPixmap::fromImage(shown));
    // The number shown is the scan's, as the cut's names write it, not the place within the row.
    frameNumber->setText(
        QStringLiteral("Frame %1").arg(QString::fromStdString(m_cut->names.number(m_scan->number()))));
    // The prefix tells a screen reader which panel the frame number belongs to.
    frameNumber->setAccessibleName(QStringLiteral("Animation, ") + frameNumber->text());
}

void AnimationPlayer::save(const std::string& path) const
{
    // With no cut, no sheet or no frames nothing is written, and nothing is thrown.
    if (!m_cut || !m_sheet || m_cut->plan.count == 0)
        return;
    // The whole plan is written, whichever row is chosen in "Frames"; only the rate comes from the
    // panel.
    const tessarine::AnimationFileRequest request{path, framesPerSecond->value()};
    const std::vector<std::uint8_t> bytes =
        tessarine::animationBytes(*m_sheet, m_cut->plan, request.format(), request.framesPerSecond);
    tessarine::AtlasFile(path, std::nullopt).write(std::string(bytes.begin(), bytes.end()));
}
