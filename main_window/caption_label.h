#pragma once

#include <QLabel>
#include <QMouseEvent>

// A label that reports a plain left click on its text.
class CaptionLabel : public QLabel {
    Q_OBJECT

  public:
    using QLabel::QLabel;

  signals:
    void clicked();

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && event->modifiers() == Qt::NoModifier &&
            rect().contains(event->position().toPoint()))
            emit clicked();
        QLabel::mouseReleaseEvent(event);
    }
};
