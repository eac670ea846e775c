#pragma once

#include <QImage>
#include <QWidget>

// The preview `im`: the loaded picture centred in the view, shrunk to fit with
// its proportions kept when it is larger than the view, never enlarged.
class Preview : public QWidget {
public:
    explicit Preview(QWidget* parent = nullptr);

    // `image` may be a sampled-down copy of a picture of `pictureSize`.
    void setPicture(const QImage& image, QSize pictureSize);
    bool hasPicture() const { return !m_image.isNull(); }
    // Where the picture is drawn, in the view's coordinates.
    QRectF pictureRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
    QSize m_pictureSize;
};
