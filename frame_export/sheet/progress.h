#pragma once

#include <cstdint>
#include <exception>

namespace tessarine {

// A run ended on request (BreakSettings::cancel): the frames before it stay,
// none after them is left.
class RunCancelled : public std::exception {
  public:
    explicit RunCancelled(std::uint32_t framesWritten) : m_framesWritten(framesWritten) {}
    const char* what() const noexcept override { return "The run was cancelled."; }
    std::uint32_t framesWritten() const { return m_framesWritten; }

  private:
    std::uint32_t m_framesWritten;
};

// Where a run reports how far it is: the window's progress bar, the terminal's.
class ProgressSink {
  public:
    virtual ~ProgressSink() = default;
    virtual void setMinimum(int minimum) = 0;
    virtual void setMaximum(int maximum) = 0;
    virtual void setPosition(int position) = 0;
};

class NoProgress : public ProgressSink {
  public:
    void setMinimum(int) override {}
    void setMaximum(int) override {}
    void setPosition(int) override {}
};

} // namespace tessarine
