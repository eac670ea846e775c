/*
 * Blocks user input to chosen windows for as long as the object exists, by installing itself as an
 * application-wide event filter when built and removing it when destroyed. Each event passes
 * through eventFilter, which uses isUserInput to pick out input types and isLocked to find the
 * receiver's top-level window. Input aimed at a kept window is swallowed, and an Esc press first
 * calls the cancel callback. The destructor flushes posted and pending events while the filter is
 * still installed, so input queued during the run is swallowed rather than delivered late.
 */
#include "main_window/run_lock.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>

#include <algorithm>

namespace {

bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

} // namespace

RunLock::RunLock(QList<QWidget*> windows, std::function<void()> cancel) : m_cancel(std::move(cancel))
{
    // Null windows are skipped, so the list holds only real windows.
    for (QWidget* window : windows)
        if (window)
            m_windows.append(window);
    qApp->installEventFilter(this);
}

RunLock::~RunLock()
{
    // What arrived during the run is delivered now, and dropped here.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    // Removal must come after both flushes, or the queued input would reach the windows.
    qApp->removeEventFilter(this);
}

bool RunLock::isLocked(QObject* receiver) const
{
    // A shortcut's event goes to the shortcut, not to a widget: its owner counts.
    QObject* object = receiver;
    while (object && !object->isWidgetType())
        object = object->parent();
    if (!object)
        return false;
    // Any widget inside a kept window counts, because it is compared through its top-level window.
    const QWidget* window = static_cast<QWidget*>(object)->window();
    // A kept window that has been destroyed reads as null and so matches nothing.
    return std::any_of(m_windows.begin(), m_windows.end(),
                       [&](const QPointer<QWidget>& locked) { return locked == window; });
}

bool RunLock::eventFilter(QObject* receiver, QEvent* event)
{
    if (isUserInput(event->type()) && isLocked(receiver)) {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
            m_cancel)
            m_cancel();
        event->accept();
        return true;
    }
    return QObject::eventFilter(receiver, event);
}
