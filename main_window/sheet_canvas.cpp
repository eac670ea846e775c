/*
 * Shows a borrowed sheet bitmap at a zoom code (0 is fit, positive values are whole multiples,
 * negative values are reductions), from which scale() derives the factor in use. toView and
 * toSheet map between sheet pixels and the viewport using the scale, a centring offset and the
 * scroll bar values. Painting, hit tests, zoom anchoring and frameRects all go through these two
 * functions. Two caches hold converted pixels: one smoothed image for scales below 1, and a hash
 * of 256-pixel tiles for scales of 1 and above. Mouse input switches between panning, drawing a
 * first cell with Shift held, and click signals.
 */
#include "main_window/sheet_canvas.h"

#include "frame_export/plan/frame_scan.h"
#include "main_window/cut_painting.h"
#include "main_window/picture_image.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// Side of one checker square in pixels; the brush tile holds two squares each way.
constexpr int checkerSide = 8;
constexpr double smallestOutline = 3.0; // pixels on screen below which frames are not outlined one by one
constexpr double smallestDashedOutline = 10.0; // below it, frames are a light grid
constexpr int tileSide = 256;
constexpr int maxTiles = 512; // 128 MiB of converted tiles at most
// Past this many visible frames, the free-pixel region is neither built nor shaded.
constexpr qsizetype maxShadedFrames = 2048;

QBrush checkerboard()
{
    // A 16 by 16 light tile with its top-left and bottom-right squares darker, repeated by the
    // brush.
    QPixmap tile(2 * checkerSide, 2 * checkerSide);
    tile.fill(QColor(204, 204, 204));
    QPainter p(&tile);
    p.fillRect(0, 0, checkerSide, checkerSide, QColor(153, 153, 153));
    p.fillRect(checkerSide, checkerSide, checkerSide, checkerSide, QColor(153, 153, 153));
    return QBrush(tile);
}

} // namespace

SheetCanvas::SheetCanvas(QWidget* parent) : QAbstractScrollArea(parent)
{
    // Strong focus lets both Tab and clicks give the canvas the zoom keys.
    setFocusPolicy(Qt::StrongFocus);
    // Tracking sends move events with no button held, so hover text follows the pointer.
    viewport()->setMouseTracking(true);
    setAccessibleName(QStringLiteral("Sheet"));
}

void SheetCanvas::setSheet(const tessarine::Bitmap* sheet)
{
    m_sheet = sheet;
    // A null sheet gives an empty size, which fitScale, updateScrollBars and paintEvent treat as
    // nothing to show.
    m_size = sheet ? QSize(sheet->width(), sheet->height()) : QSize();
    // Both caches came from the previous sheet, so both are dropped.
    m_scaled = QImage();
    m_tiles.clear();
    updateScrollBars();
    viewport()->update();
}

void SheetCanvas::setCut(std::optional<PlannedCut> cut)
{
    m_cut = std::move(cut);
    viewport()->update();
}

// For example, a 1000 by 500 sheet in an 800 by 600 view gives min(0.8, 1.2) = 0.8, used as it is.
// A 100 by 50 sheet gives min(8, 12) = 8. A fit of 2.5 floors to 2, and the result never exceeds
// maxZoom.
double SheetCanvas::fitScale() const
{
    if (m_size.isEmpty())
        return 1;
    const double fit = std::min(double(viewport()->width()) / m_size.width(),
                                double(viewport()->height()) / m_size.height());
    // Enlarged, a fitting picture keeps whole pixels.
    return fit >= 1 ? std::min<double>(std::floor(fit), maxZoom) : fit;
}

double SheetCanvas::scale() const
{
    // For example, zoom 3 gives 3, zoom -4 gives 0.25, and zoom 0 gives whatever fitScale works
    // out for the current view.
    return m_zoom > 0 ? m_zoom : m_zoom < 0 ? 1.0 / -m_zoom : fitScale();
}

QString SheetCanvas::zoomText() const
{
    if (!m_sheet || m_sheet->isEmpty())
        return {}; // nothing is shown, at no scale
    if (m_zoom == 0)
        return QStringLiteral("Fit (%1 %)").arg(int(std::lround(100 * fitScale())));
    return m_zoom < 0    ? QStringLiteral("1:%1").arg(-m_zoom)
           : m_zoom == 1 ? QStringLiteral("1:1")
                         : QStringLiteral("%1x").arg(m_zoom);
}

void SheetCanvas::setZoom(int zoom)
{
    zoomAround(zoom, QPointF(viewport()->width() / 2.0, viewport()->height() / 2.0));
}

// The zooms below 1:1, as the part of a pixel shown: 1:2, 1:4 and 1:8.
constexpr int reductions[] = {2, 4, 8};

// Above 1, the step goes to the next whole multiple: 2.0 and 2.5 both go to 3. The 1e-9 keeps a
// scale that is whole up to rounding from counting as smaller. Below 1, the result is the
// strongest reduction that still enlarges: from 0.1 it is -8 (0.125), from 0.125 it is -4, and
// from 0.6 nothing qualifies, so the result is 1.
int SheetCanvas::zoomInFrom(double scale)
{
    if (scale >= 1)
        return std::min(maxZoom, int(std::floor(scale + 1e-9)) + 1);
    for (const int r : {8, 4, 2})
        if (1.0 / r > scale + 1e-9)
            return -r;
    return 1;
}

// Above 1, the step goes to the whole multiple below: 3 goes to 2 and 2.5 goes to 2. From exactly
// 1, the loop gives -2, and from 0.3 it gives -4 (0.25).
int SheetCanvas::zoomOutFrom(double scale) const
{
    if (scale > 1 + 1e-9)
        return int(std::ceil(scale - 1e-9)) - 1;
    for (const int r : reductions)
        if (1.0 / r < scale - 1e-9)
            return -r;
    // Past 1:8 only fit is left, and only where it is smaller.
    return fitScale() < scale ? 0 : m_zoom;
}

void SheetCanvas::zoomIn()
{
    setZoom(zoomInFrom(scale()));
}

void SheetCanvas::zoomOut()
{
    setZoom(zoomOutFrom(scale()));
}

void SheetCanvas::zoomAround(int zoom, QPointF viewPoint)
{
    // The anchor is read before the zoom changes, because toSheet uses the old scale and scroll.
    const QPointF anchor = toSheet(viewPoint);
    // Limits the code to the range -8 to 32.
    m_zoom = std::clamp(zoom, -reductions[std::size(reductions) - 1], maxZoom);
    m_scaled = QImage();
    // The ranges are set before the scroll correction, because setValue clamps to the range.
    updateScrollBars();
    // Keep the sheet pixel under `viewPoint` where it was.
    const QPointF moved = toView(anchor) - viewPoint;
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + int(std::lround(moved.x())));
    verticalScrollBar()->setValue(verticalScrollBar()->value() + int(std::lround(moved.y())));
    viewport()->update();
    emit zoomChanged(zoomText());
}

void SheetCanvas::updateScrollBars()
{
    const double s = scale();
    // The content size is rounded up, so a partly shown last pixel can still be scrolled to.
    const QSize content =
        m_size.isEmpty() ? QSize()
                         : QSize(int(std::ceil(m_size.width() * s)), int(std::ceil(m_size.height() * s)));
    horizontalScrollBar()->setRange(0, std::max(0, content.width() - viewport()->width()));
    verticalScrollBar()->setRange(0, std::max(0, content.height() - viewport()->height()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    verticalScrollBar()->setPageStep(viewport()->height());
}

QPointF SheetCanvas::toView(QPointF sheetPoint) const
{
    const double s = scale();
    const double contentW = m_size.width() * s, contentH = m_size.height() * s;
    // A picture smaller than the view is centred on whole pixels.
    const double left = contentW < viewport()->width() ? std::floor((viewport()->width() - contentW) / 2) : 0;
    const double top =
        contentH < viewport()->height() ? std::floor((viewport()->height() - contentH) / 2) : 0;
    return {left + sheetPoint.x() * s - horizontalScrollBar()->value(),
            top + sheetPoint.y() * s - verticalScrollBar()->value()};
}

QPointF SheetCanvas::toSheet(QPointF viewPoint) const
{
    const QPointF origin = toView(QPointF(0, 0));
    // Undoes toView: the origin is where sheet point (0, 0) lies in the view.
    return (viewPoint - origin) / scale();
}

QRectF SheetCanvas::sheetRectInView(double x, double y, double w, double h) const
{
    const double s = scale();
    return {toView(QPointF(x, y)), QSizeF(w * s, h * s)};
}

// Lists every frame in the plan, whether on screen or not, unlike paintCut.
QList<QRectF> SheetCanvas::frameRects() const
{
    QList<QRectF> rects;
    if (!m_cut)
        return rects;
    const tessarine::BreakPlan& plan = m_cut->plan;
    for (tessarine::FrameScan scan(plan); !scan.done(); scan.advance())
        rects.append(sheetRectInView(double(scan.x()), double(scan.y()), plan.frameWidth, plan.frameHeight));
    return rects;
}

const QImage& SheetCanvas::scaledPicture()
{
    const double s = scale();
    // The size is at least 1 by 1, so a very small scale still gives an image to draw.
    const QSize size(std::max(1, int(std::lround(m_size.width() * s))),
                     std::max(1, int(std::lround(m_size.height() * s))));
    if (m_scaled.size() != size) {
        // Sampled down to about twice the size, then smoothed to it.
        const QImage sampled = previewImage(*m_sheet, 2 * std::max(size.width(), size.height()));
        m_scaled = sampled.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return m_scaled;
}

const QImage& SheetCanvas::tile(int column, int row)
{
    // The column fills the high 32 bits and the row the low 32 bits. Casting through quint32 stops
    // a negative row from sign-extending into the column's half. For example, column 1, row 2
    // gives 0x0000000100000002.
    const quint64 key = (quint64(quint32(column)) << 32) | quint32(row);
    if (const auto found = m_tiles.constFind(key); found != m_tiles.constEnd())
        return *found;
    // At the limit the whole cache is emptied, and the tiles in view are converted again as they
    // are drawn.
    if (m_tiles.size() >= maxTiles)
        m_tiles.clear();
    const int x = column * tileSide, y = row * tileSide;
    // Tiles at the right and bottom edges are cut to the sheet. For example, on a 600-pixel-wide
    // sheet, column 2 starts at 512 and is 88 pixels wide.
    tessarine::Bitmap part(std::min(tileSide, m_size.width() - x), std::min(tileSide, m_size.height() - y),
                           m_sheet->format(), m_sheet->colourTable());
    part.setPngChunks(m_sheet->pngChunks());
    part.copyFrom(*m_sheet, x, y);
    return *m_tiles.insert(key, previewImage(part, tileSide));
}

void SheetCanvas::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), palette().color(QPalette::Dark));
    if (m_size.isEmpty())
        return;
    const QRectF visible = viewport()->rect();
    const QRectF picture = sheetRectInView(0, 0, m_size.width(), m_size.height());
    // With the brush origin at the picture's corner, the checkers scroll along with the picture.
    painter.setBrushOrigin(picture.topLeft());
    painter.fillRect(picture & visible, checkerboard());

    const double s = scale();
    // With smoothing off, enlarged pixels stay sharp squares.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (s < 1) {
        painter.drawImage(picture.topLeft(), scaledPicture());
    } else {
        // Only the tiles in view, each sheet pixel a sharp square.
        const QRectF shown = (visible & picture).translated(-picture.topLeft());
        const int firstColumn = int(shown.left() / s) / tileSide,
                  lastColumn = int(shown.right() / s) / tileSide;
        const int firstRow = int(shown.top() / s) / tileSide, lastRow = int(shown.bottom() / s) / tileSide;
        // These bounds stop the loops at the sheet's edge even where the last visible index would
        // run past it.
        for (int row = firstRow; row <= lastRow && row * tileSide < m_size.height(); ++row)
            for (int column = firstColumn; column <= lastColumn && column * tileSide < m_size.width();
                 ++column) {
                const QImage& image = tile(column, row);
                painter.drawImage(
                    QRectF(picture.topLeft() + QPointF(column, row) * tileSide * s, QSizeF(image.size()) * s),
                    image);
            }
    }
    if (m_cut)
        paintCut(painter, visible);
    // The first cell as it is being drawn.
    if (!m_drawn.isNull()) {
        painter.setPen(QPen(QColor(80, 200, 255, 240), 0));
        // The -1 keeps the one-pixel cosmetic outline inside the cell's last row and column.
        painter.drawRect(sheetRectInView(m_drawn.x(), m_drawn.y(), m_drawn.width(), m_drawn.height())
                             .adjusted(0, 0, -1, -1));
    }
}

void SheetCanvas::paintCut(QPainter& painter, const QRectF& visible)
{
    const tessarine::BreakPlan& plan = m_cut->plan;
    const double s = scale();
    const QRectF picture = sheetRectInView(0, 0, m_size.width(), m_size.height());
    QList<QPair<QRectF, std::uint16_t>> frames;
    QRegion taken;
    // One pass collects every visible frame with its number. The region only grows while the count
    // is within the limit, and once past it the shading below is skipped.
    for (tessarine::FrameScan scan(plan); !scan.done(); scan.advance()) {
        const QRectF rect =
            sheetRectInView(double(scan.x()), double(scan.y()), plan.frameWidth, plan.frameHeight);
        if (!rect.intersects(visible))
            continue;
        frames.append({rect, scan.number()});
        if (frames.size() <= maxShadedFrames)
            taken += rect.toAlignedRect();
    }
    // Pixels no frame takes: shaded, where frames are few enough on screen
    // for the region to be worked out quickly.
    if (frames.size() <= maxShadedFrames) {
        const QRegion untaken = QRegion((picture & visible).toAlignedRect()) - taken;
        for (const QRect& r : untaken)
            painter.fillRect(r, QColor(0, 0, 0, 110));
    }
    // Skipped cells: crossed out.
    if (plan.grid) {
        painter.setPen(QPen(QColor(230, 60, 60, 220), 0));
        // Each skipped cell is crossed out at frame size from its grid origin, and only if it is
        // on screen.
        plan.grid->forEachSkipped([&](std::int64_t cell) {
            const tessarine::CellOrigin origin = plan.grid->origin(cell);
            const QRectF rect =
                sheetRectInView(double(origin.x), double(origin.y), plan.frameWidth, plan.frameHeight);
            if (!rect.intersects(visible))
                return;
            painter.drawLine(rect.topLeft(), rect.bottomRight());
            painter.drawLine(rect.topRight(), rect.bottomLeft());
        });
    }
    // Each sprite's box, so that pieces taken as one sprite show as one.
    if (plan.sprites) {
        painter.setPen(QPen(QColor(255, 190, 0, 230), 0));
        for (const tessarine::SpriteFrame& frame : plan.sprites->frames) {
            const tessarine::SpriteBox& b = frame.box;
            const QRectF rect = sheetRectInView(double(b.x), double(b.y), double(b.width), double(b.height));
            if (rect.intersects(visible))
                painter.drawRect(rect.adjusted(0, 0, -1, -1));
        }
    }
    // The frame's smaller side on screen. For example, a 16 by 24 frame at 0.25 gives 4, which
    // draws a light grid; at 0.125 it gives 2, so no outlines are drawn, though the shading and
    // crosses above are already painted.
    const double side = std::min(plan.frameWidth * s, plan.frameHeight * s);
    if (side < smallestOutline)
        return;
    // Dense cuts as a light grid: dashed outlines of small cells turn to moire.
    if (side < smallestDashedOutline) {
        painter.setPen(QPen(QColor(255, 255, 255, 90), 0));
        for (const auto& frame : frames)
            painter.drawRect(frame.first.adjusted(0, 0, -1, -1));
        return;
    }
    QList<QRectF> rects;
    for (const auto& frame : frames)
        rects.append(frame.first);
    // A sprite's frame is background past the sheet's edge, not white.
    if (!plan.sprites)
        cut_painting::hatchPastTheEdge(painter, rects, picture);
    QFont small = font();
    small.setPixelSize(9);
    painter.setFont(small);
    const QFontMetrics metrics(small);
    for (const auto& [rect, number] : frames) {
        cut_painting::outline(painter, rect);
        const QString text = QString::fromStdString(m_cut->names.number(number));
        const QSizeF box(metrics.horizontalAdvance(text) + 4, metrics.height());
        // A label is drawn only if it takes at most half the frame each way. For example, a label
        // 30 pixels wide needs a frame at least 60 pixels wide on screen.
        if (text.isEmpty() || 2 * box.width() > rect.width() || 2 * box.height() > rect.height())
            continue;
        const QRectF label(rect.topLeft() + QPointF(1, 1), box);
        painter.fillRect(label, QColor(0, 0, 0, 110));
        painter.setPen(QColor(255, 255, 255, 220));
        painter.drawText(label, Qt::AlignCenter, text);
    }
}

void SheetCanvas::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    m_scaled = QImage();
    updateScrollBars();
    emit zoomChanged(zoomText()); // a fit's share changes with the view's size
}

// The viewport is not shifted here. Painting reads the scroll values directly, so a full repaint
// is enough.
void SheetCanvas::scrollContentsBy(int, int)
{
    viewport()->update();
}

void SheetCanvas::wheelEvent(QWheelEvent* event)
{
    // Without Ctrl, the base class scrolls as usual.
    if (!(event->modifiers() & Qt::ControlModifier))
        return QAbstractScrollArea::wheelEvent(event);
    const double s = scale();
    // A positive delta zooms in, about the pointer's position.
    zoomAround(event->angleDelta().y() > 0 ? zoomInFrom(s) : zoomOutFrom(s), event->position());
    event->accept();
}

void SheetCanvas::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        zoomIn();
        break;
    case Qt::Key_Minus:
        zoomOut();
        break;
    case Qt::Key_0:
        setZoom(0);
        break;
    case Qt::Key_1:
        setZoom(1);
        break;
    default:
        // Other keys go to the base class, which scrolls with them. Returning here leaves the
        // event unaccepted.
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

void SheetCanvas::mousePressEvent(QMouseEvent* event)
{
    // Any button gives the canvas focus, so the zoom keys work after a click.
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton)
        return;
    // pressedAt stays put to judge a click, while dragFrom follows each move.
    m_pressedAt = m_dragFrom = event->position().toPoint();
    // Shift + drag draws the first cell; a plain drag moves the picture.
    if (event->modifiers() & Qt::ShiftModifier) {
        m_drawingFrom = sheetPixelAt(event->position());
        // A non-null m_drawn marks drawing mode for the move and release handlers; m_dragging
        // stays false.
        m_drawn = QRect(m_drawingFrom, QSize(1, 1));
        return;
    }
    m_dragging = true;
}

QPoint SheetCanvas::sheetPixelAt(QPointF viewPoint) const
{
    const QPointF p = toSheet(viewPoint);
    // max(0, ...) keeps the clamp range valid when the size is empty.
    return QPoint(std::clamp(int(std::floor(p.x())), 0, std::max(0, m_size.width() - 1)),
                  std::clamp(int(std::floor(p.y())), 0, std::max(0, m_size.height() - 1)));
}

void SheetCanvas::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (!m_drawn.isNull()) {
        m_drawn = QRect(m_drawingFrom, sheetPixelAt(event->position())).normalized();
        viewport()->update();
        return;
    }
    if (m_dragging) {
        // The delta is measured from the last move, and the scroll goes the opposite way so the
        // picture follows the pointer.
        const QPoint delta = at - m_dragFrom;
        m_dragFrom = at;
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - delta.x());
        verticalScrollBar()->setValue(verticalScrollBar()->value() - delta.y());
        return;
    }
    QString text;
    if (m_cut) {
        const QPointF p = toSheet(event->position());
        const tessarine::BreakPlan& plan = m_cut->plan;
        // The first frame in scan order that holds the point wins. The bounds are half open, so a
        // shared edge belongs to one frame only. Empty text clears the tooltip.
        for (tessarine::FrameScan scan(plan); !scan.done(); scan.advance()) {
            if (p.x() >= double(scan.x()) && p.x() < double(scan.x() + plan.frameWidth) &&
                p.y() >= double(scan.y()) && p.y() < double(scan.y() + plan.frameHeight)) {
                text = QStringLiteral("%1: %2 x %3 at (%4, %5)")
                           .arg(QString::fromStdString(m_cut->names.name(scan.number())))
                           .arg(plan.frameWidth)
                           .arg(plan.frameHeight)
                           .arg(scan.x())
                           .arg(scan.y());
                break;
            }
        }
    }
    viewport()->setToolTip(text);
    emit hovered(text);
}

void SheetCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && !m_drawn.isNull()) {
        // The release pixel gives the other corner, and normalizing allows a drag in any
        // direction.
        const QRect cell = QRect(m_drawingFrom, sheetPixelAt(event->position())).normalized();
        m_drawn = QRect();
        viewport()->update();
        emit firstCellDrawn(cell);
        return;
    }
    if (event->button() != Qt::LeftButton || !m_dragging)
        return;
    m_dragging = false;
    // A press and release less than 3 pixels apart count as a click rather than a pan.
    if ((event->position().toPoint() - m_pressedAt).manhattanLength() < 3) {
        const QPointF p = toSheet(event->position());
        // Clicks in the margin around a centred picture are ignored.
        if (p.x() >= 0 && p.y() >= 0 && p.x() < m_size.width() && p.y() < m_size.height()) {
            const QPoint pixel(int(p.x()), int(p.y()));
            if (event->modifiers() & Qt::ControlModifier)
                emit cellToggled(pixel);
            else
                emit clicked(pixel);
        }
    }
}
