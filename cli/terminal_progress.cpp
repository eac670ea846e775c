#include "cli/terminal_progress.h"

#include <cstdio>
#include <string>

namespace tessarine {
namespace {

constexpr auto redrawInterval = std::chrono::milliseconds(200);
constexpr int barWidth = 30;

} // namespace

TerminalProgress::~TerminalProgress()
{
    if (m_drawn)
        m_out << '\n' << std::flush;
}

void TerminalProgress::setMaximum(int maximum)
{
    m_maximum = maximum;
    m_start = Clock::now();
    m_lastDraw = m_start - redrawInterval;
}

void TerminalProgress::setPosition(int position)
{
    const Clock::time_point now = Clock::now();
    if (position < m_maximum && now - m_lastDraw < redrawInterval)
        return;
    m_lastDraw = now;
    draw(position);
}

void TerminalProgress::draw(int position)
{
    const int span = m_maximum - m_minimum;
    const int done = position - m_minimum;
    const int filled = span > 0 ? int(std::int64_t(done) * barWidth / span) : barWidth;
    const double seconds = std::chrono::duration<double>(Clock::now() - m_start).count();
    char rate[32];
    std::snprintf(rate, sizeof rate, "%.0f", seconds > 0 ? done / seconds : 0.0);
    m_out << "\r[" << std::string(std::size_t(filled), '#')
          << std::string(std::size_t(barWidth - filled), ' ') << "] " << done << '/' << span << " frames, "
          << rate << " frames/s" << std::flush;
    m_drawn = true;
}

} // namespace tessarine
