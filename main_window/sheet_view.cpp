/*
 * Builds a separate top-level window with the zoom bar, status label, canvas and animation player
 * on the left and a scrolling layout panel on the right, then wires their signals together. Canvas
 * clicks, Ctrl-clicks and drawn cells go to the panel, and the panel's changes and open requests
 * are forwarded as this view's own signals. The view holds the sheet with shared ownership and
 * gives the canvas only the raw pointer, which stays valid until the next showSheet. Formats,
 * frames per second, zoom and window geometry are read from and written to kept settings. The
 * status line joins the search caption, the cut's text and any kept choices.
 */
#include "main_window/sheet_view.h"

#include "frame_export/sheet/cell_grid.h"
#include "frame_export/sheet/messages.h"
#include "main_window/animation_player.h"
#include "main_window/dropped_file.h"
#include "main_window/grid_search.h"
#include "main_window/kept_settings.h"
#include "main_window/window_placement.h"
#include "main_window/zoom_bar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

SheetView::SheetView(QWidget* owner, Guard guard)
    : QWidget(owner, Qt::Window), m_guard(std::move(guard)), m_search(new GridSearch(this, m_guard))
{
    setObjectName(QStringLiteral("SheetView"));
    setWindowTitle(QStringLiteral("Sheet view"));
    resize(preferredWidth, preferredHeight);
    canvas = new SheetCanvas(this);
    // The area itself carries no tooltip; hover text is set on its viewport.
    canvas->setToolTip(QString());
    // The picture under the zoom and the status line, over the animation,
    // all always in sight; the settings beside them.
    auto* row = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    zoom = new ZoomBar(this, canvas);
    left->addWidget(zoom);
    status = new QLabel(this);
    status->setWordWrap(true);
    left->addWidget(status);
    // Stretch 1 gives the canvas all spare height.
    left->addWidget(canvas, 1);
    auto* bar = new QHBoxLayout;
    animation = new AnimationPlayer(this, m_guard);
    bar->addWidget(animation);
    bar->addStretch(1);
    left->addLayout(bar);
    row->addLayout(left, 1);
    // On a small screen the panel scrolls rather than push the view past it.
    panel = new LayoutPanel(this, m_guard, m_search);
    panel->setFixedWidth(panelWidth);
    auto* scroller = new QScrollArea(this);
    scroller->setWidget(panel);
    scroller->setWidgetResizable(true);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setFocusPolicy(Qt::NoFocus); // its inputs are the Tab stops, not the area
    m_panelScroller = scroller;
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The extra scroll bar width keeps a shown scroll bar from covering the fixed-width panel.
    scroller->setFixedWidth(panelWidth + style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    row->addWidget(scroller);
    // Keyboard order as the view reads: the zoom, the picture and the
    // animation under it, then the panel, each top to bottom, left to right.
    const QList<QWidget*> chain = {zoom->fit,
                                   zoom->actualSize,
                                   zoom->zoomOut,
                                   zoom->zoomIn,
                                   canvas,
                                   animation->playButton,
                                   animation->framesPerSecond,
                                   animation->frames,
                                   animation->saveButton,
                                   panel->openSheet,
                                   panel->cellsMode,
                                   panel->spritesMode,
                                   panel->frameWidth,
                                   panel->frameHeight,
                                   panel->offsetX,
                                   panel->offsetY,
                                   panel->gapX,
                                   panel->gapY,
                                   panel->useGrid,
                                   panel->columns,
                                   panel->rows,
                                   panel->order,
                                   panel->partial,
                                   panel->skipEmpty,
                                   panel->pickColour,
                                   panel->keepNumbers,
                                   panel->mergeWithin,
                                   panel->align,
                                   panel->frameFormat,
                                   panel->atlasFormat,
                                   panel->detect,
                                   panel->classic};
    // Links each widget to the next along the list.
    for (qsizetype i = 1; i < chain.size(); ++i)
        setTabOrder(chain[i - 1], chain[i]);
    connect(canvas, &SheetCanvas::clicked, this,
            guarded([this](QPoint pixel) { panel->pickColourAt(pixel); }));
    connect(canvas, &SheetCanvas::cellToggled, this, guarded([this](QPoint pixel) { toggleCell(pixel); }));
    connect(canvas, &SheetCanvas::firstCellDrawn, this,
            guarded([this](QRect cell) { panel->drawFirstCell(cell); }));
    // Only non-empty text replaces the tooltip, so leaving a frame keeps the last one; showSheet
    // clears it.
    connect(canvas, &SheetCanvas::hovered, this, [this](const QString& text) {
        if (!text.isEmpty())
            status->setToolTip(text);
    });
    connect(panel, &LayoutPanel::layoutChanged, this, &SheetView::layoutChanged);
    connect(panel, &LayoutPanel::frameSizeEdited, this, &SheetView::frameSizeEdited);
    connect(panel, &LayoutPanel::keptChoicesChanged, this, [this] { showStatus(); });
    // Where the panel scrolls, its top (the sheet and the mode) stays in sight of a guess.
    connect(panel, &LayoutPanel::guessShown, this,
            [this] { m_panelScroller->ensureWidgetVisible(panel->openSheet); });
    connect(panel->openSheet, &QToolButton::clicked, this, [this] { emit openSheetRequested(); });
    // The menu is rebuilt just before each showing, so files removed since then are caught.
    connect(panel->recentSheetsMenu, &QMenu::aboutToShow, this, guarded([this] { offerRecentSheets(); }));
    connect(animation, &AnimationPlayer::saveRequested, this, &SheetView::saveAnimationRequested);
    // Needs the panel, the animation and the canvas, so it runs after all three are made.
    keepChoices();
    connect(m_search, &GridSearch::started, this, [this] { setStatus(QStringLiteral("Finding the grid…")); });
    connect(m_search, &GridSearch::noGridFound, this,
            [this] { setStatus(QString::fromLatin1(tessarine::messages::noGridFound)); });
    setAcceptDrops(true);
}

namespace {

const QString frameFormatKey = QStringLiteral("sheetView/frameFormat");
const QString atlasFormatKey = QStringLiteral("sheetView/atlasFormat");
const QString framesPerSecondKey = QStringLiteral("sheetView/framesPerSecond");
const QString zoomKey = QStringLiteral("sheetView/zoom");
const QString geometryKey = QStringLiteral("sheetView/geometry");

} // namespace

void SheetView::keepChoices()
{
    // Each value is restored before its change signal is connected, so restoring writes nothing
    // back. A kept text the box lacks gives -1, and the box keeps its choice.
    const std::unique_ptr<QSettings> kept = keptSettings();
    const auto restore = [&](QComboBox* box, const QString& key) {
        const int index = box->findText(kept->value(key).toString());
        if (index >= 0)
            box->setCurrentIndex(index);
        // The key is captured by value, and each change opens fresh settings to store into.
        connect(box, &QComboBox::currentTextChanged, this,
                [key](const QString& text) { keptSettings()->setValue(key, text); });
    };
    restore(panel->frameFormat, frameFormatKey);
    restore(panel->atlasFormat, atlasFormatKey);
    // Ten frames per second are used when nothing is kept.
    animation->framesPerSecond->setValue(kept->value(framesPerSecondKey, 10).toInt());
    connect(animation->framesPerSecond, &QSpinBox::valueChanged, this,
            [](int fps) { keptSettings()->setValue(framesPerSecondKey, fps); });
    // The zoomChanged emitted here comes before the connection below, so it is not stored again.
    canvas->setZoom(kept->value(zoomKey, 0).toInt());
    connect(canvas, &SheetCanvas::zoomChanged, this,
            [this] { keptSettings()->setValue(zoomKey, canvas->zoom()); });
}

void SheetView::offerRecentSheets()
{
    QMenu* menu = panel->recentSheetsMenu;
    menu->clear();
    QStringList gone;
    for (const QString& path : recentSheets()) {
        // A path gone from disk is dropped from the recent list and named in the status by its
        // file name only.
        if (!QFileInfo::exists(path)) {
            removeRecentSheet(path);
            gone.append(QFileInfo(path).fileName());
            continue;
        }
        // Each action captures its own path.
        connect(menu->addAction(path), &QAction::triggered, this,
                [this, path] { emit recentSheetChosen(path); });
    }
    // A disabled entry stands in when no path is left.
    if (menu->isEmpty())
        menu->addAction(QStringLiteral("No sheets opened yet"))->setEnabled(false);
    if (!gone.isEmpty())
        setStatus(QStringLiteral("No longer among the recent sheets, as the files are gone: ") +
                  gone.join(QStringLiteral(", ")));
}

bool SheetView::placeAsKept()
{
    const QByteArray geometry = keptSettings()->value(geometryKey).toByteArray();
    // Returns false when nothing is kept or the bytes do not restore, and the caller then places
    // the window itself.
    if (geometry.isEmpty() || !restoreGeometry(geometry))
        return false;
    // A place kept on a screen that is gone is no place.
    const QScreen* screen = QGuiApplication::screenAt(frameGeometry().center());
    // The screen under the centre must hold the whole frame in its available area.
    return screen && screen->availableGeometry().contains(frameGeometry());
}

void SheetView::keepPlace()
{
    // hideEvent already stores the place on hiding, so this stores it only if the window is still
    // shown.
    if (isVisible())
        keptSettings()->setValue(geometryKey, saveGeometry());
}

SheetView::~SheetView()
{
    keepPlace();
}

void SheetView::hideEvent(QHideEvent* event)
{
    keptSettings()->setValue(geometryKey, saveGeometry());
    QWidget::hideEvent(event);
}

void SheetView::dragEnterEvent(QDragEnterEvent* event)
{
    // A drag is accepted only while opening is allowed and the data names a file.
    if (panel->openEnabled() && droppedFile(event->mimeData()))
        event->acceptProposedAction();
}

void SheetView::dropEvent(QDropEvent* event)
{
    const std::optional<QString> file = droppedFile(event->mimeData());
    if (!panel->openEnabled() || !file)
        return;
    event->acceptProposedAction();
    emit sheetDropped(*file);
}

void SheetView::toggleCell(QPoint sheetPixel)
{
    // Needs the panel's leave-out mode, a cut and a grid-based plan.
    if (!panel->takeCellsToLeaveOut() || !m_cut || !m_cut->plan.grid)
        return;
    // In a cell, not in a margin or a gap.
    if (const std::optional<std::int64_t> cell = m_cut->plan.grid->cellAt(sheetPixel.x(), sheetPixel.y()))
        panel->toggleLeftOut(*cell);
}

void SheetView::showSheet(std::shared_ptr<const tessarine::Bitmap> sheet)
{
    m_sheet = std::move(sheet);
    // The search and the canvas take the new sheet before the zoom is applied, and the panel takes
    // it last.
    m_search->setSheet(m_sheet);
    canvas->setSheet(m_sheet.get());
    // Each sheet opens at the zoom last chosen: fit, unless another was.
    canvas->setZoom(keptSettings()->value(zoomKey, 0).toInt());
    status->setToolTip(QString()); // what was hovered on the last sheet
    panel->setSheet(m_sheet);
}

void SheetView::showCut(std::optional<PlannedCut> cut, const QString& text)
{
    // The animation follows every change of the cut at once.
    m_cut = cut;
    animation->play(m_sheet, cut, frameFileFormat());
    // Sprites' frames are the largest sprite's size, shown in the fields they lock.
    if (cut && cut->plan.sprites)
        setFrameSize(cut->plan.frameWidth, cut->plan.frameHeight);
    canvas->setCut(std::move(cut));
    const QString caption = m_search->caption();
    // With caption C and text T the status reads "C: T"; with no caption, just T.
    m_cutStatus = caption.isEmpty() ? text : caption + QStringLiteral(": ") + text;
    showStatus();
}

void SheetView::showRunResult(const QString& text)
{
    setStatus(text);
}

void SheetView::setStatus(const QString& text)
{
    // Named by what it says, for a screen reader.
    status->setText(text);
    status->setAccessibleName(text);
}

void SheetView::showStatus()
{
    // Choices kept from an earlier sheet are said, so that none takes effect unseen.
    const QString kept = panel->keptChoices();
    // Kept choices follow on a line of their own.
    setStatus(kept.isEmpty() ? m_cutStatus : m_cutStatus + QStringLiteral("\n") + kept);
}

void SheetView::placeBeside(QWidget* main)
{
    // A kept place wins; otherwise the window goes beside the main window within the size limits.
    if (placeAsKept())
        return;
    ::placeBeside(*this, *main, QSize(largestWidth, largestHeight), minimumSideWidth);
}

void SheetView::setInputsEnabled(bool enabled)
{
    panel->setInputsEnabled(enabled);
    // The four animation controls follow the panel, while the zoom bar and canvas stay usable.
    for (QWidget* w : std::initializer_list<QWidget*>{animation->playButton, animation->framesPerSecond,
                                                      animation->frames, animation->saveButton})
        w->setEnabled(enabled);
}

void SheetView::setOpenEnabled(bool enabled)
{
    panel->setOpenEnabled(enabled);
}
