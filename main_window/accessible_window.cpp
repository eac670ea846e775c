#include "main_window/accessible_window.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace {

QAccessibleInterface* mainWindowInterface(const QString& className, QObject* object)
{
    if (className == QLatin1String("TForm1") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    return nullptr;
}

} // namespace

void installWindowAccessibility()
{
    static const bool installed = (QAccessible::installFactory(mainWindowInterface), true);
    Q_UNUSED(installed);
}
