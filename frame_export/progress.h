#pragma once

namespace tessarine {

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
