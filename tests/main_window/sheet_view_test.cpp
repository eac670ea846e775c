#include "frame_export/finding/grid_detection.h"
#include "frame_export/plan/frame_scan.h"
#include "graphics/file_bytes.h"
#include "graphics/picture.h"
#include "graphics/png.h"
#include "graphics/rgba.h"
#include "main_window/animation_player.h"
#include "main_window/preview.h"
#include "main_window/sheet_view.h"
#include "main_window/spin_edit.h"
#include "main_window/zoom_bar.h"
#include "tests/main_window/window_fixture.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QToolButton>
#include <QtEndian>

#include <stdexcept>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

using namespace window_test;

namespace {

// A 100 x 76 32-bit sheet with alpha: 3 x 2 cells of 30 x 30 after a 4-pixel
// margin, 2 pixels apart, the fifth cell transparent, the rest a sprite.
QString writeLaidOutSheet(const QDir& dir)
{
    const tessarine::PixelFormat argb =
        tessarine::PixelFormat::masked(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
    tessarine::Bitmap sheet(100, 76, argb);
    for (int cell = 0; cell < 6; ++cell) {
        if (cell == 4)
            continue;
        const int left = 4 + (cell % 3) * 32, top = 4 + (cell / 3) * 32;
        for (int y = top + 5; y < top + 25; ++y)
            for (int x = left + 8; x < left + 22; ++x)
                sheet.setPixel(x, y,
                               0xFF000000u | std::uint32_t(cell * 40) << 16 | std::uint32_t(x * 2) << 8);
    }
    const QString path = dir.filePath(QStringLiteral("cells.bmp"));
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    tessarine::writeBmp(sheet, fd);
    ::close(fd);
    return path;
}

// A strip of eight 32 x 32 frames, each a square sprite in the middle of its cell.
QString writeStripSheet(const QDir& dir)
{
    tessarine::Bitmap sheet(8 * 32, 32,
                            tessarine::PixelFormat::masked(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000));
    for (int k = 0; k < 8; ++k)
        for (int y = 6; y < 26; ++y)
            for (int x = k * 32 + 6; x < k * 32 + 26; ++x)
                sheet.setPixel(x, y, 0xFF000000u | std::uint32_t(k * 30) << 16 | std::uint32_t(y * 8));
    const QString path = dir.filePath(QStringLiteral("strip.bmp"));
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    tessarine::writeBmp(sheet, fd);
    ::close(fd);
    return path;
}

// A 64 x 16 RGBA PNG sheet, by content only: its name need not say so.
QString writePngSheet(const QDir& dir, const QString& name)
{
    const tessarine::Bitmap sheet = tessarine::test::patternedBitmap(
        64, 16, {"rgba8", tessarine::PixelFormat::png(tessarine::Samples::rgba, 8), {}});
    const std::vector<std::uint8_t> bytes = tessarine::encodePng(sheet);
    const QString path = dir.filePath(name);
    writeBytes(path, QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
    return path;
}

bool isPngFile(const QString& path)
{
    return tessarine::isPng(tessarine::readFileBytes(QFile::encodeName(path).toStdString()));
}

// The name the window's cut gives the first frame.
QString firstFrameName(const TForm1& form)
{
    PlannedCut cut = *form.im->overlay();
    return QFile::decodeName(QByteArray::fromStdString(cut.names.name(cut.plan.firstIndex)));
}

} // namespace

class SheetViewTest : public QObject {
    Q_OBJECT

  private:
    WindowHarness h;

    // Counts the paint events a widget gets.
    class PaintCounter : public QObject {
      public:
        PaintCounter(QWidget* widget, int* paints) : m_paints(paints) { widget->installEventFilter(this); }
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                ++*m_paints;
            return false;
        }

      private:
        int* m_paints;
    };

    SheetView* openView()
    {
        QTest::mouseDClick(h.form->im, Qt::LeftButton, {}, h.form->im->rect().center());
        return h.form->sheetView();
    }

    // Margin 4, gap 2, 30 x 30 frames, empty cells skipped.
    void setLayout(SheetView* view)
    {
        view->panel->frameWidth->setValue(30);
        view->panel->frameHeight->setValue(30);
        view->panel->offsetX->setValue(4);
        view->panel->offsetY->setValue(4);
        view->panel->gapX->setValue(2);
        view->panel->gapY->setValue(2);
        view->panel->skipEmpty->setChecked(true);
    }

  private slots:
    void init() { h.start(); }
    void cleanup() { h.stop(); }

    void aDoubleClickOpensTheViewOnlyWithASheet()
    {
        QVERIFY(openView() == nullptr);
        h.open(writeSheet(h.dir(), QStringLiteral("walk.bmp"), 320, 32));
        SheetView* view = openView();
        QVERIFY(view);
        QVERIFY(view->isVisible());
        QVERIFY(view->isWindow());
        QCOMPARE(view->windowTitle(), QStringLiteral("Sheet view"));
        QCOMPARE(view->parentWidget(), h.form.get());
        QVERIFY(openView() == view); // a second double-click raises the same view
        QCOMPARE(view->panel->frameWidth->value(), 32);
        QCOMPARE(view->panel->frameHeight->value(), 32);
        QCOMPARE(view->status->text(), QStringLiteral("10 frames of 32 x 32 pixels"));
    }

    // Ctrl+L opens the view also before a sheet is open, and raises it after.
    void ctrlLOpensTheViewEvenWithoutASheet()
    {
        QVERIFY(h.form->sheetView() == nullptr);
        QTest::keyClick(h.form.get(), Qt::Key_L, Qt::ControlModifier);
        SheetView* view = h.form->sheetView();
        QVERIFY(view);
        QVERIFY(view->isVisible());
        QCOMPARE(view->status->text(), QString());
        QVERIFY(h.dialogs.boxes.isEmpty());
        h.open(writeSheet(h.dir(), QStringLiteral("walk.bmp"), 320, 32));
        QCOMPARE(view->status->text(), QStringLiteral("10 frames of 32 x 32 pixels"));
        QTest::keyClick(h.form.get(), Qt::Key_L, Qt::ControlModifier);
        QCOMPARE(h.form->sheetView(), view);
    }

    // With Grid on, the columns and rows give the frame size: shown, taken
    // by the main window's boxes, and not typed in until Grid is off.
    void theGridDerivesTheFrameSize()
    {
        h.open(writeLaidOutSheet(h.dir())); // 100 x 76
        SheetView* view = openView();
        view->panel->offsetX->setValue(4);
        view->panel->offsetY->setValue(4);
        view->panel->gapX->setValue(2);
        view->panel->gapY->setValue(2);
        view->panel->useGrid->setChecked(true);
        view->panel->columns->setValue(3);
        view->panel->rows->setValue(2);
        QCOMPARE(view->panel->frameWidth->value(), 30);  // (100 - 4 - 2 x 2) div 3
        QCOMPARE(view->panel->frameHeight->value(), 35); // (76 - 4 - 2) div 2
        QCOMPARE(h.form->fwidth->value(), 30);
        QCOMPARE(h.form->fheight->value(), 35);
        QVERIFY(!view->panel->frameWidth->isEnabled());
        QCOMPARE(h.form->fsettings->title(), QStringLiteral("Frame settings (break into 6 frames)"));
        // The main window's boxes are locked to the grid too: typing there changes nothing.
        QVERIFY(h.form->fwidth->isReadOnly());
        h.form->fwidth->setFocus();
        QTest::keyClick(h.form->fwidth, Qt::Key_Backspace);
        QTest::keyClicks(h.form->fwidth, QStringLiteral("9"));
        QCOMPARE(h.form->fwidth->value(), 30);
        QVERIFY(view->panel->useGrid->isChecked());
        QCOMPARE(h.form->fsettings->title(), QStringLiteral("Frame settings (break into 6 frames)"));
        view->panel->useGrid->setChecked(false);
        QVERIFY(view->panel->frameWidth->isEnabled());
        QVERIFY(!h.form->fwidth->isReadOnly());
    }

    // The animation plays the frames the run will write, in order, looping,
    // on a timer, each as its file will hold it, and follows the cut at once.
    void theAnimationPlaysTheFramesOfTheCut()
    {
        h.open(writeLaidOutSheet(h.dir()));
        SheetView* view = openView();
        setLayout(view); // 5 frames of 30 x 30; the fifth is the sixth cell, at (68, 36)
        QCOMPARE(view->animation->framesPerSecond->value(), 10);
        QCOMPARE(view->animation->framesPerSecond->accessibleName(), QStringLiteral("Frames per second"));
        QCOMPARE(view->animation->frameNumber->text(), QStringLiteral("Frame 01"));
        QCOMPARE(view->animation->image().size(), QSize(30, 30));
        view->animation->framesPerSecond->setValue(60);
        view->animation->playButton->click();
        QCOMPARE(view->animation->playButton->text(), QStringLiteral("Pause"));
        QTRY_COMPARE_WITH_TIMEOUT(view->animation->index(), 4u, 2000);
        QTRY_COMPARE_WITH_TIMEOUT(view->animation->index(), 0u, 2000); // it loops
        view->animation->playButton->click();
        QCOMPARE(view->animation->playButton->text(), QStringLiteral("Play"));
        const std::uint32_t shown = view->animation->index();
        QTest::qWait(100);
        QCOMPARE(view->animation->index(), shown); // paused
        // The pixels of the frame shown are those of its cell.
        const QPoint origins[] = {{4, 4}, {36, 4}, {68, 4}, {4, 36}, {68, 36}};
        const QPoint at = origins[shown] + QPoint(10, 10);
        const tessarine::PixelColour c = tessarine::colourAt(h.form->sourceBitmap(), at.x(), at.y());
        QCOMPARE(view->animation->image().pixelColor(10, 10), QColor(c.red, c.green, c.blue, c.alpha));
        // "Frames" offers the rows by name, and plays one: row 2's frames are the fourth and fifth.
        QComboBox* frames = view->animation->frames;
        QCOMPARE(frames->accessibleName(), QStringLiteral("Frames"));
        QStringList offered;
        for (int i = 0; i < frames->count(); ++i)
            offered.append(frames->itemText(i));
        QCOMPARE(offered, QStringList({"All frames", "row 1", "row 2"}));
        frames->setCurrentText(QStringLiteral("row 2"));
        QCOMPARE(view->animation->index(), 3u);
        QCOMPARE(view->animation->frameNumber->text(), QStringLiteral("Frame 04"));
        view->animation->playButton->click();
        QTRY_COMPARE_WITH_TIMEOUT(view->animation->index(), 4u, 2000);
        QTRY_COMPARE_WITH_TIMEOUT(view->animation->index(), 3u, 2000); // row 2 loops on its own
        view->animation->playButton->click();
        view->resize(900, 640);
        view->grab().save(QStringLiteral(TESSARINE_PNG_DIR "/sheet-view-animation.png"));
        // The row chosen stays while the cut changes and still has it.
        view->panel->gapX->setValue(1);
        QCOMPARE(frames->currentText(), QStringLiteral("row 2"));
        view->panel->gapX->setValue(2);
        frames->setCurrentIndex(0);
        // A change of the cut is followed at once.
        view->panel->skipEmpty->setChecked(false);
        QCOMPARE(view->animation->image().size(), QSize(30, 30));
        view->panel->frameHeight->setValue(20);
        QCOMPARE(view->animation->image().size(), QSize(30, 20));
    }

    // "Save animation..." writes every frame of the cut as one looping
    // APNG, or a GIF by its name, and says so; a dialog cancelled writes nothing.
    void saveAnimationWritesTheCutsFrames()
    {
        h.open(writeLaidOutSheet(h.dir()));
        SheetView* view = openView();
        setLayout(view); // 5 frames
        QCOMPARE(view->animation->saveButton->accessibleName(), QStringLiteral("Save animation..."));
        view->animation->saveButton->click(); // no answer: cancelled
        QVERIFY(QDir(h.dir()).entryList({QStringLiteral("*.gif")}).isEmpty());
        const QString apng = h.dir().filePath(QStringLiteral("walk.png")),
                      gif = h.dir().filePath(QStringLiteral("walk.gif"));
        h.dialogs.animationAnswers.append(apng);
        h.dialogs.animationAnswers.append(gif);
        view->animation->saveButton->click();
        view->animation->saveButton->click();
        QVERIFY(h.dialogs.boxes.isEmpty());
        QCOMPARE(view->status->text(), QStringLiteral("Animation saved to ") + gif);
        QFile file(apng);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const qsizetype control = bytes.indexOf("acTL");
        QVERIFY(control > 0);
        QCOMPARE(qFromBigEndian<quint32>(bytes.constData() + control + 4), 5u);
        QCOMPARE(bytes.count("fcTL"), 5);
        QFile other(gif);
        QVERIFY(other.open(QIODevice::ReadOnly));
        QVERIFY(other.readAll().startsWith("GIF89a"));
    }

    // The runner of a real sheet, opened through the view and played at 10
    // frames a second: its run, the second row of eight 32 x 32 frames,
    // drawn in a strip of what the panel showed, to be looked at.
    void aRealWalkCyclePlays()
    {
        QTest::keyClick(h.form.get(), Qt::Key_L, Qt::ControlModifier);
        SheetView* view = h.form->sheetView();
        h.dialogs.sheetAnswers.append(QStringLiteral(TESSARINE_REAL_SHEETS_DIR "/04-ebiten-runner.png"));
        view->panel->openSheet->click();
        QVERIFY(h.dialogs.boxes.isEmpty());
        h.form->fwidth->setValue(32);
        h.form->fheight->setValue(32);
        view->panel->offsetY->setValue(32);
        QCOMPARE(h.form->fsettings->title(), QStringLiteral("Frame settings (break into 16 frames)"));
        QImage strip(8 * AnimationPlayer::side, AnimationPlayer::side, QImage::Format_ARGB32);
        strip.fill(Qt::white);
        QPainter painter(&strip);
        for (std::uint32_t k = 0; k < 8; ++k) {
            if (k == 1)
                view->animation->playButton->click();
            QTRY_COMPARE_WITH_TIMEOUT(view->animation->index(), k, 2000);
            const tessarine::PixelColour c =
                tessarine::colourAt(h.form->sourceBitmap(), int(k) * 32 + 16, 32 + 20);
            QCOMPARE(view->animation->image().pixelColor(16, 20), QColor(c.red, c.green, c.blue, c.alpha));
            painter.drawPixmap(int(k) * AnimationPlayer::side, 0, view->animation->picture->pixmap());
        }
        view->animation->playButton->click();
        painter.end();
        strip.save(QStringLiteral(TESSARINE_PNG_DIR "/animation-walk.png"));
    }

    // Shift + drag draws the first cell: its corner is the offset, its size the frame's.
    void shiftDragDrawsTheFirstCell()
    {
        h.open(writeLaidOutSheet(h.dir()));
        SheetView* view = openView();
        view->resize(900, 640);
        SheetCanvas* canvas = view->canvas;
        const auto at = [&](double x, double y) { return canvas->toView(QPointF(x, y)).toPoint(); };
        QTest::mousePress(canvas->viewport(), Qt::LeftButton, Qt::ShiftModifier, at(4.5, 4.5));
        QMouseEvent move(QEvent::MouseMove, at(33.5, 33.5), canvas->viewport()->mapToGlobal(at(33.5, 33.5)),
                         Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
        QCoreApplication::sendEvent(canvas->viewport(), &move);
        QTest::mouseRelease(canvas->viewport(), Qt::LeftButton, Qt::ShiftModifier, at(33.5, 33.5));
        QCOMPARE(view->panel->offsetX->value(), 4);
        QCOMPARE(view->panel->offsetY->value(), 4);
        QCOMPARE(h.form->fwidth->value(), 30);
        QCOMPARE(h.form->fheight->value(), 30);
        QVERIFY(view->layout().has_value());
        QCOMPARE(view->layout()->offsetX, 4);
    }

    // Ctrl + click leaves a cell out of the run, drawn crossed out, the
    // numbers after it moving up; again takes it back; a gap is no cell.
    void ctrlClickLeavesACellOutAndTakesItBack()
    {
        h.open(writeLaidOutSheet(h.dir()));
        SheetView* view = openView();
        setLayout(view);
        const auto ctrlClick = [&](double x, double y) {
            QTest::mouseClick(view->canvas->viewport(), Qt::LeftButton, Qt::ControlModifier,
                              view->canvas->toView(QPointF(x, y)).toPoint());
        };
        ctrlClick(19.5, 19.5); // inside the first cell
        QCOMPARE(view->status->text(),
                 QStringLiteral("4 frames of 30 x 30 pixels; 1 cell left out; 1 empty cell skipped; 2 px at "
                                "the right and 10 px at the bottom are in no frame"));
        QCOMPARE(h.form->fsettings->title(), QStringLiteral("Frame settings (break into 4 frames)"));
        QCOMPARE(view->layout()->leftOut, (std::vector<tessarine::CellRange>{{0, 0}}));
        QCOMPARE(view->canvas->frameRects().size(), qsizetype(4));
        view->resize(900, 640);
        view->grab().save(QStringLiteral(TESSARINE_PNG_DIR "/sheet-view-left-out.png"));
        ctrlClick(34.5, 19.5); // the gap between the first two cells
        QCOMPARE(view->layout()->leftOut.size(), std::size_t(1));
        ctrlClick(19.5, 19.5);
        QVERIFY(view->layout()->leftOut.empty());
        QCOMPARE(h.form->fsettings->title(), QStringLiteral("Frame settings (break into 5 frames)"));
    }

    // A 2048 x 2048 sheet of 16 x 16 cells at fit, 1:4, 1:1 and 4x: a light
    // grid where the cells are small, outlines and numbers where they fit.
    void aLargeSheetAtEachZoom()
    {
        h.open(writeSheet(h.dir(), QStringLiteral("large.bmp"), 2048, 2048));
        SheetView* view = openView();
        view->resize(900, 640);
        h.form->fwidth->setValue(16);
        h.form->fheight->setValue(16);
        QCOMPARE(view->status->text(), QStringLiteral("16384 frames of 16 x 16 pixels"));
        for (const auto& [key, name] : {std::pair{Qt::Key_0, "fit"}, std::pair{Qt::Key_1, "1-1"}}) {
            QTest::keyClick(view->canvas, key);
            view->grab().save(QStringLiteral(TESSARINE_PNG_DIR "/large-%1.png").arg(QLatin1String(name)));
        }
        QTest::keyClick(view->canvas, Qt::Key_Minus);
        QTest::keyClick(view->canvas, Qt::Key_Minus);
        QCOMPARE(view->zoom->level->text(), QStringLiteral("1:4"));
        view->grab().save(QStringLiteral(TESSARINE_PNG_DIR "/large-1-4.png"));
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(view->canvas, Qt::Key_Plus);
        QCOMPARE(view->zoom->level->text(), QStringLiteral("4x"));
        view->grab().save(QStringLiteral(TESSARINE_PNG_DIR "/large-4x.png"));
    }

    void theFrameSizeFollowsBothWays()
    {
        h.open(writeSheet(h.dir(), QStringLiteral("walk.bmp"), 320, 32));
        SheetView* view = openView();
        h.form->fwidth->setValue(16);
        QCOMPARE(view->panel->frameWidth->value(), 16);
        view->panel->frameHeight->setValue(8);
        QCOMPARE(h.form->fheight->value(), 8);
        QCOMPARE(h.form->fsettings->title(), QStringLiteral("Frame settings (break into 80 frames)"));
    }

    void aLayoutSetInTheViewIsWhatTheRunWrites()
    {
        h.open(writeLaidOutSheet(h.dir()));
        SheetView* view = openView();
        setLayout(view);
        QVERIFY(view->layout().has_value());
        QCOMPARE(h.form->fsettings->title(), QStringLiteral("Frame settings (break into 5 frames)"));
        QCOMPARE(view->status->text(),
                 QStringLiteral("5 frames of 30 x 30 pixels; 1 empty cell skipped; 2 px at the right and 10 "
                                "px at the bottom are in no frame"));

        tessarine::BreakSettings settings;
        settings.frameWidth = 30;
        settings.frameHeight = 30;
        settings.nameTemplate = "f#";
        settings.layout = view->layout();
        const tessarine::Bitmap sheet = h.form->sourceBitmap();
        const tessarine::BreakPlan plan = tessarine::planBreak(sheet, settings);
        QCOMPARE(plan.count, 5u);
        QCOMPARE(qsizetype(h.form->im->drawnFrames().size()), qsizetype(5));

        const QString out = h.dir().filePath(QStringLiteral("out"));
        h.form->spath->setText(out);
        h.form->spattern->setText(QStringLiteral("f#"));
        h.form->dobreak->click();
        QVERIFY(h.dialogs.boxes.isEmpty());
        QCOMPARE(QDir(out).entryList(QDir::Files),
                 (QStringList{"f1.bmp", "f2.bmp", "f3.bmp", "f4.bmp", "f5.bmp"}));
        // The fifth file is the sixth cell, at (68, 36).
        const tessarine::Bitmap fifth =
            tessarine::readBmp(tessarine::readFileBytes(QFile::encodeName(out + "/f5.bmp").toStdString()));
        tessarine::Bitmap expected(30, 30, sheet.format());
        expected.copyFrom(sheet, 68, 36);
        QVERIFY(fifth == expected);
    }

    void zoomStepsAndTheCutAtFourTimes()
    {
        h.open(writeLaidOutSheet(h.dir()));
        SheetView* view = openView();
        view->resize(900, 640);
        setLayout(view);
        SheetCanvas* canvas = view->canvas;
        QCOMPARE(canvas->zoom(), 0);
        QTest::keyClick(canvas, Qt::Key_1);
        QCOMPARE(canvas->scale(), 1.0);
        QTest::keyClick(canvas, Qt::Key_Plus);
        QTest::keyClick(canvas, Qt::Key_Plus);
        QTest::keyClick(canvas, Qt::Key_Plus);
        QCOMPARE(canvas->scale(), 4.0);
        QTest::keyClick(canvas, Qt::Key_Minus);
        QCOMPARE(canvas->scale(), 3.0);
        view->zoom->zoomIn->click();
        QCOMPARE(canvas->scale(), 4.0);
        // At 4x the frames are the cells, four times as large, from the picture's corner.
        const QPointF origin = canvas->toView(QPointF(0, 0));
        const QList<QRectF> rects = canvas->frameRects();
        QCOMPARE(qsizetype(rects.size()), qsizetype(5));
        QCOMPARE(rects[0], QRectF(origin + QPointF(16, 16), QSizeF(120, 120)));
        QCOMPARE(rects[1], QRectF(origin + QPointF(144, 16), QSizeF(120, 120)));
        QCOMPARE(rects[4], QRectF(origin + QPointF(272, 144), QSizeF(120, 120)));
        h.render(QStringLiteral("window-with-layout.png"));
        QTest::qWait(50);
        view->grab().save(QStringLiteral(TESSARINE_PNG_DIR "/sheet-view-4x.png"));
        QTest::keyClick(canvas, Qt::Key_0);
        QCOMPARE(canvas->zoom(), 0);
        QVERIFY(canvas->scale() > 4.0); // a small sheet fits enlarged, on whole pixels
        QCOMPARE(canvas->scale(), std::floor(canvas->scale()));
        QTest::qWait(50);
        view->grab().save(QStringLiteral(TESSARINE_PNG_DIR "/sheet-view-fit.png"));
    }

    void openingASheetResetsTheLayoutAndARunLocksTheView()
    {
        h.open(writeLaidOutSheet(h.dir()));
        SheetView* view = openView();
        setLayout(view);
        QVERIFY(view->layout());
        h.open(writeSheet(h.dir(), QStringLiteral("walk.bmp"), 320, 32));
        QVERIFY(!view->layout());
        QCOMPARE(view->panel->offsetX->value(), 0);
        QVERIFY(!view->panel->skipEmpty->isChecked());
        QCOMPARE(view->panel->frameWidth->value(), 32);
        QCOMPARE(h.form->fsettings->title(), QStringLiteral("Frame settings (break into 10 frames)"));

        view->panel->gapX->setValue(1);
        view->panel->classic->click();
        QVERIFY(!view->layout());

        QList<bool> lockedWhileRunning;
        connect(h.form->pb, &QProgressBar::valueChanged, this, [&] {
            lockedWhileRunning.append(!view->panel->offsetX->isEnabled() &&
                                      !view->panel->frameWidth->isEnabled());
        });
        h.form->spath->setText(h.dir().filePath(QStringLiteral("out")));
        h.form->dobreak->click();
        QVERIFY(!lockedWhileRunning.isEmpty());
        QVERIFY(!lockedWhileRunning.contains(false));
        QVERIFY(view->panel->offsetX->isEnabled());
    }

    void detectFillsThePanelAndTheFrameSize()
    {
        h.open(writeLaidOutSheet(h.dir()));
        SheetView* view = openView();
        // The sprites float in their cells, so the simplest grid explains them:
        // cells of the whole 32-pixel period, from the corner, with no gap.
        // The search runs beside the window, which answers meanwhile.
        view->panel->detect->click();
        QTRY_COMPARE(view->panel->frameWidth->value(), 32);
        // The status names the guess, also the only one.
        QVERIFY(view->status->text().startsWith(QStringLiteral("Guess 1 of ")));
        QCOMPARE(h.form->fwidth->value(), 32);
        QCOMPARE(h.form->fheight->value(), 32);
        QCOMPARE(view->panel->offsetX->value(), 0);
        QCOMPARE(view->panel->gapX->value(), 0);
        QVERIFY(view->layout().has_value());
        QCOMPARE(h.form->fsettings->title(), QStringLiteral("Frame settings (break into 6 frames)"));

        h.open(writeSheet(h.dir(), QStringLiteral("noise.bmp"), 64, 32));
        view->panel->detect->click();
        QTRY_COMPARE(view->status->text(), QStringLiteral("No grid found in this sheet."));
        QVERIFY(!view->layout().has_value());
    }

    // Pressing Detect again proposes the next guess, and names it; after the
    // last comes the first again, and the user's own edit starts afresh.
    void detectAgainProposesTheNextGuess()
    {
        h.open(writeStripSheet(h.dir()));
        SheetView* view = openView();
        const std::vector<tessarine::FoundGrid> guesses = tessarine::detectGrids(h.form->sourceBitmap());
        QVERIFY(guesses.size() >= 2);
        view->panel->detect->click();
        QTRY_VERIFY(view->status->text().startsWith(QStringLiteral("Guess 1 of %1: ").arg(guesses.size())));
        view->panel->detect->click();
        QVERIFY(view->status->text().startsWith(QStringLiteral("Guess 2 of %1: ").arg(guesses.size())));
        QCOMPARE(view->panel->frameWidth->value(), int(guesses[1].frameWidth));
        QCOMPARE(view->panel->frameHeight->value(), int(guesses[1].frameHeight));
        QCOMPARE(view->panel->offsetX->value(), int(guesses[1].layout.offsetX));
        QTest::qWait(50);
        view->grab().save(QStringLiteral(TESSARINE_PNG_DIR "/sheet-view-guess-2.png"));
        for (std::size_t k = 2; k <= guesses.size(); ++k)
            view->panel->detect->click();
        QVERIFY(view->status->text().startsWith(QStringLiteral("Guess 1 of ")));
        view->panel->gapX->setValue(3);
        QVERIFY(!view->status->text().startsWith(QStringLiteral("Guess")));
    }

    void everyInputHasANameAndTheTabChainRunsDown()
    {
        h.open(writeSheet(h.dir(), QStringLiteral("walk.bmp"), 320, 32));
        SheetView* view = openView();
        const QList<QWidget*> inputs = {
            view->panel->frameWidth, view->panel->frameHeight, view->panel->offsetX, view->panel->offsetY,
            view->panel->gapX,       view->panel->gapY,        view->panel->useGrid, view->panel->columns,
            view->panel->rows,       view->panel->order,       view->panel->partial, view->panel->skipEmpty};
        QStringList names;
        for (QWidget* w : inputs)
            names.append(w->accessibleName());
        QCOMPARE(names, (QStringList{"Width", "Height", "Offset X", "Offset Y", "Gap X", "Gap Y", "Grid",
                                     "Columns", "Rows", "Order", "Partial cells", "Skip empty cells"}));
        QVERIFY(view->panel->offsetX->toolTip().contains(QStringLiteral("Margin")));
        QVERIFY(view->panel->gapX->toolTip().contains(QStringLiteral("Gap")));
        for (int i = 0; i + 1 < inputs.size(); ++i)
            QVERIFY(inputs[i]->y() <= inputs[i + 1]->y());
    }

    // Clicks and keys made while a run goes wait in the queue; none is
    // applied after the run: no second run, no open dialog, no typed value.
    void inputDuringARunIsDroppedInBothWindows()
    {
        h.open(writeLaidOutSheet(h.dir()));
        SheetView* view = openView();
        const QString out = h.dir().filePath(QStringLiteral("during-run"));
        h.form->spath->setText(out);
        h.form->spattern->setText(QStringLiteral("f#"));
        h.form->fwidth->setValue(50);
        h.form->fheight->setValue(38);
        h.dialogs.openAnswers.append(h.dir().filePath(QStringLiteral("cells.bmp")));
        h.dialogs.sheetAnswers.append(h.dir().filePath(QStringLiteral("cells.bmp")));
        const auto postClick = [](QWidget* w) {
            const QPointF at = QRectF(w->rect()).center();
            for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
                QCoreApplication::postEvent(
                    w, new QMouseEvent(type, at, w->mapToGlobal(at), Qt::LeftButton,
                                       type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                       Qt::NoModifier));
        };
        bool posted = false;
        connect(h.form->pb, &QProgressBar::valueChanged, this, [&] {
            if (std::exchange(posted, true))
                return;
            postClick(h.form->dobreak);
            postClick(h.form->doopen);
            postClick(view->panel->openSheet);
            postClick(view->panel->classic);
            for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
                QCoreApplication::postEvent(view->panel->offsetX,
                                            new QKeyEvent(type, Qt::Key_Up, Qt::NoModifier));
        });
        connect(h.form->pb, &QProgressBar::valueChanged, this,
                [&] { QVERIFY(!view->panel->openSheet->isEnabled()); });
        h.form->dobreak->click();
        QVERIFY(posted);
        QVERIFY(view->panel->openSheet->isEnabled());
        QCOMPARE(QDir(out).entryList(QDir::Files), (QStringList{"f1.bmp", "f2.bmp", "f3.bmp", "f4.bmp"}));
        for (const QString& name : QDir(out).entryList(QDir::Files))
            QVERIFY(QDir(out).remove(name));
        QTest::qWait(50);
        QVERIFY(QDir(out).entryList(QDir::Files).isEmpty());  // no second run
        QCOMPARE(h.dialogs.openAnswers.size(), qsizetype(1)); // no open dialog
        QCOMPARE(h.dialogs.sheetAnswers.size(), qsizetype(1));
        QCOMPARE(view->panel->offsetX->value(), 0);
        QVERIFY(h.dialogs.boxes.isEmpty());
        // Afterwards the same input works.
        postClick(view->panel->classic);
        QCoreApplication::postEvent(view->panel->offsetX,
                                    new QKeyEvent(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier));
        QTest::qWait(50);
        QCOMPARE(view->panel->offsetX->value(), 1);
    }

    // While the main window is collapsed its frame settings, the view's
    // layout among them, cannot be changed, and its box keeps its title.
    void theViewIsLockedWhileTheMainWindowIsCollapsed()
    {
        h.open(writeLaidOutSheet(h.dir()));
        SheetView* view = openView();
        h.form->appcaptionClick();
        QCOMPARE(h.form->fsettings->title(), QStringLiteral("Frame settings"));
        for (QWidget* w : QList<QWidget*>{view->panel->frameWidth, view->panel->offsetX, view->panel->gapY,
                                          view->panel->order, view->panel->skipEmpty, view->panel->detect,
                                          view->panel->classic})
            QVERIFY2(!w->isEnabled(), qPrintable(w->accessibleName()));
        h.open(writeLaidOutSheet(h.dir()));
        QVERIFY(view->panel->offsetX->isEnabled());
        QVERIFY(view->panel->detect->isEnabled());
    }

    // "-" never enlarges: on a sheet smaller than the view, 1:1 is as far out as it goes.
    void zoomingOutNeverEnlarges()
    {
        h.open(writeLaidOutSheet(h.dir()));
        SheetView* view = openView();
        view->resize(900, 640);
        SheetCanvas* canvas = view->canvas;
        // Out from 1:1 through 1:2, 1:4 and 1:8, and there no further, as the
        // small sheet's fit would enlarge it.
        QTest::keyClick(canvas, Qt::Key_1);
        QCOMPARE(view->zoom->level->text(), QStringLiteral("1:1"));
        for (const char* level : {"1:2", "1:4", "1:8", "1:8"}) {
            QTest::keyClick(canvas, Qt::Key_Minus);
            QCOMPARE(view->zoom->level->text(), QString::fromLatin1(level));
        }
        QCOMPARE(canvas->scale(), 0.125);
        view->zoom->zoomOut->click();
        QCOMPARE(canvas->scale(), 0.125);
        // And in again the same way.
        for (const double scale : {0.25, 0.5, 1.0, 2.0}) {
            view->zoom->zoomIn->click();
            QCOMPARE(canvas->scale(), scale);
        }
        QCOMPARE(view->zoom->level->text(), QStringLiteral("2x"));
        QTest::keyClick(canvas, Qt::Key_0);
        const double fit = canvas->scale();
        QCOMPARE(view->zoom->level->text(), QStringLiteral("Fit (%1 %)").arg(int(100 * fit)));
        QTest::keyClick(canvas, Qt::Key_Minus);
        QCOMPARE(canvas->scale(), fit - 1);
    }

    void combosAreNamedByTheirLabelsAndTheTabChainReadsTheRows()
    {
        h.open(writeSheet(h.dir(), QStringLiteral("walk.bmp"), 320, 32));
        SheetView* view = openView();
        view->panel->order->setCurrentIndex(1);
        QAccessibleInterface* order = QAccessible::queryAccessibleInterface(view->panel->order);
        QCOMPARE(order->text(QAccessible::Name), QStringLiteral("Order"));
        QCOMPARE(order->text(QAccessible::Value), QStringLiteral("Columns"));
        QCOMPARE(QAccessible::queryAccessibleInterface(view->panel->partial)->text(QAccessible::Name),
                 QStringLiteral("Partial cells"));

        // The zoom over the picture, the animation under it, then the panel beside them.
        const QList<QWidget*> zoom = {view->zoom->fit, view->zoom->actualSize, view->zoom->zoomOut,
                                      view->zoom->zoomIn};
        const QList<QWidget*> bar = {view->animation->playButton, view->animation->framesPerSecond,
                                     view->animation->frames};
        const QList<QWidget*> panel = {
            view->panel->openSheet,  view->panel->cellsMode,   view->panel->spritesMode,
            view->panel->frameWidth, view->panel->frameHeight, view->panel->offsetX,
            view->panel->offsetY,    view->panel->gapX,        view->panel->gapY,
            view->panel->useGrid,    view->panel->columns,     view->panel->rows,
            view->panel->order,      view->panel->partial,     view->panel->skipEmpty,
            view->panel->pickColour, view->panel->keepNumbers, view->panel->mergeWithin,
            view->panel->align,      view->panel->frameFormat, view->panel->atlasFormat,
            view->panel->detect,     view->panel->classic};
        const QList<QWidget*> expected = zoom + QList<QWidget*>{view->canvas} + bar + panel;
        QList<QWidget*> chain;
        for (QWidget* w = view->zoom->fit->nextInFocusChain(); chain.size() < expected.size() - 1;
             w = w->nextInFocusChain())
            if (expected.contains(w) && !chain.contains(w))
                chain.append(w);
        QCOMPARE(chain, expected.mid(1));
        // The zoom is over the picture, the animation under it, both left of the panel.
        const auto at = [&](QWidget* w) { return w->mapTo(view, QPoint()); };
        QVERIFY(at(view->zoom->zoomIn).y() + view->zoom->zoomIn->height() <= at(view->canvas).y());
        QVERIFY(at(view->animation->playButton).y() >= at(view->canvas).y() + view->canvas->height());
        QVERIFY(at(view->zoom->zoomIn).x() > at(view->zoom->zoomOut).x());
        QVERIFY(at(view->animation).x() + view->animation->width() < at(view->panel->openSheet).x());
        // The panel is laid out as the chain reads: each one below, or on the
        // same row to the right of, the one before.
        for (qsizetype i = 1; i < panel.size(); ++i) {
            const QPoint a = at(panel[i - 1]), b = at(panel[i]);
            QVERIFY2(b.y() > a.y() || (b.y() == a.y() && b.x() > a.x()),
                     qPrintable(panel[i]->accessibleName()));
        }
    }

    // The Sprites mode cuts every sprite, the main window's caption and run
    // follow it, and leaving it returns to the cells.
    void theSpritesModeCutsEverySpriteAndLeavingItReturnsToTheCells()
    {
        h.open(writeLaidOutSheet(h.dir()));
        SheetView* view = openView();
        QCOMPARE(view->panel->spritesMode->accessibleName(), QStringLiteral("Sprites"));
        QCOMPARE(view->panel->mergeWithin->accessibleName(), QStringLiteral("Merge within"));
        QCOMPARE(view->panel->align->accessibleName(), QStringLiteral("Align"));
        QVERIFY(!view->panel->mergeWithin->isEnabled());
        view->panel->spritesMode->click();
        QVERIFY(view->sprites().has_value());
        QVERIFY(!view->layout().has_value());
        QVERIFY(view->panel->mergeWithin->isEnabled());
        QVERIFY(!view->panel->offsetX->isEnabled());
        QCOMPARE(view->status->text(), QStringLiteral("5 sprites in frames of 14 x 20 pixels"));
        QCOMPARE(view->panel->frameWidth->value(), 14);
        // The main window's boxes show the sprites' size, locked, as the view's do.
        QCOMPARE(h.form->fwidth->value(), 14);
        QCOMPARE(h.form->fheight->value(), 20);
        QVERIFY(h.form->fwidth->isReadOnly() && h.form->fheight->isReadOnly());
        QCOMPARE(h.form->fsettings->title(), QStringLiteral("Frame settings (break into 5 frames)"));
        QCOMPARE(qsizetype(h.form->im->drawnFrames().size()), qsizetype(5));
        // Sprites 2 pixels apart across the gaps are one at a merge distance of 20.
        view->resize(900, 640);
        view->grab().save(QStringLiteral(TESSARINE_PNG_DIR "/sheet-view-sprites.png"));
        view->panel->mergeWithin->setValue(20);
        QCOMPARE(view->status->text(), QStringLiteral("1 sprite in frames of 78 x 52 pixels"));
        view->panel->mergeWithin->setValue(0);
        view->panel->align->setCurrentIndex(2);
        QCOMPARE(view->sprites()->align, tessarine::SpriteAlign::topLeft);

        const QString out = h.dir().filePath(QStringLiteral("sprites"));
        h.form->spath->setText(out);
        h.form->spattern->setText(QStringLiteral("s#"));
        h.form->dobreak->click();
        QVERIFY(h.dialogs.boxes.isEmpty());
        QCOMPARE(QDir(out).entryList(QDir::Files).size(), qsizetype(5));
        const tessarine::Bitmap first =
            tessarine::readBmp(tessarine::readFileBytes(QFile::encodeName(out + "/s1.bmp").toStdString()));
        QCOMPARE(first.width(), 14);
        QCOMPARE(first.height(), 20);
        QCOMPARE(first.pixel(0, 0), h.form->sourceBitmap().pixel(12, 9));

        view->panel->cellsMode->click();
        QVERIFY(!view->sprites().has_value());
        QVERIFY(!view->layout().has_value());
        QVERIFY(view->panel->offsetX->isEnabled());
        QCOMPARE(view->panel->frameWidth->value(), 76);
        QCOMPARE(view->status->text(), QStringLiteral("1 frame of 76 x 76 pixels"));
        // Back to the cells, the boxes hold the size they held before, and take typing.
        QCOMPARE(h.form->fwidth->value(), 76);
        QVERIFY(!h.form->fwidth->isReadOnly());
    }

    // None by default; a format chosen, a run from the window writes the
    // pattern's name without its number and the format's extension next to
    // the frames, listing them, and referring to the sheet where the engine
    // loads it from the file's folder.
    void aRunWritesTheAtlasOfTheFormatChosen()
    {
        h.open(writeLaidOutSheet(h.dir()));
        SheetView* view = openView();
        QComboBox* format = view->panel->atlasFormat;
        QCOMPARE(format->accessibleName(), QStringLiteral("Write an atlas"));
        QCOMPARE(format->currentText(), QStringLiteral("None"));
        QStringList offered;
        for (int i = 0; i < format->count(); ++i)
            offered.append(format->itemText(i));
        QCOMPARE(offered, QStringList({"None", "JSON", "Godot", "Tiled", "libGDX", "Starling"}));
        setLayout(view);
        const QString out = h.dir().filePath(QStringLiteral("atlas"));
        h.form->spath->setText(out);
        h.form->spattern->setText(QStringLiteral("cell ##"));
        h.form->dobreak->click();
        QCOMPARE(QDir(out).entryList(QDir::Files).size(), qsizetype(5));
        const struct {
            const char* format;
            const char* file;
            const char* holds;
        } cases[] = {
            {"JSON", "cell.json", "\"image\": \"cells.bmp\""},
            {"Godot", "cell.tres", "path=\"../cells.bmp\""},
            {"Tiled", "cell.tsx", "source=\"../cells.bmp\""},
            {"libGDX", "cell.atlas", "cell 05\nbounds: 68, 36, 30, 30"},
            {"Starling", "cell.xml", "name=\"cell 05\""},
        };
        for (const auto& c : cases) {
            format->setCurrentText(QString::fromLatin1(c.format));
            h.form->dobreak->click();
            QVERIFY2(h.dialogs.boxes.isEmpty(), c.format);
            QFile atlas(out + QLatin1Char('/') + QLatin1String(c.file));
            QVERIFY2(atlas.open(QIODevice::ReadOnly), c.file);
            QVERIFY2(atlas.readAll().contains(c.holds), c.file);
        }
        QCOMPARE(QDir(out).entryList(QDir::Files).size(), qsizetype(10));
    }

    // "Open sheet..." takes a PNG sheet as "Open a bitmap" takes a BMP one,
    // even while the main window is collapsed; with "Same as the sheet" its
    // frames are PNG files named .png, and "BMP" makes them bitmaps again.
    void openingAPngSheetFromTheViewFillsTheWindowAndWritesPngFrames()
    {
        QTest::keyClick(h.form.get(), Qt::Key_L, Qt::ControlModifier);
        SheetView* view = h.form->sheetView();
        QVERIFY(!view->panel->frameWidth->isEnabled()); // collapsed, no sheet
        QVERIFY(view->panel->openSheet->isEnabled());
        QCOMPARE(view->panel->frameFormat->accessibleName(), QStringLiteral("Frame format"));
        QCOMPARE(view->panel->frameFormat->currentText(), QStringLiteral("Same as the sheet"));
        const QString sheet = writePngSheet(h.dir(), QStringLiteral("walk.sheet"));
        h.dialogs.sheetAnswers.append(sheet);
        view->panel->openSheet->click();
        QVERIFY(h.dialogs.boxes.isEmpty());
        QCOMPARE(h.form->sourceBitmap().width(), 64);
        QVERIFY(h.form->im->isVisible());
        QVERIFY(h.form->dobreak->isEnabled());
        QVERIFY(view->panel->frameWidth->isEnabled());
        QCOMPARE(h.form->spath->text(), h.dir().path() + QLatin1Char('/'));
        QCOMPARE(h.form->spattern->text(), QStringLiteral("walk ##"));
        QCOMPARE(h.form->fwidth->value(), 16);
        QCOMPARE(h.form->fheight->value(), 16);
        QCOMPARE(h.form->fsettings->title(), QStringLiteral("Frame settings (break into 4 frames)"));
        QCOMPARE(view->status->text(), QStringLiteral("4 frames of 16 x 16 pixels"));
        QCOMPARE(firstFrameName(*h.form), h.dir().path() + QStringLiteral("/walk 01.png"));

        const QString out = h.dir().filePath(QStringLiteral("frames"));
        h.form->spath->setText(out);
        h.form->dobreak->click();
        QVERIFY(h.dialogs.boxes.isEmpty());
        QCOMPARE(QDir(out).entryList(QDir::Files),
                 QStringList({"walk 01.png", "walk 02.png", "walk 03.png", "walk 04.png"}));
        QVERIFY(isPngFile(out + QStringLiteral("/walk 04.png")));
        const tessarine::Bitmap frame =
            tessarine::loadSheet(QFile::encodeName(out).toStdString() + "/walk 02.png");
        QCOMPARE(frame.pixel(3, 5), h.form->sourceBitmap().pixel(16 + 3, 5));

        view->panel->frameFormat->setCurrentText(QStringLiteral("BMP"));
        QCOMPARE(firstFrameName(*h.form), out + QStringLiteral("/walk 01.bmp"));
        h.form->dobreak->click();
        QVERIFY(h.dialogs.boxes.isEmpty());
        QVERIFY(QFile::exists(out + QStringLiteral("/walk 04.bmp")));
        QVERIFY(!isPngFile(out + QStringLiteral("/walk 04.bmp")));
    }

    // A file dropped on the view opens as its sheet, a BMP sheet too; one the
    // readers refuse is named in the box, and the main window's own open
    // still takes bitmaps only.
    void aDropOnTheViewOpensTheSheet()
    {
        QTest::keyClick(h.form.get(), Qt::Key_L, Qt::ControlModifier);
        SheetView* view = h.form->sheetView();
        bool accepted = false;
        const QString png = writePngSheet(h.dir(), QStringLiteral("walk.png"));
        drop(view, {QUrl::fromLocalFile(png)}, &accepted);
        QVERIFY(accepted);
        QCOMPARE(h.form->sourceBitmap().width(), 64);
        QCOMPARE(view->status->text(), QStringLiteral("4 frames of 16 x 16 pixels"));

        const QString broken = h.dir().filePath(QStringLiteral("broken.png"));
        writeBytes(broken, QByteArray("\x89PNG\r\n\x1a\n", 8));
        drop(view, {QUrl::fromLocalFile(broken)}, &accepted);
        QCOMPARE(h.dialogs.boxes.size(), qsizetype(1));
        QCOMPARE(h.dialogs.boxes[0].text,
                 QStringLiteral("Invalid image! It should be a BMP, PNG, GIF, TGA or WebP sheet.\n\n") +
                     broken);
        QCOMPARE(h.form->sourceBitmap().width(), 64); // the sheet open stays

        drop(view, {QUrl::fromLocalFile(writeSheet(h.dir(), QStringLiteral("strip.bmp"), 320, 32))},
             &accepted);
        QCOMPARE(h.form->sourceBitmap().width(), 320);
        QCOMPARE(h.form->spattern->text(), QStringLiteral("strip ##"));
        QCOMPARE(firstFrameName(*h.form), h.dir().path() + QStringLiteral("/strip 01.bmp"));

        h.open(png);
        QCOMPARE(h.dialogs.boxes.size(), qsizetype(2));
        QCOMPARE(h.dialogs.boxes[1].text,
                 QStringLiteral("Invalid image! It should be only a bitmap.\n\n") + png);
    }

    // A file given at start, or dropped on the main window: a BMP opens there
    // as "Open a bitmap" opens it, a PNG through the sheet view; a file no
    // reader takes keeps the main window's error box.
    void aFileGivenAtStartOrDroppedOpensByItsContent()
    {
        const QString bmp = writeSheet(h.dir(), QStringLiteral("walk.bmp"), 320, 32);
        h.form->openFile(bmp);
        QCOMPARE(h.form->sourceBitmap().width(), 320);
        QCOMPARE(h.form->spattern->text(), QStringLiteral("walk ##"));
        QVERIFY(!h.form->sheetView() || !h.form->sheetView()->isVisible());
        const QString png = writePngSheet(h.dir(), QStringLiteral("jump.sheet"));
        h.form->openFile(png);
        SheetView* view = h.form->sheetView();
        QVERIFY(view && view->isVisible());
        QCOMPARE(h.form->sourceBitmap().width(), 64);
        QCOMPARE(h.form->spattern->text(), QStringLiteral("jump ##"));
        QCOMPARE(firstFrameName(*h.form), h.dir().path() + QStringLiteral("/jump 01.png"));

        bool accepted = false;
        drop(h.form.get(), {QUrl::fromLocalFile(bmp)}, &accepted);
        QCOMPARE(h.form->sourceBitmap().width(), 320);
        const QString other = writePngSheet(h.dir(), QStringLiteral("run.png"));
        drop(h.form.get(), {QUrl::fromLocalFile(other)}, &accepted);
        QVERIFY(accepted);
        QCOMPARE(h.form->spattern->text(), QStringLiteral("run ##"));
        QVERIFY(h.dialogs.boxes.isEmpty());
        // GIF, TGA and WebP sheets go to the view as PNG ones do.
        for (const char* sheet : {"chi.gif", "la.tga", "flower2.webp"}) {
            drop(h.form.get(),
                 {QUrl::fromLocalFile(QStringLiteral(TESSARINE_MORE_FORMATS_DIR "/") + QLatin1String(sheet))},
                 &accepted);
            QCOMPARE(h.form->spattern->text(),
                     QFileInfo(QLatin1String(sheet)).completeBaseName() + QStringLiteral(" ##"));
        }
        QCOMPARE(h.form->sourceBitmap().width(), 300);
        const QString text = h.dir().filePath(QStringLiteral("notes.txt"));
        writeBytes(text, "not a sheet");
        drop(h.form.get(), {QUrl::fromLocalFile(text)}, &accepted);
        QCOMPARE(h.dialogs.boxes.size(), qsizetype(1));
        QCOMPARE(h.dialogs.boxes[0].text,
                 QStringLiteral("Invalid image! It should be only a bitmap.\n\n") + text);
    }

    // "Open sheet..." holds the sheets opened last, newest first; one gone is
    // dropped, and the status line says so; one chosen opens.
    void theRecentSheetsOpenFromOpenSheetsMenu()
    {
        const QString walk = writeSheet(h.dir(), QStringLiteral("walk.bmp"), 320, 32);
        const QString strip = writeSheet(h.dir(), QStringLiteral("strip.bmp"), 64, 32);
        const QString gone = writeSheet(h.dir(), QStringLiteral("gone.bmp"), 64, 32);
        for (const QString& sheet : {gone, strip, walk})
            h.open(sheet);
        SheetView* view = openView();
        QFile::remove(gone);
        QMenu* menu = view->panel->recentSheetsMenu;
        QCOMPARE(view->panel->openSheet->menu(), menu);
        emit menu->aboutToShow();
        QStringList offered;
        for (const QAction* action : menu->actions())
            offered.append(action->text());
        QCOMPARE(offered, QStringList({walk, strip}));
        QVERIFY2(view->status->text().contains(QStringLiteral("gone.bmp")), qPrintable(view->status->text()));
        menu->actions()[1]->trigger();
        QCOMPARE(h.form->sourceBitmap().width(), 64);
        QCOMPARE(h.form->spattern->text(), QStringLiteral("strip ##"));
        QCOMPARE(recentSheets(), QStringList({strip, walk}));
        // Ten are kept.
        for (int k = 0; k < 12; ++k)
            h.open(writeSheet(h.dir(), QStringLiteral("s%1.bmp").arg(k), 32, 32));
        QCOMPARE(recentSheets().size(), qsizetype(recentSheetsKept));
        QCOMPARE(recentSheets().front(), h.dir().filePath(QStringLiteral("s11.bmp")));
    }

    // The view's frame format, atlas format, frames per second, zoom, size
    // and place stay for the next run; the main window still opens a sheet
    // exactly as it always does.
    void theViewsChoicesStayForTheNextRun()
    {
        h.open(writeSheet(h.dir(), QStringLiteral("walk.bmp"), 320, 32));
        SheetView* view = openView();
        QVERIFY(QTest::qWaitForWindowExposed(view));
        view->panel->frameFormat->setCurrentText(QStringLiteral("PNG"));
        view->panel->atlasFormat->setCurrentText(QStringLiteral("Tiled"));
        view->animation->framesPerSecond->setValue(24);
        view->zoom->actualSize->click();
        view->zoom->zoomIn->click();
        view->setGeometry(QRect(QPoint(220, 30), QSize(560, 600)));
        const QRect placed = view->geometry();
        // The next run: the window made again.
        h.form.reset();
        h.form = std::make_unique<TForm1>(h.dialogs);
        h.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(h.form.get()));
        h.open(writeSheet(h.dir(), QStringLiteral("next.bmp"), 64, 32));
        QCOMPARE(h.form->spattern->text(), QStringLiteral("next ##"));
        QCOMPARE(h.form->fwidth->value(), 32);
        view = openView();
        QCOMPARE(view->panel->frameFormat->currentText(), QStringLiteral("PNG"));
        QCOMPARE(view->panel->atlasFormat->currentText(), QStringLiteral("Tiled"));
        QCOMPARE(view->animation->framesPerSecond->value(), 24);
        QCOMPARE(view->canvas->zoom(), 2);
        QCOMPARE(view->geometry(), placed);
        QCOMPARE(firstFrameName(*h.form), h.dir().path() + QStringLiteral("/next 01.png"));
    }

    void theViewOpensBesideTheMainWindowOnTheScreen()
    {
        h.open(writeSheet(h.dir(), QStringLiteral("walk.bmp"), 320, 32));
        SheetView* view = openView();
        QVERIFY(QTest::qWaitForWindowExposed(view));
        const QRect screen = h.form->screen()->availableGeometry();
        QVERIFY(!view->frameGeometry().intersects(h.form->frameGeometry()));
        QVERIFY(screen.contains(view->frameGeometry()));
        QVERIFY(screen.contains(h.form->frameGeometry()));
        // It takes the room's height, so that the panel need not scroll; after
        // Detect the panel's top is still in sight.
        QCOMPARE(view->frameGeometry().height(), std::min(screen.height(), int(SheetView::largestHeight)));
        view->panel->detect->click();
        QTRY_VERIFY(view->panel->detect->isEnabled());
        QVERIFY(view->panel->openSheet->visibleRegion().boundingRect().height() ==
                view->panel->openSheet->height());
        QVERIFY(!view->panel->cellsMode->visibleRegion().isEmpty());
    }

    // What a screen reader reads: the status line by what it says, the
    // readouts with their text, and no unnamed stop in the Tab chain.
    void theReadoutsAreReadWithTheirText()
    {
        SheetView* view = nullptr;
        h.form->showSheetView(true);
        view = h.form->sheetView();
        QCOMPARE(view->zoom->level->text(), QString()); // no sheet, no scale
        QVERIFY(h.form->im->toolTip().contains(QStringLiteral("Ctrl+L")));
        h.open(writeSheet(h.dir(), QStringLiteral("walk.bmp"), 320, 32));
        QVERIFY(!view->status->text().isEmpty());
        QCOMPARE(view->status->accessibleName(), view->status->text());
        QVERIFY(view->zoom->level->accessibleName().startsWith(QStringLiteral("Zoom Fit (")));
        QCOMPARE(view->animation->frameNumber->accessibleName(),
                 QStringLiteral("Animation, ") + view->animation->frameNumber->text());
        QVERIFY(view->status->toolTip().isEmpty());
        for (const QScrollArea* area : view->findChildren<QScrollArea*>())
            QVERIFY(!(area->focusPolicy() & Qt::TabFocus));
    }

    // The frame format and the atlas stay from sheet to sheet, and say so.
    void choicesKeptFromAnEarlierSheetAreShown()
    {
        h.open(writeSheet(h.dir(), QStringLiteral("walk.bmp"), 320, 32));
        SheetView* view = openView();
        QVERIFY(!view->status->text().contains(QStringLiteral("frames,")));
        view->panel->frameFormat->setCurrentIndex(2);
        view->panel->atlasFormat->setCurrentText(QStringLiteral("Godot"));
        h.open(writeSheet(h.dir(), QStringLiteral("next.bmp"), 64, 32));
        QVERIFY2(view->status->text().endsWith(QStringLiteral("\nPNG frames, Godot atlas")),
                 qPrintable(view->status->text()));
        view->panel->frameFormat->setCurrentIndex(0);
        view->panel->atlasFormat->setCurrentIndex(0);
        QVERIFY(!view->status->text().contains(QStringLiteral("\n")));
    }

    // The run goes on a thread of its own: both windows repaint, their inputs
    // stay off, Esc ends it after the frame in progress, and the view says
    // how many frames were written.
    void aRunKeepsBothWindowsLiveAndEscCancelsIt()
    {
        h.open(writeSheet(h.dir(), QStringLiteral("big.bmp"), 256, 256));
        SheetView* view = openView();
        QVERIFY(QTest::qWaitForWindowExposed(view));
        const QString out = h.dir().filePath(QStringLiteral("cancelled"));
        h.form->spath->setText(out);
        h.form->spattern->setText(QStringLiteral("f#####"));
        h.form->fwidth->setValue(1);
        h.form->fheight->setValue(1); // 65536 frames: far longer than the checks below
        int paints = 0;
        PaintCounter counter(view, &paints);
        bool lockedDuringRun = false, paintedDuringRun = false;
        int positionDuringRun = 0;
        QTimer::singleShot(0, this, [&] {
            lockedDuringRun = !view->panel->offsetX->isEnabled() && !h.form->fwidth->isEnabled();
            paints = 0;
            view->update();
            QTimer::singleShot(100, this, [&] {
                paintedDuringRun = paints > 0;
                positionDuringRun = h.form->pb->value();
                h.form->pb->grab().save(QStringLiteral(TESSARINE_PNG_DIR "/progress-during-run.png"));
                QTest::keyClick(view, Qt::Key_Escape);
            });
        });
        h.form->dobreak->click();
        QVERIFY(lockedDuringRun);
        QVERIFY(paintedDuringRun);
        QVERIFY(positionDuringRun > 0);
        const qsizetype written = QDir(out).entryList(QDir::Files).size();
        QVERIFY(written > 0 && written < 65536);
        QCOMPARE(view->status->text(),
                 QStringLiteral("Cancelled: %1 frames written to %2").arg(written).arg(out));
        QVERIFY(h.dialogs.boxes.isEmpty());
        QVERIFY(view->panel->offsetX->isEnabled());
        QVERIFY(
            QDir(out).entryList(QDir::Hidden | QDir::Files).filter(QStringLiteral(".tessarine-")).isEmpty());
        view->grab().save(QStringLiteral(TESSARINE_PNG_DIR "/sheet-view-cancelled.png"));

        // A whole run says so too.
        h.form->fwidth->setValue(128);
        h.form->fheight->setValue(128);
        h.form->dobreak->click();
        QCOMPARE(view->status->text(), QStringLiteral("4 frames written to %1").arg(out));
    }

    // Closing the window during a run ends the run the same way, then the window.
    void closingTheWindowDuringARunCancelsIt()
    {
        h.open(writeSheet(h.dir(), QStringLiteral("big.bmp"), 256, 256));
        const QString out = h.dir().filePath(QStringLiteral("closed"));
        h.form->spath->setText(out);
        h.form->spattern->setText(QStringLiteral("f#####"));
        h.form->fwidth->setValue(1);
        h.form->fheight->setValue(1);
        QTimer::singleShot(50, this, [&] { h.form->close(); });
        h.form->dobreak->click();
        QVERIFY(QDir(out).entryList(QDir::Files).size() < 65536);
        QTRY_VERIFY(!h.form->isVisible());
    }

    // What a slot of the view throws ends in the main window's error box,
    // through its dialogs, and the view goes on.
    void whatAViewSlotThrowsReachesTheDialogs()
    {
        h.open(writeSheet(h.dir(), QStringLiteral("walk.bmp"), 320, 32));
        SheetView* view = openView();
        const QMetaObject::Connection thrower = connect(
            view, &SheetView::layoutChanged, this, [] { throw std::runtime_error("a fault in the view"); });
        view->panel->classic->click();
        disconnect(thrower);
        QCOMPARE(h.dialogs.boxes.size(), qsizetype(1));
        QCOMPARE(h.dialogs.boxes[0].caption, QStringLiteral("Tessarine  by Orvald"));
        QCOMPARE(h.dialogs.boxes[0].text, QStringLiteral("a fault in the view."));
    }
};

QTEST_MAIN(SheetViewTest)
#include "sheet_view_test.moc"
