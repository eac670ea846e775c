#pragma once

#include "frame_export/engine_files/atlas_format.h"
#include "frame_export/finding/sheet_sprites.h"
#include "frame_export/plan/frame_format.h"
#include "frame_export/sheet/sheet_layout.h"
#include "graphics/bitmap.h"
#include "main_window/slot_guard.h"

#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <type_traits>

class GridSearch;
class QCheckBox;
class QComboBox;
class QMenu;
class QPushButton;
class QToolButton;
class QRadioButton;
class QSpinBox;

// The sheet view's settings: the mode (cells or sprites), the layout's
// fields, the frames' format and the atlas, and Detect and Classic. It turns
// its fields into the layout or the sprites' settings a run takes. Until a
// field is changed it keeps the classic rule, and "Classic" returns to it;
// leaving the Sprites mode returns to the cells as the fields were.
class LayoutPanel : public QWidget {
    Q_OBJECT

  public:
    // `search` is Detect's: the panel starts it and shows its guesses.
    LayoutPanel(QWidget* parent, SlotGuard guard, GridSearch* search);

    // A newly opened sheet: every field back to the classic rule.
    void setSheet(std::shared_ptr<const tessarine::Bitmap> sheet);
    // The main window's frame size, shown without a signal back.
    void setFrameSize(int width, int height);
    // The layout of the fields, or none for the classic rule (and in the Sprites mode).
    std::optional<tessarine::SheetLayout> layout() const { return m_sprites ? std::nullopt : m_layout; }
    // In the Sprites mode, how sprites are found and placed; none for cells.
    std::optional<tessarine::SpriteSettings> sprites() const { return m_sprites; }
    // The engine file to write beside the frames; none by default.
    std::optional<tessarine::AtlasFormat> atlasToWrite() const;
    // The frames' file format "Frame format" chooses: with "Same as the
    // sheet", PNG for a PNG sheet and BMP for any other.
    tessarine::FrameFileFormat frameFileFormat() const;
    // The frame format and atlas where they are not the defaults ("PNG
    // frames, Godot atlas"), since they stay from sheet to sheet.
    QString keptChoices() const;

    // A click on the sheet: while "Pick empty colour" waits, its colour marks empty cells.
    void pickColourAt(QPoint sheetPixel);
    // The first cell drawn by Shift + drag: the offset and the frame size.
    void drawFirstCell(QRect cell);
    // Whether cells can be left out: the cells mode, with a sheet. The
    // classic rule has none, so the fields' layout takes its place.
    bool takeCellsToLeaveOut();
    // Leaves a cell out of the run, or takes it back.
    void toggleLeftOut(std::int64_t cell);

    void setInputsEnabled(bool enabled);
    void setOpenEnabled(bool enabled);
    bool openEnabled() const { return m_openEnabled; }

    QToolButton* openSheet;
    QMenu* recentSheetsMenu;
    QRadioButton* cellsMode;
    QRadioButton* spritesMode;
    QSpinBox* frameWidth;
    QSpinBox* frameHeight;
    QSpinBox* offsetX;
    QSpinBox* offsetY;
    QSpinBox* gapX;
    QSpinBox* gapY;
    QCheckBox* useGrid;
    QSpinBox* columns;
    QSpinBox* rows;
    QComboBox* order;
    QComboBox* partial;
    QCheckBox* skipEmpty;
    QPushButton* pickColour;
    QCheckBox* keepNumbers;
    QSpinBox* mergeWithin;
    QComboBox* align;
    QComboBox* frameFormat;
    QComboBox* atlasFormat;
    QPushButton* classic;
    QPushButton* detect;

  signals:
    void layoutChanged();
    void frameSizeEdited(int width, int height);
    // The frame format or the atlas changed what the status line keeps.
    void keptChoicesChanged();
    // Detect's guess was put in the fields.
    void guessShown();

  private:
    template <class Body> auto guarded(Body body) { return guardedSlot(m_guard, std::move(body)); }
    void fieldsChanged();
    void applyFields();
    // The fields each mode takes, on where the inputs are.
    void enableFields();
    void resetFields();
    // Shows the search's guess in the fields.
    void showGuess();

    SlotGuard m_guard;
    GridSearch* m_search;
    std::shared_ptr<const tessarine::Bitmap> m_sheet;
    std::optional<tessarine::SheetLayout> m_layout;
    std::optional<tessarine::SpriteSettings> m_sprites;
    std::set<std::int64_t> m_leftOut; // cells left out by Ctrl + click, from 0
    std::optional<tessarine::Rgb> m_emptyColour;
    bool m_picking = false;
    bool m_inputsEnabled = true;
    bool m_openEnabled = true;
    bool m_filling = false; // fields being set by the program, not the user
};
