/*
 * Builds the sheet view's layout panel and turns its fields into either a SheetLayout for Cells or
 * SpriteSettings for Sprites, kept in m_layout or m_sprites. Edits by hand go through
 * fieldsChanged(), which forgets Detect's guesses and calls applyFields(); code that fills fields
 * itself sets m_filling so their signals are ignored, then applies once. applyFields() emits
 * layoutChanged and, where a grid gives a new frame size, frameSizeEdited; enableFields() disables
 * what the mode and the two enabled flags rule out. Clicks on the sheet arrive through
 * pickColourAt, drawFirstCell and toggleLeftOut.
 */
#include "main_window/layout_panel.h"

#include "frame_export/plan/break_plan.h"
#include "frame_export/sheet/cell_grid.h"
#include "frame_export/sheet/messages.h"
#include "graphics/error.h"
#include "graphics/rgba.h"
#include "main_window/grid_search.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The maximum of 65535 fits the std::uint16_t that the frame size is cast to in applyFields().
// With keyboard tracking on, every typed digit emits valueChanged, so the cut follows the typing.
QSpinBox* spinBox(QWidget* parent, int minimum, const QString& tip)
{
    auto* box = new QSpinBox(parent);
    box->setRange(minimum, 65535);
    box->setToolTip(tip);
    box->setKeyboardTracking(true);
    return box;
}

} // namespace

LayoutPanel::LayoutPanel(QWidget* parent, SlotGuard guard, GridSearch* search)
    : QWidget(parent), m_guard(std::move(guard)), m_search(search)
{
    QWidget* panel = this;
    auto* column = new QVBoxLayout(panel);
    // A click opens the dialog; its arrow, the sheets opened last.
    openSheet = new QToolButton(panel);
    openSheet->setText(QStringLiteral("Open sheet..."));
    openSheet->setPopupMode(QToolButton::MenuButtonPopup);
    openSheet->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    recentSheetsMenu = new QMenu(openSheet);
    openSheet->setMenu(recentSheetsMenu);
    openSheet->setToolTip(QStringLiteral(
        "Open a BMP or PNG sheet; the arrow holds the sheets opened last, and a file dropped on this window "
        "opens too"));
    openSheet->setAccessibleName(openSheet->text());
    column->addWidget(openSheet);
    auto* form = new QFormLayout;
    column->addLayout(form);
    // Each row's label doubles as its field's accessible name.
    const auto add = [&](const QString& label, QWidget* field) {
        form->addRow(label, field);
        field->setAccessibleName(label);
    };
    cellsMode = new QRadioButton(QStringLiteral("Cells"), panel);
    cellsMode->setToolTip(QStringLiteral("Cut the sheet into cells of the frame size"));
    spritesMode = new QRadioButton(QStringLiteral("Sprites"), panel);
    spritesMode->setToolTip(
        QStringLiteral("Cut every sprite off the grid, each in a frame of the largest one's size"));
    cellsMode->setChecked(true);
    auto* modes = new QHBoxLayout;
    modes->addWidget(cellsMode);
    modes->addWidget(spritesMode);
    form->addRow(modes);
    frameWidth = spinBox(panel, 0, QStringLiteral("The width of a frame, in pixels"));
    frameHeight = spinBox(panel, 0, QStringLiteral("The height of a frame, in pixels"));
    const QString marginTip = QStringLiteral("Margin: pixels left of and above the first cell");
    const QString gapTip = QStringLiteral("Gap: pixels between neighbouring cells");
    offsetX = spinBox(panel, 0, marginTip);
    offsetY = spinBox(panel, 0, marginTip);
    gapX = spinBox(panel, 0, gapTip);
    gapY = spinBox(panel, 0, gapTip);
    useGrid = new QCheckBox(QStringLiteral("Grid"), panel);
    useGrid->setToolTip(QStringLiteral("Give the sheet's columns and rows"));
    columns = spinBox(panel, 1, QStringLiteral("The sheet's columns"));
    rows = spinBox(panel, 1, QStringLiteral("The sheet's rows"));
    order = new QComboBox(panel);
    order->addItems({QStringLiteral("Rows"), QStringLiteral("Columns")});
    order->setToolTip(QStringLiteral("Frames along the rows, or down the columns"));
    partial = new QComboBox(panel);
    partial->addItems({QStringLiteral("Drop"), QStringLiteral("Keep")});
    partial->setToolTip(
        QStringLiteral("Cells reaching past the edge: dropped, or kept with white past the edge"));
    skipEmpty = new QCheckBox(QStringLiteral("Skip empty cells"), panel);
    skipEmpty->setToolTip(
        QStringLiteral("Write no frame for a cell of only transparent or background pixels"));
    pickColour = new QPushButton(QStringLiteral("Pick empty colour"), panel);
    pickColour->setToolTip(QStringLiteral("Click, then click the sheet: that colour marks empty cells"));
    keepNumbers = new QCheckBox(QStringLiteral("Keep numbers"), panel);
    keepNumbers->setToolTip(QStringLiteral("A frame keeps its cell's number, so skipped cells leave gaps"));
    mergeWithin = spinBox(panel, 0, QStringLiteral("Pieces whose boxes lie this close are one sprite"));
    mergeWithin->setSuffix(QStringLiteral(" px"));
    align = new QComboBox(panel);
    align->addItems({QStringLiteral("Bottom"), QStringLiteral("Center"), QStringLiteral("Top-left")});
    align->setToolTip(QStringLiteral("Where a sprite sits in its frame"));
    frameFormat = new QComboBox(panel);
    frameFormat->addItems(
        {QStringLiteral("Same as the sheet"), QStringLiteral("BMP"), QStringLiteral("PNG")});
    frameFormat->setToolTip(
        QStringLiteral("The frames' files: a PNG sheet gives PNG frames unless BMP is chosen"));
    atlasFormat = new QComboBox(panel);
    atlasFormat->addItem(QStringLiteral("None"));
    // Each atlas item carries its format as an int; "None" carries no data, which atlasToWrite()
    // reads as no atlas. The JSON array format is not offered.
    for (const tessarine::AtlasFormat format : tessarine::atlasFormats())
        if (format != tessarine::AtlasFormat::jsonArray)
            atlasFormat->addItem(QString::fromStdString(tessarine::atlasFormatTitle(format)), int(format));
    atlasFormat->setToolTip(QStringLiteral(
        "Write the frames' rectangles on the sheet for a game engine, next to the frames, as the pattern "
        "without its '#': JSON (.json), Godot SpriteFrames (.tres), Tiled tileset (.tsx), libGDX and Spine "
        "(.atlas), Starling (.xml)"));
    classic = new QPushButton(QStringLiteral("Classic"), panel);
    classic->setToolTip(QStringLiteral("Back to the plain grid from the top-left corner"));
    detect = new QPushButton(QStringLiteral("Detect"), panel);
    detect->setToolTip(QStringLiteral(
        "Find the frame size, margin and gap the sheet was drawn with; press again for the next guess"));

    add(QStringLiteral("Width"), frameWidth);
    add(QStringLiteral("Height"), frameHeight);
    add(QStringLiteral("Offset X"), offsetX);
    add(QStringLiteral("Offset Y"), offsetY);
    add(QStringLiteral("Gap X"), gapX);
    add(QStringLiteral("Gap Y"), gapY);
    form->addRow(useGrid);
    add(QStringLiteral("Columns"), columns);
    add(QStringLiteral("Rows"), rows);
    add(QStringLiteral("Order"), order);
    add(QStringLiteral("Partial cells"), partial);
    form->addRow(skipEmpty);
    form->addRow(pickColour);
    form->addRow(keepNumbers);
    add(QStringLiteral("Merge within"), mergeWithin);
    add(QStringLiteral("Align"), align);
    add(QStringLiteral("Frame format"), frameFormat);
    add(QStringLiteral("Write an atlas"), atlasFormat);
    form->addRow(detect);
    form->addRow(classic);
    // The buttons are named by their own text, since they sit in no labelled row.
    for (QAbstractButton* b :
         {static_cast<QAbstractButton*>(cellsMode), static_cast<QAbstractButton*>(spritesMode),
          static_cast<QAbstractButton*>(useGrid), static_cast<QAbstractButton*>(skipEmpty),
          static_cast<QAbstractButton*>(pickColour), static_cast<QAbstractButton*>(keepNumbers),
          static_cast<QAbstractButton*>(detect), static_cast<QAbstractButton*>(classic)})
        b->setAccessibleName(b->text());

    column->addStretch(1);

    // The frame size goes to the owner through frameSizeEdited instead of fieldsChanged(), and
    // only for edits by hand.
    const auto sizeEdited = guarded([this] {
        if (!m_filling)
            emit frameSizeEdited(frameWidth->value(), frameHeight->value());
    });
    const auto changed = guarded([this] { fieldsChanged(); });
    connect(frameWidth, &QSpinBox::valueChanged, this, sizeEdited);
    connect(frameHeight, &QSpinBox::valueChanged, this, sizeEdited);
    for (QSpinBox* box : {offsetX, offsetY, gapX, gapY, columns, rows})
        connect(box, &QSpinBox::valueChanged, this, changed);
    for (QCheckBox* box : {useGrid, skipEmpty, keepNumbers})
        connect(box, &QCheckBox::toggled, this, changed);
    connect(mergeWithin, &QSpinBox::valueChanged, this, changed);
    for (QComboBox* box : {order, partial, align})
        connect(box, &QComboBox::currentIndexChanged, this, changed);
    connect(spritesMode, &QRadioButton::toggled, this, changed);
    // The format changes the frames' names and pixels, not the layout's fields.
    connect(frameFormat, &QComboBox::currentIndexChanged, this, guarded([this] { emit layoutChanged(); }));
    // The atlas choice changes no cut, only the kept choices.
    connect(atlasFormat, &QComboBox::currentIndexChanged, this, [this] { emit keptChoicesChanged(); });
    // The next pickColourAt() takes its colour from the sheet.
    connect(pickColour, &QPushButton::clicked, this, [this] { m_picking = true; });
    // Detect, pressed again, proposes the next guess, and after the last the first again.
    connect(detect, &QPushButton::clicked, m_search, &GridSearch::next);
    // Detect stays disabled while the search runs; enableFields() also checks isRunning() when it
    // ends.
    connect(m_search, &GridSearch::started, this, [this] { detect->setEnabled(false); });
    connect(m_search, &GridSearch::ended, this, guarded([this] { enableFields(); }));
    connect(m_search, &GridSearch::guessChosen, this, guarded([this] { showGuess(); }));
    connect(classic, &QPushButton::clicked, this, guarded([this] {
                resetFields();
                emit layoutChanged();
            }));
    // The panel starts in Cells with every field at its default.
    resetFields();
}

void LayoutPanel::resetFields()
{
    // m_filling keeps each setValue and setChecked below from calling fieldsChanged().
    m_filling = true;
    for (QSpinBox* box : {offsetX, offsetY, gapX, gapY})
        box->setValue(0);
    columns->setValue(1);
    rows->setValue(1);
    for (QCheckBox* box : {useGrid, skipEmpty, keepNumbers})
        box->setChecked(false);
    order->setCurrentIndex(0);
    partial->setCurrentIndex(0);
    mergeWithin->setValue(0);
    align->setCurrentIndex(0);
    cellsMode->setChecked(true);
    m_filling = false;
    // Frame size, frame format and atlas choice are left as they are; the picked colour, the
    // picking, both layouts and the left-out cells are forgotten.
    m_emptyColour.reset();
    m_picking = false;
    m_layout.reset();
    m_sprites.reset();
    m_leftOut.clear();
    enableFields();
}

void LayoutPanel::fieldsChanged()
{
    if (m_filling)
        return;
    // The user's own layout: Detect starts afresh.
    m_search->forget();
    applyFields();
}

void LayoutPanel::applyFields()
{
    const tessarine::CellOrder cellOrder =
        order->currentIndex() == 1 ? tessarine::CellOrder::columns : tessarine::CellOrder::rows;
    // In Sprites only the sprite settings are built; m_layout is left untouched.
    if (spritesMode->isChecked()) {
        tessarine::SpriteSettings sprites;
        sprites.merge = mergeWithin->value();
        // The items' order maps 0 to Bottom, 1 to Center and 2 to Top-left.
        sprites.align = align->currentIndex() == 1   ? tessarine::SpriteAlign::center
                        : align->currentIndex() == 2 ? tessarine::SpriteAlign::topLeft
                                                     : tessarine::SpriteAlign::bottom;
        sprites.order = cellOrder;
        m_sprites = sprites;
        enableFields();
        emit layoutChanged();
        return;
    }
    // Leaving the Sprites mode returns to the cells as the fields were.
    const bool leftSprites = m_sprites.has_value();
    m_sprites.reset();
    // Leaving Sprites before any cells layout was applied leaves m_layout empty instead of
    // building one from the fields.
    if (leftSprites && !m_layout) {
        enableFields();
        emit layoutChanged();
        return;
    }
    tessarine::SheetLayout layout;
    layout.offsetX = offsetX->value();
    layout.offsetY = offsetY->value();
    layout.gapX = gapX->value();
    layout.gapY = gapY->value();
    // Without Grid, layout.grid stays empty.
    if (useGrid->isChecked())
        layout.grid = tessarine::GridSize{columns->value(), rows->value()};
    layout.order = cellOrder;
    layout.partial =
        partial->currentIndex() == 1 ? tessarine::PartialCells::keep : tessarine::PartialCells::drop;
    layout.skipEmpty = skipEmpty->isChecked();
    layout.emptyColour = m_emptyColour;
    layout.keepNumbers = keepNumbers->isChecked();
    // Cells left out that this layout no longer has are forgotten.
    if (!m_leftOut.empty() && m_sheet) {
        std::int64_t cells = 0;
        try {
            cells = tessarine::layoutCells(m_sheet->width(), m_sheet->height(),
                                           std::uint16_t(frameWidth->value()),
                                           std::uint16_t(frameHeight->value()), layout);
        } catch (const tessarine::Refusal&) {
        }
        m_leftOut.erase(m_leftOut.lower_bound(cells), m_leftOut.end());
    }
    // Each left-out cell goes in as a range of one cell.
    for (const std::int64_t cell : m_leftOut)
        layout.leftOut.push_back({cell, cell});
    m_layout = layout;
    enableFields();
    // With a grid the columns and rows give the frame size, which the
    // fields show and the main window's boxes take.
    if (layout.grid && m_sheet) {
        const std::int64_t width =
            tessarine::cellSideFor(m_sheet->width(), layout.offsetX, layout.gapX, layout.grid->columns);
        const std::int64_t height =
            tessarine::cellSideFor(m_sheet->height(), layout.offsetY, layout.gapY, layout.grid->rows);
        // The fields are set under m_filling, so the size is emitted once here, and only when it
        // is at least 1 by 1 and differs from the fields.
        if (width >= 1 && height >= 1 && (width != frameWidth->value() || height != frameHeight->value())) {
            setFrameSize(int(width), int(height));
            emit frameSizeEdited(int(width), int(height));
        }
    }
    emit layoutChanged();
}

std::optional<tessarine::AtlasFormat> LayoutPanel::atlasToWrite() const
{
    // "None" has no data, so its variant is invalid.
    const QVariant format = atlasFormat->currentData();
    if (!format.isValid())
        return std::nullopt;
    return tessarine::AtlasFormat(format.toInt());
}

tessarine::FrameFileFormat LayoutPanel::frameFileFormat() const
{
    switch (frameFormat->currentIndex()) {
    case 1:
        return tessarine::FrameFileFormat::bmp;
    case 2:
        return tessarine::FrameFileFormat::png;
    default:
        // "Same as the sheet" gives PNG only for a PNG sheet; any other sheet, or none, gives BMP.
        return m_sheet && m_sheet->format().isPng() ? tessarine::FrameFileFormat::png
                                                    : tessarine::FrameFileFormat::bmp;
    }
}

void LayoutPanel::enableFields()
{
    // In Sprites the cell fields, Detect and the grid are off and Merge within and Align are on;
    // in Cells the other way round.
    const bool cells = !spritesMode->isChecked();
    openSheet->setEnabled(m_openEnabled);
    for (QWidget* w :
         std::initializer_list<QWidget*>{cellsMode, spritesMode, order, frameFormat, atlasFormat, classic})
        w->setEnabled(m_inputsEnabled);
    // Sprites take their frame size from the largest one, and no layout.
    for (QWidget* w : std::initializer_list<QWidget*>{offsetX, offsetY, gapX, gapY, useGrid, partial,
                                                      skipEmpty, pickColour, keepNumbers})
        w->setEnabled(m_inputsEnabled && cells);
    // A grid derives the frame size; it cannot be typed in until Grid is off.
    for (QSpinBox* box : {frameWidth, frameHeight})
        box->setEnabled(m_inputsEnabled && cells && !useGrid->isChecked());
    detect->setEnabled(m_inputsEnabled && cells && !m_search->isRunning());
    columns->setEnabled(m_inputsEnabled && cells && useGrid->isChecked());
    rows->setEnabled(m_inputsEnabled && cells && useGrid->isChecked());
    mergeWithin->setEnabled(m_inputsEnabled && !cells);
    align->setEnabled(m_inputsEnabled && !cells);
}

void LayoutPanel::pickColourAt(QPoint sheetPixel)
{
    // A click on the picture changes the layout only when a colour is being picked.
    if (!m_picking || !m_sheet)
        return;
    // One colour per press of the button.
    m_picking = false;
    const tessarine::PixelColour c = tessarine::colourAt(*m_sheet, sheetPixel.x(), sheetPixel.y());
    m_emptyColour = tessarine::Rgb{c.red, c.green, c.blue};
    // Each channel is two hexadecimal digits, zero-padded and upper-cased: red 255, green 8, blue
    // 0 gives "Empty colour: #FF0800".
    pickColour->setText(QStringLiteral("Empty colour: #%1%2%3")
                            .arg(c.red, 2, 16, QLatin1Char('0'))
                            .arg(c.green, 2, 16, QLatin1Char('0'))
                            .arg(c.blue, 2, 16, QLatin1Char('0'))
                            .toUpper());
    // Checking Skip empty cells under m_filling stops its toggled signal, so fieldsChanged() runs
    // once, below.
    m_filling = true;
    skipEmpty->setChecked(true);
    m_filling = false;
    fieldsChanged();
}

void LayoutPanel::drawFirstCell(QRect cell)
{
    if (m_sprites || !m_sheet)
        return;
    // The first cell drawn gives the margin and the frame size; the grid, if
    // on, would give the size again, so it goes off.
    m_filling = true;
    offsetX->setValue(cell.x());
    offsetY->setValue(cell.y());
    useGrid->setChecked(false);
    m_filling = false;
    // setFrameSize() fills the fields under m_filling, so the size is emitted explicitly.
    setFrameSize(cell.width(), cell.height());
    emit frameSizeEdited(cell.width(), cell.height());
    fieldsChanged();
}

bool LayoutPanel::takeCellsToLeaveOut()
{
    // Nothing can be left out in Sprites or without a sheet; otherwise a cells layout is made if
    // none was applied yet.
    if (m_sprites || !m_sheet)
        return false;
    if (!m_layout)
        applyFields();
    return true;
}

void LayoutPanel::toggleLeftOut(std::int64_t cell)
{
    // erase returns 0 for a cell not left out, which is then added, so a second click brings a
    // cell back.
    if (!m_leftOut.erase(cell))
        m_leftOut.insert(cell);
    fieldsChanged();
}

void LayoutPanel::showGuess()
{
    // guessChosen is only emitted when the search holds a guess, so dereferencing is sound here.
    const tessarine::FoundGrid found = *m_search->guess();
    // A proposal: the fields and the cut show it before anything is written.
    m_filling = true;
    offsetX->setValue(int(found.layout.offsetX));
    offsetY->setValue(int(found.layout.offsetY));
    gapX->setValue(int(found.layout.gapX));
    gapY->setValue(int(found.layout.gapY));
    // Grid goes off so that a derived size does not override the guess's frame size.
    useGrid->setChecked(false);
    m_filling = false;
    // The guess's frame size goes out through frameSizeEdited rather than into the fields here.
    emit frameSizeEdited(int(found.frameWidth), int(found.frameHeight));
    // applyFields(), not fieldsChanged(), so the guesses are kept and Detect can step to the next
    // one.
    applyFields();
    emit guessShown();
}

void LayoutPanel::setSheet(std::shared_ptr<const tessarine::Bitmap> sheet)
{
    m_sheet = std::move(sheet);
    // The label is restored because resetFields() forgets the picked colour.
    pickColour->setText(QStringLiteral("Pick empty colour"));
    resetFields();
}

void LayoutPanel::setFrameSize(int width, int height)
{
    // m_filling keeps the two setValue calls from emitting frameSizeEdited.
    m_filling = true;
    frameWidth->setValue(width);
    frameHeight->setValue(height);
    m_filling = false;
}

QString LayoutPanel::keptChoices() const
{
    QStringList kept;
    // Only choices away from the defaults are listed: with BMP chosen and an atlas titled T, "BMP
    // frames, T atlas"; with neither, an empty string.
    if (frameFormat->currentIndex() != 0)
        kept.append(frameFileFormat() == tessarine::FrameFileFormat::png ? QStringLiteral("PNG frames")
                                                                         : QStringLiteral("BMP frames"));
    if (atlasToWrite())
        kept.append(atlasFormat->currentText() + QStringLiteral(" atlas"));
    return kept.join(QStringLiteral(", "));
}

void LayoutPanel::setInputsEnabled(bool enabled)
{
    // The two flags are separate: the open button follows only m_openEnabled, every other field
    // only m_inputsEnabled.
    m_inputsEnabled = enabled;
    enableFields();
}

void LayoutPanel::setOpenEnabled(bool enabled)
{
    m_openEnabled = enabled;
    enableFields();
}
