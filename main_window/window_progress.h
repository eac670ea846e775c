#pragma once

#include "frame_export/sheet/progress.h"

#include <QTimer>

#include <atomic>

class QProgressBar;

// Takes a run's progress from the thread that makes the frames, and shows it
// on the progress bar from the window's own: about sixty times a second while
// it lives, and once more when it goes.
class WindowProgress : public tessarine::ProgressSink {
  public:
    explicit WindowProgress(QProgressBar* bar);
    WindowProgress(const WindowProgress&) = delete;
    WindowProgress& operator=(const WindowProgress&) = delete;
    ~WindowProgress() override;

    void setMinimum(int minimum) override { m_minimum.store(minimum); }
    void setMaximum(int maximum) override { m_maximum.store(maximum); }
    void setPosition(int position) override { m_position.store(position); }

  private:
    void show();

    QProgressBar* m_bar;
    std::atomic<int> m_minimum;
    std::atomic<int> m_maximum;
    std::atomic<int> m_position;
    QTimer m_timer;
};
