/*
 * Copies the range and position that the frame-making thread stores in atomics onto the progress
 * bar, from a timer on the window's thread and once more on destruction.
 */
#include "main_window/window_progress.h"

#include <QProgressBar>

namespace {

constexpr int showInterval = 16; // milliseconds

} // namespace

WindowProgress::WindowProgress(QProgressBar* bar)
    : m_bar(bar), m_minimum(bar->minimum()), m_maximum(bar->maximum()), m_position(bar->value())
{
    m_timer.setInterval(showInterval);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { show(); });
    m_timer.start();
}

WindowProgress::~WindowProgress()
{
    show();
}

void WindowProgress::show()
{
    m_bar->setRange(m_minimum.load(), m_maximum.load());
    m_bar->setValue(m_position.load());
}
