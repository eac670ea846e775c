/*
 * The main window loads a picture or sheet, previews it, and holds the frame size, destination,
 * name pattern and starting index for a break. breakSettings merges these boxes with the sheet
 * view's layout, sprites and file format. After each edit, updateOverlay plans a cut from those
 * settings and hands it to the preview and the sheet view, or hands them the refusal's text when
 * planning fails. The sheet view is made on first demand, and its signals feed back into the same
 * boxes and updateOverlay. Slots run through guarded, and a run goes on a background thread
 * between SwitchState calls that lock and unlock the inputs.
 */
#include "main_window/tform1.h"

#include "frame_export/engine_files/atlas.h"
#include "frame_export/plan/run_report.h"
#include "frame_export/run/break_run.h"
#include "frame_export/sheet/frame_file_name.h"
#include "frame_export/sheet/messages.h"
#include "frame_export/writing/break_command.h"
#include "graphics/error.h"
#include "graphics/picture.h"
#include "main_window/accessible_window.h"
#include "main_window/anchors.h"
#include "main_window/animation_player.h"
#include "main_window/background_run.h"
#include "main_window/caption_label.h"
#include "main_window/dropped_file.h"
#include "main_window/hint_style.h"
#include "main_window/kept_settings.h"
#include "main_window/picture_image.h"
#include "main_window/pictures.h"
#include "main_window/planned_cut.h"
#include "main_window/preview.h"
#include "main_window/run_lock.h"
#include "main_window/sheet_view.h"
#include "main_window/spin_edit.h"
#include "main_window/titles.h"
#include "main_window/window_progress.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTimer>

namespace {

// The design's outer size; the controls' places below are in its client area.
constexpr int designOuterWidth = 331;
constexpr int designOuterHeight = 474;
constexpr int hintDelay = 500;         // milliseconds before a hint shows
constexpr int hintDisplayTime = 20000; // milliseconds a hint stays
// The preview keeps a sampled copy of a large sheet, enough for a large screen.
constexpr int previewMaxSide = 4096;

// Paths and names cross into the tessarine functions as std::string in Qt's local file-name
// encoding; fromLocal and toLocal convert both ways.
QString fromLocal(const std::string& text)
{
    return QFile::decodeName(QByteArray::fromStdString(text));
}
std::string toLocal(const QString& text)
{
    return QFile::encodeName(text).toStdString();
}

// The size is set in pixels, not points, so these fonts keep their designed pixel height at any
// font resolution.
QFont namedFont(const char* family, int pixelSize)
{
    QFont f(QString::fromLatin1(family));
    f.setPixelSize(pixelSize);
    return f;
}

// Labels draw their text in the palette's WindowText colour, so this sets a label's text colour.
void setColour(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

// Geometry is in the parent's coordinates; returning the widget lets creation and placing share
// one expression.
template <class W> W* place(W* widget, int left, int top, int width, int height)
{
    widget->setGeometry(left, top, width, height);
    return widget;
}

} // namespace

TForm1::TForm1(Dialogs& dialogs, QWidget* parent) : QWidget(parent), m_dialogs(dialogs)
{
    installWindowAccessibility();
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QString::fromLatin1(windowCaption));
    setWindowIcon(pictures::program());
    // The design gives outer sizes, so the frame is taken off to get the client size that resize
    // expects.
    resize(designOuterWidth - windowFrameWidth, designOuterHeight - windowFrameHeight);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Button));
    setPalette(palette);
    setAutoFillBackground(true);
    // Where "MS Sans Serif" is not installed, Qt falls back to Liberation Sans and then DejaVu
    // Sans for every font below that names it.
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    setFont(namedFont("MS Sans Serif", 10));
    // The controls must exist before FormCreate, because FitLayout reads their geometry.
    createControls();
    FormCreate();
}

void TForm1::createControls()
{
    // Each control is placed in its parent's design coordinates and added to that parent's Anchors
    // with the edges listed in its set; the window and both group boxes each have their own.
    m_anchors = new Anchors(this);
    const AnchorSet all = anchorsOf({Anchor::left, Anchor::top, Anchor::right, Anchor::bottom});
    const AnchorSet leftRightBottom = anchorsOf({Anchor::left, Anchor::right, Anchor::bottom});
    const AnchorSet leftTopRight = anchorsOf({Anchor::left, Anchor::top, Anchor::right});

    appcaption = place(new CaptionLabel(QStringLiteral("Tessarine"), this), 55, 7, 168, 21);
    // 19 pixels at 96 dpi, given in points so that the title grows with a
    // larger font resolution, as the designed layout does.
    QFont captionFont(QStringLiteral("Times New Roman"));
    // 19 px × 72 / 96 = 14.25 pt, which is 19 pixels again at 96 dpi.
    captionFont.setPointSizeF(19 * 72.0 / 96);
    captionFont.setUnderline(true);
    appcaption->setFont(captionFont);
    setColour(appcaption, Qt::blue);
    // Sized to its text: 21 pixels high at 96 dpi.
    const QFontMetrics captionMetrics = appcaption->fontMetrics();
    // The height is the font's line height; FitLayout reads it to tell whether the font resolution
    // is larger than designed.
    appcaption->resize(captionMetrics.horizontalAdvance(appcaption->text()) + 2, captionMetrics.height());
    appcaption->setCursor(Qt::PointingHandCursor);
    connect(appcaption, &CaptionLabel::clicked, this, &TForm1::appcaptionClick);
    m_anchors->add(appcaption, leftTop);

    im = place(new Preview(this), 7, 49, 250, 67);
    im->setToolTip(
        QStringLiteral("Double-click (or Ctrl+L) to see the whole sheet large and set its layout"));
    connect(im, &Preview::doubleClicked, this, &TForm1::openSheetView);
    // The keys open (or raise) the view also before any sheet is open.
    auto* viewKeys = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_L), this);
    // Passing true skips showSheetView's check for an open sheet and an expanded window. The
    // preview's double-click goes through openSheetView, which keeps that check.
    connect(viewKeys, &QShortcut::activated, this, [this] { showSheetView(true); });
    m_anchors->add(im, all);

    Image1 = place(new QLabel(this), 0, 0, 50, 50);
    Image1->setPixmap(pictures::header());
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setAccessibleName(QStringLiteral("Tessarine logo"));
    m_anchors->add(Image1, leftTop);

    Label1 = place(new QLabel(QStringLiteral("v1.1 @ 10 Feb 2010"), this), 56, 32, 98, 13);
    Label1->setFont(namedFont("MS Sans Serif", 11));
    setColour(Label1, QColor(0x80, 0x80, 0x80));
    Label1->adjustSize();
    m_anchors->add(Label1, leftTop);

    doopen = place(new QPushButton(pictures::openBitmap(), QStringLiteral("Open a bitmap"), this), 7, 325,
                   104, 20);
    connect(doopen, &QPushButton::clicked, this, &TForm1::doopenClick);
    m_anchors->add(doopen, anchorsOf({Anchor::left, Anchor::bottom}));

    fsettings = place(new QGroupBox(this), 7, 120, 250, 76);
    m_anchors->add(fsettings, leftRightBottom);

    dobreak =
        place(new QPushButton(pictures::breakIt(), QStringLiteral("Break it!"), this), 156, 325, 101, 20);
    QFont breakFont = namedFont("MS Sans Serif", 12);
    breakFont.setBold(true);
    dobreak->setFont(breakFont);
    connect(dobreak, &QPushButton::clicked, this, &TForm1::dobreakClick);
    m_anchors->add(dobreak, anchorsOf({Anchor::right, Anchor::bottom}));

    GroupBox1 = place(new QGroupBox(QStringLiteral("Output settings"), this), 7, 198, 250, 118);
    m_anchors->add(GroupBox1, leftRightBottom);

    // The bar has no text and starts empty; during a run, dobreakClick hands it to WindowProgress.
    pb = place(new QProgressBar(this), 7, 316, 247, 7);
    pb->setTextVisible(false);
    pb->setValue(0);
    pb->setAccessibleName(QStringLiteral("Progress"));
    m_anchors->add(pb, leftRightBottom);

    // These anchors are relative to the frame-settings group, not the window.
    m_frameAnchors = new Anchors(fsettings);
    Label2 = place(new QLabel(QStringLiteral("Width (pixels) is"), fsettings), 7, 27, 73, 13);
    Label3 = place(new QLabel(QStringLiteral("Height (pixels) is"), fsettings), 7, 52, 76, 13);
    fwidth = place(new SpinEdit(fsettings), 136, 19, 108, 22);
    fheight = place(new SpinEdit(fsettings), 136, 45, 108, 22);
    // Set before the connects below, so these textChanged signals reach no slot and
    // FrameDimChanged does not run before any sheet is open.
    fwidth->setValue(0);
    fheight->setValue(0);
    // Plain labels are sized to their text.
    Label2->adjustSize();
    Label3->adjustSize();
    Label2->setBuddy(fwidth);
    Label3->setBuddy(fheight);
    fwidth->setAccessibleName(Label2->text());
    fheight->setAccessibleName(Label3->text());
    connect(fwidth, &SpinEdit::textChanged, this, &TForm1::FrameDimChanged);
    connect(fheight, &SpinEdit::textChanged, this, &TForm1::FrameDimChanged);
    for (QWidget* w : {static_cast<QWidget*>(Label2), static_cast<QWidget*>(Label3)})
        m_frameAnchors->add(w, leftTop);
    m_frameAnchors->add(fwidth, leftTopRight);
    m_frameAnchors->add(fheight, leftTopRight);

    m_outputAnchors = new Anchors(GroupBox1);
    Label4 = place(new QLabel(QStringLiteral("Pattern help"), GroupBox1), 172, 52, 70, 13);
    QFont helpFont = namedFont("MS Sans Serif", 12);
    helpFont.setUnderline(true);
    Label4->setFont(helpFont);
    setColour(Label4, QColor(0x00, 0x80, 0x00));
    Label4->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label4->setCursor(Qt::WhatsThisCursor);
    Label4->setToolTip(
        QStringLiteral("Use '#' symbol(s) to substitute frame index. One # will result in numbers without "
                       "leading zeros while "
                       "several ### will result in padding the file name with that number of zeros."));
    Label4->setToolTipDuration(hintDisplayTime);
    m_outputAnchors->add(Label4, anchorsOf({Anchor::top, Anchor::right}));

    sexamples = place(new QLabel(QStringLiteral("Example file names..."), GroupBox1), 8, 98, 230, 13);
    QFont examplesFont = namedFont("Arial", 11);
    examplesFont.setItalic(true);
    sexamples->setFont(examplesFont);
    setColour(sexamples, Qt::black);
    m_outputAnchors->add(sexamples, leftTopRight);

    Label6 = place(new QLabel(QStringLiteral("Starting index is"), GroupBox1), 7, 78, 74, 13);
    Label6->adjustSize();
    m_outputAnchors->add(Label6, leftTop);

    spath = place(new QLineEdit(QStringLiteral("Save in here..."), GroupBox1), 7, 20, 212, 21);
    spath->setAccessibleName(GroupBox1->title());
    spath->setAccessibleDescription(QStringLiteral("Destination folder"));
    // The destination is part of the name template that planning takes, so any edit here plans the
    // cut again.
    connect(spath, &QLineEdit::textChanged, this, [this] { guarded([this] { updateOverlay(); }); });
    m_outputAnchors->add(spath, leftTopRight);

    spathd = place(new QPushButton(pictures::chooseFolder(), QString(), GroupBox1), 224, 20, 21, 20);
    spathd->setAccessibleName(QStringLiteral("Choose destination folder"));
    spathd->setToolTip(spathd->accessibleName());
    connect(spathd, &QPushButton::clicked, this, &TForm1::spathdClick);
    m_outputAnchors->add(spathd, anchorsOf({Anchor::top, Anchor::right}));

    spattern = place(new QLineEdit(QStringLiteral("Frame ##"), GroupBox1), 7, 46, 165, 21);
    spattern->setAccessibleName(Label4->text());
    spattern->setAccessibleDescription(Label4->toolTip());
    Label4->setBuddy(spattern);
    connect(spattern, &QLineEdit::textChanged, this, &TForm1::spatternChange);
    m_outputAnchors->add(spattern, leftTopRight);

    sindex = place(new SpinEdit(GroupBox1), 137, 72, 108, 22);
    // As with the frame boxes, the first value is set before the connect.
    sindex->setValue(1);
    Label6->setBuddy(sindex);
    sindex->setAccessibleName(Label6->text());
    // The starting index and the pattern both shape the example names, so both go to
    // spatternChange.
    connect(sindex, &SpinEdit::textChanged, this, &TForm1::spatternChange);
    m_outputAnchors->add(sindex, leftTopRight);

    // Keyboard order: the window's controls by their tab order, each group's
    // inputs in turn.
    setTabOrder(doopen, fwidth);
    setTabOrder(fwidth, fheight);
    setTabOrder(fheight, dobreak);
    setTabOrder(dobreak, spath);
    setTabOrder(spath, spathd);
    setTabOrder(spathd, spattern);
    setTabOrder(spattern, sindex);
    setAcceptDrops(true);
}

void TForm1::showEvent(QShowEvent* event)
{
    // Placed at the centre of the screen when first shown.
    if (!m_centred) {
        // The flag makes the centring happen once. Later shows keep wherever the window was moved.
        m_centred = true;
        if (const QScreen* screen = this->screen()) {
            // The centred rectangle uses the outer size, so the frame as well as the client area
            // sits in the screen's available area.
            QRect outer(QPoint(), QSize(outerWidth(), outerHeight()));
            outer.moveCenter(screen->availableGeometry().center());
            move(outer.topLeft());
        }
    }
    QWidget::showEvent(event);
}

void TForm1::FormCreate()
{
    // The style carries the hint delay. QApplication takes ownership of it.
    QApplication::setStyle(new HintStyle(hintDelay));
    FitLayout();
    // Any state other than exactly "enable" turns the inputs off, so the window starts collapsed,
    // with the preview hidden.
    SwitchState(QStringLiteral("disanable"), true);
}

void TForm1::setOuterWidth(int width)
{
    // Outer sizes include the window frame; these setters take it off before resizing the client
    // area.
    resize(width - windowFrameWidth, height());
}

void TForm1::setOuterHeight(int height)
{
    resize(width(), height - windowFrameHeight);
}

// FitLayout sizes the window to its controls. While it resizes, every direct child is pinned to
// left and top so that no anchor moves a control. Each child's own anchors are noted first and put
// back afterwards.
void TForm1::FitLayout()
{
    // While the window is fitted the controls keep their designed places;
    // their anchors then start again from the fitted size.
    QList<QPair<QWidget*, AnchorSet>> noted;
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        noted.append({child, m_anchors->anchors(child)});
        m_anchors->setAnchors(child, leftTop);
    }
    int b = 0;
    // A caption taller than its designed 21 pixels means a larger font resolution. ExpandDelta
    // then grows by 30 and the fitted height by 8 more.
    if (appcaption->height() > 21) {
        ExpandDelta += 30;
        b = 8;
    }
    // With the preview at its designed 250 pixels, the outer width is 274.
    setOuterWidth(im->width() + 24);
    // With "Break it!" at y 325 and 20 high, the outer height is 325 + 20 + 40 = 385, or 393 with
    // the larger font.
    setOuterHeight(dobreak->y() + dobreak->height() + 40 + b);
    // The minimum height is ExpandDelta below the fitted height. That minimum is the collapsed
    // height SwitchState falls back to.
    setMinimumSize(outerWidth() - windowFrameWidth, outerHeight() - ExpandDelta - windowFrameHeight);
    for (const auto& [child, anchors] : noted)
        m_anchors->setAnchors(child, anchors);
}

void TForm1::SwitchState(const QString& state, bool relayout)
{
    // Only the exact string "enable" counts as on.
    const bool on = state == QStringLiteral("enable");
    if (relayout) {
        if (on) {
            spatternChange();
            // spatternChange refreshes the example names and the overlay before the window grows
            // to its expanded height.
            setOuterHeight(minimumOuterHeight() + ExpandDelta);
        } else {
            fsettings->setTitle(QStringLiteral("Frame settings"));
            // Qt clamps a resize to the minimum size, so asking for 0 leaves the window at its
            // collapsed minimum height.
            setOuterHeight(0);
        }
        im->setVisible(on);
    }
    // "Open a bitmap" is not in the list. setOpenEnabled handles it on its own, so a collapsed
    // window can still open a file.
    for (QWidget* input :
         std::initializer_list<QWidget*>{dobreak, fwidth, fheight, spathd, spath, spattern, sindex})
        input->setEnabled(on);
    // The sheet view's layout is part of the frame settings: off while a run
    // goes and while the window is collapsed.
    if (m_sheetView)
        m_sheetView->setInputsEnabled(on);
}

void TForm1::appcaptionClick()
{
    // Clicking the caption collapses the window, as at start.
    guarded([&] { SwitchState(QStringLiteral("disanable"), true); });
}

void TForm1::doopenClick()
{
    guarded([&] {
        if (const std::optional<QString> file = m_dialogs.openPicture(this))
            OpenBitmap(*file);
    });
}

void TForm1::OpenBitmap(const QString& fileName)
{
    // Ordinary pictures and sheets differ only in their loader and in the message shown when
    // loading fails.
    openSource(fileName, tessarine::loadPicture, QString::fromLatin1(tessarine::messages::invalidImage));
}

void TForm1::openSheet(const QString& fileName)
{
    openSource(fileName, tessarine::loadSheet, QString::fromLatin1(tessarine::messages::invalidSheet));
}

void TForm1::openFile(const QString& fileName)
{
    guarded([&] {
        // A file that cannot be opened leaves the head empty, and sheetFormatOf then decides from
        // no bytes.
        QFile file(fileName);
        QByteArray head;
        if (file.open(QIODevice::ReadOnly))
            head = file.read(tessarine::sheetHeadBytes);
        const std::optional<tessarine::SheetFormat> format = tessarine::sheetFormatOf(
            {reinterpret_cast<const std::uint8_t*>(head.constData()), std::size_t(head.size())});
        // No recognised format, or BMP, goes through the picture loader, which reports a file it
        // cannot read.
        if (!format || format == tessarine::SheetFormat::bmp) {
            OpenBitmap(fileName);
            return;
        }
        // The view is made or raised first, so that openSource's showSheet finds it.
        showSheetView(true);
        openSheet(fileName);
    });
}

void TForm1::openSource(const QString& fileName, tessarine::Bitmap (*load)(const std::string&),
                        const QString& invalid)
{
    guarded([&] {
        tessarine::Bitmap loaded;
        try {
            // Only LoadError is caught here. The message is the invalid text followed by the file
            // name, and the current sheet and settings stay as they were.
            loaded = load(toLocal(fileName));
        } catch (const tessarine::LoadError&) {
            errorBox(invalid + fileName);
            return;
        }
        m_source = std::make_shared<const tessarine::Bitmap>(std::move(loaded));
        addRecentSheet(fileName);
        m_sourceName = toLocal(QFileInfo(fileName).fileName());
        m_sourcePath = toLocal(fileName);
        m_sheetFile = tessarine::identityOf(toLocal(fileName));
        // Everything derived from the previous sheet is dropped: the typed cell size kept during
        // sprites, and whatever the two finders kept.
        m_cellSize.reset();
        m_spriteFinder.forget();
        m_emptyCellFinder.forget();
        // The preview gets a copy sampled down to at most 4096 pixels a side, together with the
        // sheet's real size.
        im->setPicture(previewImage(*m_source, previewMaxSide), QSize(m_source->width(), m_source->height()));
        // A new sheet starts from the classic rule, in the sheet view too.
        if (m_sheetView)
            m_sheetView->showSheet(m_source);
        // Enabling here calls spatternChange and updateOverlay with the old boxes' values; each
        // setText and setValue below plans again.
        SwitchState(QStringLiteral("enable"), true);
        const tessarine::SourceDefaults defaults = tessarine::defaultsFor(toLocal(fileName));
        spath->setText(fromLocal(defaults.destination));
        spattern->setText(fromLocal(defaults.pattern));
        fheight->setValue(m_source->height());
        // Frames start square, at the sheet's height: a sheet 64 pixels high starts at 64 × 64.
        fwidth->setValue(fheight->value());
    });
}

void TForm1::spatternChange()
{
    guarded([&] {
        const std::string pattern = toLocal(spattern->text());
        const auto first = static_cast<std::uint16_t>(sindex->value());
        QStringList names;
        // Examples are shown for the starting index, 10 and 100, joined with " | ", so the effect
        // of '#' padding is visible.
        for (std::uint16_t index : {first, std::uint16_t(10), std::uint16_t(100)})
            names.append(fromLocal(tessarine::FrameFileName(pattern, index)));
        sexamples->setText(names.join(QStringLiteral(" | ")));
        updateOverlay();
    });
}

void TForm1::spathdClick()
{
    guarded([&] {
        if (const std::optional<QString> folder = m_dialogs.browseFolder(this))
            spath->setText(*folder);
    });
}

void TForm1::showFrameSize(int width, int height)
{
    // textChanged fires synchronously inside setValue, so the flag is set while FrameDimChanged
    // runs for both boxes.
    m_showingFrameSize = true;
    fwidth->setValue(width);
    fheight->setValue(height);
    m_showingFrameSize = false;
}

void TForm1::FrameDimChanged()
{
    // The size a layout derives, shown in the boxes, changes nothing.
    if (m_showingFrameSize)
        return;
    guarded([&] {
        if (m_sheetView)
            m_sheetView->setFrameSize(fwidth->value(), fheight->value());
        updateOverlay();
        // With a layout or sprites, updateOverlay has already put the plan's count in the caption.
        if (!(m_sheetView && (m_sheetView->layout() || m_sheetView->sprites())))
            updateClassicCaption();
    });
}

void TForm1::updateClassicCaption()
{
    // A box that reads 0 gives no count, and the caption keeps its text.
    const std::optional<std::int32_t> count =
        tessarine::frameCount(m_source->width(), m_source->height(), fwidth->value(), fheight->value());
    if (count)
        fsettings->setTitle(QStringLiteral("Frame settings (break into %1 frames)").arg(*count));
}

void TForm1::openSheetView()
{
    showSheetView(false);
}

void TForm1::showSheetView(bool withoutSheet)
{
    guarded([&] {
        // Without that flag, the view opens only with a sheet loaded and the window expanded; the
        // preview is visible only when SwitchState has enabled the inputs.
        if (!withoutSheet && (m_source->isEmpty() || !im->isVisible()))
            return;
        if (!m_sheetView) {
            // The view's guard forwards to this window's guarded, so exceptions in its slots end
            // in these error boxes.
            m_sheetView = new SheetView(this, [this](const std::function<void()>& body) { guarded(body); });
            connect(m_sheetView, &SheetView::layoutChanged, this, [this] {
                guarded([this] {
                    // Back from sprites, the cells' frame size is the boxes' again, and the view's.
                    if (!m_sheetView->sprites() && m_cellSize) {
                        showFrameSize(m_cellSize->width(), m_cellSize->height());
                        m_cellSize.reset();
                    }
                    m_sheetView->setFrameSize(fwidth->value(), fheight->value());
                    updateOverlay();
                    if (!m_sheetView->layout() && !m_sheetView->sprites())
                        updateClassicCaption();
                });
            });
            connect(m_sheetView, &SheetView::frameSizeEdited, this, [this](int width, int height) {
                // These setValue calls fire FrameDimChanged, which sends the size back to the view
                // and plans again.
                fwidth->setValue(width);
                fheight->setValue(height);
            });
            connect(m_sheetView, &SheetView::openSheetRequested, this, [this] {
                guarded([this] {
                    if (const std::optional<QString> file = m_dialogs.openSheet(m_sheetView))
                        openSheet(*file);
                });
            });
            connect(m_sheetView, &SheetView::sheetDropped, this, &TForm1::openSheet);
            connect(m_sheetView, &SheetView::recentSheetChosen, this, &TForm1::openSheet);
            connect(m_sheetView, &SheetView::saveAnimationRequested, this, [this] {
                guarded([this] {
                    const std::optional<QString> file = m_dialogs.saveAnimation(m_sheetView);
                    if (!file)
                        return;
                    // A refusal to save is reported here. Other exceptions reach the surrounding
                    // guarded.
                    try {
                        m_sheetView->animation->save(toLocal(*file));
                        m_sheetView->showRunResult(QStringLiteral("Animation saved to ") + *file);
                    } catch (const tessarine::Refusal& e) {
                        errorBox(fromLocal(e.what()));
                    }
                });
            });
            // A view made before any sheet is open stays empty until openSource calls showSheet.
            if (!m_source->isEmpty())
                m_sheetView->showSheet(m_source);
            m_sheetView->setFrameSize(fwidth->value(), fheight->value());
            // Made while the window is collapsed, it is locked as if it had been open.
            m_sheetView->setInputsEnabled(fwidth->isEnabled());
            m_sheetView->setOpenEnabled(doopen->isEnabled());
            // The view gets its first cut before it is placed and shown.
            updateOverlay();
            m_sheetView->placeBeside(this);
        }
        m_sheetView->show();
        m_sheetView->raise();
        m_sheetView->activateWindow();
    });
}

tessarine::BreakSettings TForm1::breakSettings(std::string nameTemplate) const
{
    tessarine::BreakSettings settings;
    // The casts to 16 bits follow the field types of BreakSettings.
    settings.frameWidth = static_cast<std::uint16_t>(fwidth->value());
    settings.frameHeight = static_cast<std::uint16_t>(fheight->value());
    settings.firstIndex = static_cast<std::uint16_t>(sindex->value());
    settings.nameTemplate = std::move(nameTemplate);
    settings.sheetFile = m_sheetFile;
    settings.spriteFinder = &m_spriteFinder;
    settings.emptyCellFinder = &m_emptyCellFinder;
    // Without a view there is no layout, and the file format keeps the BreakSettings default.
    if (m_sheetView) {
        settings.layout = m_sheetView->layout();
        settings.fileFormat = m_sheetView->frameFileFormat();
    }
    if (m_sheetView && m_sheetView->sprites()) {
        // Sprites' frames are the largest sprite's size.
        settings.sprites = m_sheetView->sprites();
        // A zero frame size leaves the size to the plan.
        settings.frameWidth = settings.frameHeight = 0;
    }
    return settings;
}

void TForm1::updateOverlay()
{
    // Before a sheet is open there is no cut to show, nor a refusal to give.
    if (m_source->isEmpty()) {
        if (m_sheetView)
            m_sheetView->showCut(std::nullopt, QString());
        return;
    }
    const tessarine::BreakSettings settings = breakSettings(
        tessarine::buildNameTemplate(toLocal(spath->text()), toLocal(spattern->text()), frameExtension()));
    // Sprites and a grid give the frame size: the boxes show it, and take no typing.
    const bool derived = settings.sprites || (settings.layout && settings.layout->grid);
    for (SpinEdit* box : {fwidth, fheight})
        box->setReadOnly(derived);
    try {
        const tessarine::BreakPlan plan = tessarine::planBreak(*m_source, settings);
        if (settings.sprites) {
            // The typed size is kept once, the first time sprites give the size, before
            // showFrameSize overwrites the boxes. The layoutChanged handler restores it.
            if (!m_cellSize)
                m_cellSize = QSize(fwidth->value(), fheight->value());
            // showFrameSize stops this write from running FrameDimChanged and planning again.
            showFrameSize(plan.frameWidth, plan.frameHeight);
        }
        im->setOverlay(PlannedCut{plan, tessarine::FrameNames(settings.nameTemplate)});
        // A layout's count, from the same plan; settings a run would refuse
        // leave the caption as it was.
        if (settings.layout || settings.sprites)
            fsettings->setTitle(QStringLiteral("Frame settings (break into %1 frames)").arg(plan.count));
        if (m_sheetView)
            m_sheetView->showCut(PlannedCut{plan, tessarine::FrameNames(settings.nameTemplate)},
                                 fromLocal(tessarine::run_report::planSummary(plan)));
    } catch (const tessarine::Refusal& refusal) {
        im->setOverlay(std::nullopt); // nothing to outline where a run would be refused
        if (m_sheetView)
            m_sheetView->showCut(std::nullopt, fromLocal(refusal.what()));
    }
}

void TForm1::dragEnterEvent(QDragEnterEvent* event)
{
    // One local file, and never while a run is going.
    if (doopen->isEnabled() && droppedFile(event->mimeData()))
        event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event)
{
    const std::optional<QString> file = droppedFile(event->mimeData());
    // Opening is locked during a run, so a drop then is ignored.
    if (!doopen->isEnabled() || !file)
        return;
    event->acceptProposedAction();
    openFile(*file);
}

void TForm1::dobreakClick()
{
    guarded([&] {
        const std::string destination = toLocal(spath->text());
        tessarine::BreakSettings settings =
            breakSettings(tessarine::prepareBreak(destination, toLocal(spattern->text()), frameExtension()));
        // The names a run gives are durable once it reports success.
        settings.syncFolders = true;
        settings.cancel = &m_cancelRun;
        // The run plans on a thread of its own.
        settings.spriteFinder = nullptr;
        settings.emptyCellFinder = nullptr;
        SwitchState(QStringLiteral("disable"), false);
        // SwitchState does not cover opening, so it is locked separately for the run.
        setOpenEnabled(false);
        // The window is unlocked however the run ends: after the box of a
        // refusal is dismissed, and before a failure is reported. What the
        // user did meanwhile is dropped first, while the inputs are still off.
        struct Unlock {
            TForm1* form;
            ~Unlock()
            {
                form->SwitchState(QStringLiteral("enable"), false);
                form->setOpenEnabled(true);
                form->m_running = false;
                // A close asked for during the run comes now.
                if (form->m_closeAfterRun)
                    QTimer::singleShot(0, form, &QWidget::close);
            }
        } unlock{this};
        // The flags are reset before the lock goes up, so a cancel or close from an earlier run
        // does not carry over.
        m_cancelRun = false;
        m_closeAfterRun = false;
        m_running = true;
        // RunLock is declared after unlock, so it is destroyed before unlock's destructor enables
        // the inputs again.
        const RunLock lock({this, m_sheetView}, [this] { m_cancelRun = true; });
        const std::string folder = tessarine::run_report::framesFolder(settings.nameTemplate, destination);
        try {
            std::vector<tessarine::AtlasRequest> atlases;
            // An atlas is written only when a sheet view exists and asks for one. Its path joins
            // the destination and the atlas name, with no extension added.
            if (const auto format = m_sheetView ? m_sheetView->atlasToWrite() : std::nullopt) {
                const std::string path = tessarine::buildNameTemplate(
                    destination, tessarine::atlasNameFor(toLocal(spattern->text()), *format), "");
                tessarine::AtlasSheet sheet{m_sourceName, m_source->width(), m_source->height(),
                                            TESSARINE_VERSION, ""};
                if (*format == tessarine::AtlasFormat::godot || *format == tessarine::AtlasFormat::tiled)
                    sheet.imagePath = tessarine::sheetPathFrom(path, m_sourcePath);
                atlases.push_back({path, *format, std::move(sheet), {}});
            }
            tessarine::BreakPlan plan;
            {
                // Made on a thread of their own, so that both windows stay live.
                WindowProgress progress(pb);
                // The body captures its own shared_ptr to the sheet instead of reading m_source
                // from the other thread.
                runInBackground([&, sheet = m_source] {
                    plan = tessarine::runBreak(*sheet, settings, atlases, progress);
                });
            }
            // The result goes only to the sheet view's status line; without a view, nothing is
            // shown.
            showRunResult(fromLocal(tessarine::run_report::framesWritten(plan.count, folder)));
        } catch (const tessarine::RunCancelled& e) {
            // A cancel reports how many frames were written before it stopped.
            showRunResult(fromLocal(tessarine::run_report::cancelled(e.framesWritten(), folder)));
        } catch (const tessarine::Refusal& e) {
            errorBox(fromLocal(e.what()));
        }
    });
}

void TForm1::showRunResult(const QString& text)
{
    if (m_sheetView)
        m_sheetView->showRunResult(text);
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // Closed during a run, the run ends after the frame in progress, and then the window.
    if (m_running) {
        // The run is asked to stop and the close waits. Unlock sends it again once the run is
        // over.
        m_cancelRun = true;
        m_closeAfterRun = true;
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

const char* TForm1::frameExtension() const
{
    // PNG only when the view asks for it; otherwise, and always without a view, BMP.
    return m_sheetView && m_sheetView->frameFileFormat() == tessarine::FrameFileFormat::png ? ".png" : ".bmp";
}

void TForm1::setOpenEnabled(bool enabled)
{
    // Both windows' open buttons lock and unlock together.
    doopen->setEnabled(enabled);
    if (m_sheetView)
        m_sheetView->setOpenEnabled(enabled);
}

template <class Body> void TForm1::guarded(Body body)
{
    // Refusals get the program's error box. std::bad_alloc is caught before std::exception, from
    // which it derives, so it gets the fixed out-of-memory text instead of its what(). Exceptions
    // not derived from std::exception are not caught here.
    try {
        body();
    } catch (const tessarine::Refusal& e) {
        errorBox(fromLocal(e.what()));
    } catch (const std::bad_alloc&) {
        defaultErrorBox(QString::fromLatin1(tessarine::messages::outOfMemory));
    } catch (const std::exception& e) {
        defaultErrorBox(fromLocal(e.what()));
    }
}

void TForm1::errorBox(const QString& text)
{
    // Refusals get the error caption, and their own text as the message.
    m_dialogs.showMessage(this, {QString::fromLatin1(errorBoxCaption), QMessageBox::Critical, text});
}

void TForm1::defaultErrorBox(const QString& text)
{
    // Other failures get the application title, and their text passed through defaultErrorText.
    m_dialogs.showMessage(
        this, {QString::fromLatin1(applicationTitle), QMessageBox::Critical, defaultErrorText(text)});
}
