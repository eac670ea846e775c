#pragma once

#include <QApplication>

// The last guard against an exception reaching the event loop: one that an
// event handler lets through is shown in the default error box, and the event
// loop goes on.
class GuardedApplication : public QApplication {
  public:
    GuardedApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
