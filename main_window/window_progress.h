#pragma once

#include "frame_export/progress.h"

#include <QElapsedTimer>

class QProgressBar;

// Drives the progress bar from a run on the window's thread: every frame sets
// its position. No events are handled while the run goes, so the bar is
// repainted directly, at most about sixty times a second and once at the end.
class WindowProgress : public tessarine::ProgressSink {
  public:
    explicit WindowProgress(QProgressBar* bar) : m_bar(bar) {}

    void setMinimum(int minimum) override;
    void setMaximum(int maximum) override;
    void setPosition(int position) override;

  private:
    QProgressBar* m_bar;
    QElapsedTimer m_sincePaint;
};
