#pragma once

#include "main_window/planned_cut.h"

#include <QImage>
#include <QWidget>

#include <optional>

// The preview `im`: the loaded picture centred in the view, shrunk to fit with
// its proportions kept when it is larger than the view, never enlarged. Over
// it, the frames a run would write: each outlined in scan order, the part past
// the picture's edge hatched where it falls inside the view, and numbered as
// its file will be, in small print, where the frame is large enough on screen
// for the number to leave most of it visible.
class Preview : public QWidget {
    Q_OBJECT

  public:
    explicit Preview(QWidget* parent = nullptr);

    // `image` may be a sampled-down copy of a picture of `pictureSize`.
    void setPicture(const QImage& image, QSize pictureSize);
    bool hasPicture() const { return !m_image.isNull(); }

    // The run to outline, or none where a run would be refused.
    void setOverlay(std::optional<PlannedCut> overlay);
    const std::optional<PlannedCut>& overlay() const { return m_overlay; }

    // Where the picture is drawn, in the view's coordinates.
    QRectF pictureRect() const;
    // Each outlined frame as drawn: its rectangle in the view and its number
    // ("" where it is too small on screen to carry one).
    struct DrawnFrame {
        QRectF rect;
        QString number;
    };
    QList<DrawnFrame> drawnFrames() const;

  signals:
    void doubleClicked();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    double scale() const;
    QFont numberFont() const;

    QImage m_image;
    QImage m_shown; // m_image scaled to the size it is drawn at, smoothly
    QSize m_pictureSize;
    std::optional<PlannedCut> m_overlay;
};
