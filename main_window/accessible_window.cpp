#include "main_window/accessible_window.h"

#include <QAccessibleWidget>
#include <QComboBox>
#include <QWidget>

namespace {

// A combo box named by its label. Qt's own interface on this platform names
// a combo box by its current value, so that "Order" set to "Columns" would
// read as a second "Columns"; this one gives the label's name, and the value
// as the value. Its interface is made, and kept, when the box is built,
// before a name is set, so every non-editable combo box gets it.
class NamedComboBox : public QAccessibleWidget {
  public:
    explicit NamedComboBox(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}
    QString text(QAccessible::Text t) const override
    {
        const auto* box = static_cast<const QComboBox*>(widget());
        if (t == QAccessible::Name)
            return box->accessibleName().isEmpty() ? box->currentText() : box->accessibleName();
        if (t == QAccessible::Value)
            return box->currentText();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* windowInterface(const QString& className, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    if (className == QLatin1String("TForm1"))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    if (className == QLatin1String("QComboBox")) {
        auto* box = static_cast<QComboBox*>(object);
        if (!box->isEditable())
            return new NamedComboBox(box);
    }
    return nullptr;
}

} // namespace

void installWindowAccessibility()
{
    static const bool installed = (QAccessible::installFactory(windowInterface), true);
    Q_UNUSED(installed);
}
