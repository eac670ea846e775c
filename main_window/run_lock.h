#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

// Drops every click, key and wheel turn aimed at the given windows for as long
// as it lives, so that nothing done during a run is applied after it (a second
// click on "Break it!" starts no second run), but for Esc, which calls
// `cancel`. What arrived and is still queued when the run ends is dropped
// too. Other windows, such as a message box shown during the run, take input
// as usual.
class RunLock : public QObject {
  public:
    RunLock(QList<QWidget*> windows, std::function<void()> cancel);
    ~RunLock() override;
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;

  protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

  private:
    bool isLocked(QObject* receiver) const;

    QList<QPointer<QWidget>> m_windows;
    std::function<void()> m_cancel;
};
