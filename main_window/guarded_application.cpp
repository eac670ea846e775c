/*
 * Names the application, sets its version and icon, and wraps every event delivery in a try, so a
 * std::exception a handler lets through is shown in a critical box over the active window.
 */
#include "main_window/guarded_application.h"

#include "main_window/pictures.h"
#include "main_window/titles.h"

#include <QMessageBox>

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("tessarine"));
    setApplicationVersion(QStringLiteral(TESSARINE_VERSION));
    setWindowIcon(pictures::program());
}

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        QMessageBox::critical(activeWindow(), QString::fromLatin1(applicationTitle),
                              defaultErrorText(QString::fromLocal8Bit(e.what())));
        // Only exceptions derived from std::exception are caught here; the event counts as
        // unhandled and the loop goes on.
        return false;
    }
}
