#include "main_window/animation_player.h"

#include "main_window/picture_image.h"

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
    picture = new QLabel(this);
    picture->setFixedSize(side, side);
    picture->setAlignment(Qt::AlignCenter);
    picture->setAccessibleName(QStringLiteral("Animation frame"));
    line->addWidget(picture);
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
    controls->addWidget(playButton);
    controls->addWidget(rateLabel);
    controls->addWidget(framesPerSecond);
    controls->addWidget(frameNumber);
    controls->addStretch(1);
    line->addLayout(controls);
    m_timer.setInterval(1000 / framesPerSecond->value());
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
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_guard([this] {
            if (m_cut && m_cut->plan.count > 0)
                m_index = (m_index + 1) % m_cut->plan.count;
            showFrame();
        });
    });
}

void AnimationPlayer::play(std::shared_ptr<const tessarine::Bitmap> sheet, std::optional<PlannedCut> cut,
                           tessarine::FrameFileFormat format)
{
    // The cutter reads the sheet and the plan it was made for: it goes first.
    m_cutter.reset();
    m_scan.reset();
    m_sheet = std::move(sheet);
    m_cut = std::move(cut);
    m_format = format;
    showFrame();
}

void AnimationPlayer::showFrame()
{
    if (!m_cut || !m_sheet || m_cut->plan.count == 0) {
        m_image = QImage();
        picture->clear();
        frameNumber->clear();
        frameNumber->setAccessibleName(QString());
        return;
    }
    if (m_index >= m_cut->plan.count)
        m_index = 0;
    // Exactly the pixels the frame's file will hold, cut as the run cuts them.
    if (!m_cutter)
        m_cutter = std::make_unique<tessarine::FrameCutter>(*m_sheet, m_cut->plan, m_format);
    if (!m_scan || m_scan->index() > m_index)
        m_scan.emplace(m_cut->plan);
    while (m_scan->index() < m_index)
        m_scan->advance();
    const tessarine::Bitmap& frame = m_cutter->cut(*m_scan);
    m_image = previewImage(frame, std::max(frame.width(), frame.height()));
    // Enlarged by whole pixels to fill the box, or shrunk to it.
    const int longest = std::max(frame.width(), frame.height());
    const QImage shown = longest <= side
                             ? m_image.scaled(m_image.size() * (side / longest))
                             : m_image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    picture->setPixmap(QPixmap::fromImage(shown));
    frameNumber->setText(
        QStringLiteral("Frame %1").arg(QString::fromStdString(m_cut->names.number(m_scan->number()))));
    frameNumber->setAccessibleName(QStringLiteral("Animation, ") + frameNumber->text());
}
