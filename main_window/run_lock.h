#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

// Drops every click, key and wheel turn aimed at the given windows for as long
// as it lives. A run holds the event loop, so what the user does meanwhile
// waits in the queue; the lock takes it out of the queue before it goes, so
// that nothing done during a run is applied after it (a second click on
// "Break it!" starts no second run). Other windows, such as a message box
// shown during the run, take input as usual.
class RunLock : public QObject {
  public:
    explicit RunLock(QList<QWidget*> windows);
    ~RunLock() override;
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;

  protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

  private:
    bool isLocked(QObject* receiver) const;

    QList<QPointer<QWidget>> m_windows;
};
