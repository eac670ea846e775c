#include "main_window/window_progress.h"

#include <QProgressBar>

namespace {

constexpr qint64 paintInterval = 16; // milliseconds

} // namespace

void WindowProgress::setMinimum(int minimum)
{
    m_bar->setMinimum(minimum);
}

void WindowProgress::setMaximum(int maximum)
{
    m_bar->setMaximum(maximum);
    m_sincePaint.invalidate();
}

void WindowProgress::setPosition(int position)
{
    m_bar->setValue(position);
    if (m_sincePaint.isValid() && m_sincePaint.elapsed() < paintInterval && position < m_bar->maximum())
        return;
    m_bar->repaint();
    m_sincePaint.start();
}
