#pragma once

#include "frame_export/sheet/progress.h"

#include <chrono>
#include <cstddef>
#include <ostream>
#include <string>

namespace tessarine {

// A one-line bar on a terminal: frames done of the total and the rate, redrawn
// at most five times a second and once more at the end. Over several sheets
// it fills across them all and names the sheet in progress. The line is ended when
// the bar goes, so that a message after it starts on a line of its own.
class TerminalProgress : public ProgressSink {
  public:
    explicit TerminalProgress(std::ostream& out) : m_out(out) {}
    TerminalProgress(const TerminalProgress&) = delete;
    TerminalProgress& operator=(const TerminalProgress&) = delete;
    ~TerminalProgress() override;

    // The sheet the frames that follow are of: `index` of `count`, named
    // `name` (nothing is named for a single sheet).
    void setSheet(std::size_t index, std::size_t count, std::string name);
    void setMinimum(int minimum) override { m_minimum = minimum; }
    void setMaximum(int maximum) override;
    void setPosition(int position) override;

  private:
    void draw(int position);

    using Clock = std::chrono::steady_clock;
    std::ostream& m_out;
    int m_minimum = 0;
    int m_maximum = 0;
    Clock::time_point m_start;
    Clock::time_point m_lastDraw;
    bool m_drawn = false;
    std::size_t m_sheet = 0;
    std::size_t m_sheets = 1;
    std::string m_name;
    bool m_started = false;
};

} // namespace tessarine
