/*
 * Draws the progress bar, throttling redraws by time and filling the bar across several sheets.
 * setSheet and setMaximum prepare each sheet, and setPosition decides whether to draw.
 */
#include "cli/terminal_progress.h"

#include <cstdio>
#include <string>

namespace tessarine {
namespace {

// 200 ms allows at most five redraws a second.
constexpr auto redrawInterval = std::chrono::milliseconds(200);
constexpr int barWidth = 30;

} // namespace

TerminalProgress::~TerminalProgress()
{
    // Ends the bar's line so that later output starts on a fresh line.
    if (m_drawn)
        m_out << '\n' << std::flush;
}

void TerminalProgress::setSheet(std::size_t index, std::size_t count, std::string name)
{
    m_sheet = index;
    m_sheets = count;
    m_name = std::move(name);
}

void TerminalProgress::setMaximum(int maximum)
{
    m_maximum = maximum;
    // The rate counts from the first sheet's start.
    if (!m_started)
        m_start = Clock::now();
    m_started = true;
    // Set one interval back so that the first position of a sheet draws at once.
    m_lastDraw = Clock::now() - redrawInterval;
}

void TerminalProgress::setPosition(int position)
{
    const Clock::time_point now = Clock::now();
    // The last position is drawn regardless of the timer, so the bar always shows the end.
    if (position < m_maximum && now - m_lastDraw < redrawInterval)
        return;
    m_lastDraw = now;
    draw(position);
}

void TerminalProgress::draw(int position)
{
    // An empty span counts as a finished sheet.
    const int span = m_maximum - m_minimum;
    const int done = position - m_minimum;
    // Each sheet fills its share of the bar.
    const double sheetDone = span > 0 ? double(done) / span : 1.0;
    // With sheet index 1 of 4, half done: (1 + 0.5) / 4 × 30 = 11.25, so 11 cells are filled.
    const int filled = int((double(m_sheet) + sheetDone) / double(m_sheets) * barWidth);
    const double seconds = std::chrono::duration<double>(Clock::now() - m_start).count();
    char rate[32];
    // The rate is printed as a whole number, or 0 before any time has passed.
    std::snprintf(rate, sizeof rate, "%.0f", seconds > 0 ? done / seconds : 0.0);
    if (!m_name.empty())
        m_out << "\rsheet " << m_sheet + 1 << '/' << m_sheets << ' ' << m_name << ' ';
    else
        m_out << '\r';
    m_out << "[" << std::string(std::size_t(filled), '#') << std::string(std::size_t(barWidth - filled), ' ')
          << "] " << done << '/' << span << " frames, " << rate << " frames/s" << std::flush;
    m_drawn = true;
}

} // namespace tessarine
