#include "frame_export/frame_scan.h"
#include "graphics/file_bytes.h"
#include "main_window/preview.h"
#include "main_window/sheet_view.h"
#include "main_window/spin_edit.h"
#include "tests/main_window/window_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QSpinBox>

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

} // namespace

class SheetViewTest : public QObject {
    Q_OBJECT

  private:
    WindowHarness h;

    SheetView* openView()
    {
        QTest::mouseDClick(h.form->im, Qt::LeftButton, {}, h.form->im->rect().center());
        return h.form->sheetView();
    }

    // Margin 4, gap 2, 30 x 30 frames, empty cells skipped.
    void setLayout(SheetView* view)
    {
        view->frameWidth->setValue(30);
        view->frameHeight->setValue(30);
        view->offsetX->setValue(4);
        view->offsetY->setValue(4);
        view->gapX->setValue(2);
        view->gapY->setValue(2);
        view->skipEmpty->setChecked(true);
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
        QCOMPARE(view->frameWidth->value(), 32);
        QCOMPARE(view->frameHeight->value(), 32);
        QCOMPARE(view->status->text(), QStringLiteral("10 frames of 32 x 32 pixels"));
    }

    void theFrameSizeFollowsBothWays()
    {
        h.open(writeSheet(h.dir(), QStringLiteral("walk.bmp"), 320, 32));
        SheetView* view = openView();
        h.form->fwidth->setValue(16);
        QCOMPARE(view->frameWidth->value(), 16);
        view->frameHeight->setValue(8);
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
        view->zoomIn->click();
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
        QCOMPARE(view->offsetX->value(), 0);
        QVERIFY(!view->skipEmpty->isChecked());
        QCOMPARE(view->frameWidth->value(), 32);
        QCOMPARE(h.form->fsettings->title(), QStringLiteral("Frame settings (break into 10 frames)"));

        view->gapX->setValue(1);
        view->classic->click();
        QVERIFY(!view->layout());

        QList<bool> lockedWhileRunning;
        connect(h.form->pb, &QProgressBar::valueChanged, this, [&] {
            lockedWhileRunning.append(!view->offsetX->isEnabled() && !view->frameWidth->isEnabled());
        });
        h.form->spath->setText(h.dir().filePath(QStringLiteral("out")));
        h.form->dobreak->click();
        QVERIFY(!lockedWhileRunning.isEmpty());
        QVERIFY(!lockedWhileRunning.contains(false));
        QVERIFY(view->offsetX->isEnabled());
    }

    void detectFillsThePanelAndTheFrameSize()
    {
        h.open(writeLaidOutSheet(h.dir()));
        SheetView* view = openView();
        // The sprites float in their cells, so the simplest grid explains them:
        // cells of the whole 32-pixel period, from the corner, with no gap.
        view->detect->click();
        QCOMPARE(view->frameWidth->value(), 32);
        QCOMPARE(h.form->fwidth->value(), 32);
        QCOMPARE(h.form->fheight->value(), 32);
        QCOMPARE(view->offsetX->value(), 0);
        QCOMPARE(view->gapX->value(), 0);
        QVERIFY(view->layout().has_value());
        QCOMPARE(h.form->fsettings->title(), QStringLiteral("Frame settings (break into 6 frames)"));

        h.open(writeSheet(h.dir(), QStringLiteral("noise.bmp"), 64, 32));
        view->detect->click();
        QCOMPARE(view->status->text(), QStringLiteral("No grid found in this sheet."));
        QVERIFY(!view->layout().has_value());
    }

    void everyInputHasANameAndTheTabChainRunsDown()
    {
        h.open(writeSheet(h.dir(), QStringLiteral("walk.bmp"), 320, 32));
        SheetView* view = openView();
        const QList<QWidget*> inputs = {view->frameWidth, view->frameHeight, view->offsetX, view->offsetY,
                                        view->gapX,       view->gapY,        view->useGrid, view->columns,
                                        view->rows,       view->order,       view->partial, view->skipEmpty};
        QStringList names;
        for (QWidget* w : inputs)
            names.append(w->accessibleName());
        QCOMPARE(names, (QStringList{"Width", "Height", "Offset X", "Offset Y", "Gap X", "Gap Y", "Grid",
                                     "Columns", "Rows", "Order", "Partial cells", "Skip empty cells"}));
        QVERIFY(view->offsetX->toolTip().contains(QStringLiteral("Margin")));
        QVERIFY(view->gapX->toolTip().contains(QStringLiteral("Gap")));
        for (int i = 0; i + 1 < inputs.size(); ++i)
            QVERIFY(inputs[i]->y() <= inputs[i + 1]->y());
    }
};

QTEST_MAIN(SheetViewTest)
#include "sheet_view_test.moc"
