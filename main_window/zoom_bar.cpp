/*
 * Builds a row of four narrow zoom buttons and a level label, and wires them to a SheetCanvas. The
 * buttons call the canvas's zoom methods. The canvas's zoomChanged signal sets both the label's
 * text and its spoken name.
 */
#include "main_window/zoom_bar.h"

#include "main_window/sheet_canvas.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

ZoomBar::ZoomBar(QWidget* parent, SheetCanvas* canvas) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    fit = new QPushButton(QStringLiteral("Fit"), this);
    actualSize = new QPushButton(QStringLiteral("1:1"), this);
    zoomIn = new QPushButton(QStringLiteral("+"), this);
    zoomOut = new QPushButton(QStringLiteral("-"), this);
    zoomIn->setAccessibleName(QStringLiteral("Zoom in"));
    zoomOut->setAccessibleName(QStringLiteral("Zoom out"));
    fit->setAccessibleName(QStringLiteral("Fit"));
    actualSize->setAccessibleName(QStringLiteral("Actual size"));
    // Narrow buttons, so that the view fits beside the main window on a small screen.
    for (QPushButton* b : {fit, actualSize, zoomOut, zoomIn}) {
        b->setToolTip(b->accessibleName());
        // The width is the label text's advance plus 16 pixels of padding, but never under 28, so
        // a one-character button stays clickable.
        b->setFixedWidth(std::max(b->fontMetrics().horizontalAdvance(b->text()) + 16, 28));
        row->addWidget(b);
    }
    level = new QLabel(this);
    row->addWidget(level);
    row->addStretch(1);
    // Each connection names the canvas or the label as its context object, so Qt drops it when
    // that object is destroyed.
    connect(canvas, &SheetCanvas::zoomChanged, level, [this](const QString& text) {
        level->setText(text);
        // An empty level clears the accessible name instead of leaving a bare "Zoom " to be read
        // aloud.
        level->setAccessibleName(text.isEmpty() ? QString() : QStringLiteral("Zoom ") + text);
    });
    connect(fit, &QPushButton::clicked, canvas, [canvas] { canvas->setZoom(0); });
    connect(actualSize, &QPushButton::clicked, canvas, [canvas] { canvas->setZoom(1); });
    connect(zoomIn, &QPushButton::clicked, canvas, &SheetCanvas::zoomIn);
    connect(zoomOut, &QPushButton::clicked, canvas, &SheetCanvas::zoomOut);
}
