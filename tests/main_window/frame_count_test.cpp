/*
 * Drives the main window through WindowHarness, which init starts and cleanup stops around every
 * test. The tests cover how the frame settings caption counts frames, how a refused run is
 * reported, how clicking the title resets the caption, and how the folder browser fills the
 * destination. They also cover the rectangles and numbers the preview overlay draws, and how drops
 * open files. Each test writes a BMP sheet into the harness's folder and opens it, then sets the
 * form's boxes. It then reads back captions, drawn frames and the message boxes the fake dialogs
 * recorded. Each data-driven test pairs a _data method with the test of the same name, as QtTest
 * requires.
 */
#include "frame_export/plan/frame_scan.h"
#include "main_window/caption_label.h"
#include "main_window/preview.h"
#include "main_window/spin_edit.h"
#include "tests/main_window/window_fixture.h"

#include <QGroupBox>

using namespace window_test;

class FrameCountTest : public QObject {
    Q_OBJECT

  private:
    WindowHarness h;

    // Reads the group box's title, where the window shows the count, e.g. "Frame settings (break
    // into 10 frames)".
    QString frameCaption() const { return h.form->fsettings->title(); }

  private slots:
    void init() { h.start(); }
    void cleanup() { h.stop(); }

    // Each row gives a sheet size, the texts typed into the width and height boxes, and the
    // caption expected. A row with both texts empty leaves the boxes as the window set them on
    // opening. A negative width is counted rather than refused: 100 / -10 times 100 / 10 shows as
    // -100 frames.
    void captionCountsTheFrames_data()
    {
        QTest::addColumn<int>("sheetWidth");
        QTest::addColumn<int>("sheetHeight");
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("height");
        QTest::addColumn<QString>("caption");
        QTest::newRow("as opened") << 320 << 32 << ""
                                   << ""
                                   << "Frame settings (break into 10 frames)";
        QTest::newRow("30 x 30") << 100 << 100 << "30"
                                 << "30"
                                 << "Frame settings (break into 10 frames)";
        QTest::newRow("negative width") << 100 << 100 << "-10"
                                        << "10"
                                        << "Frame settings (break into -100 frames)";
        QTest::newRow("cleared box keeps the count") << 100 << 100 << "30"
                                                     << ""
                                                     << "Frame settings (break into 3 frames)";
    }

    void captionCountsTheFrames()
    {
        QFETCH(int, sheetWidth);
        QFETCH(int, sheetHeight);
        QFETCH(QString, width);
        QFETCH(QString, height);
        QFETCH(QString, caption);
        h.open(writeSheet(h.dir(), QStringLiteral("sheet.bmp"), sheetWidth, sheetHeight));
        // The boxes are only touched when a row gives text, so the "as opened" row checks the size
        // the window chose itself.
        if (!width.isEmpty() || !height.isEmpty()) {
            h.form->fwidth->setText(width);
            h.form->fheight->setText(height);
        }
        QCOMPARE(frameCaption(), caption);
    }

    // The box takes -10; it is the run that refuses the settings, with exactly one message box,
    // which the fake dialogs record instead of showing it.
    void aNegativeWidthIsRefusedByTheRun()
    {
        h.open(writeSheet(h.dir(), QStringLiteral("sheet.bmp"), 100, 100));
        h.form->fwidth->setValue(-10);
        h.form->fheight->setValue(10);
        h.form->dobreak->click();
        QCOMPARE(h.dialogs.boxes.size(), 1);
        QCOMPARE(h.dialogs.boxes[0].text,
                 QStringLiteral("No frames can be taken from this image with the specified settings"));
    }

    void theTitleResetsTheCaptionAndReopeningKeepsIt()
    {
        const QString sheet = writeSheet(h.dir(), QStringLiteral("walk.bmp"), 320, 32);
        h.open(sheet);
        QCOMPARE(frameCaption(), QStringLiteral("Frame settings (break into 10 frames)"));
        // A click at (5, 5) on the title label drops the count from the caption, and opening the
        // same sheet again does not bring it back.
        QTest::mouseClick(h.form->appcaption, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(frameCaption(), QStringLiteral("Frame settings"));
        h.open(sheet);
        QCOMPARE(frameCaption(), QStringLiteral("Frame settings"));
    }

    void theFolderBrowserSetsTheDestination()
    {
        h.open(writeSheet(h.dir(), QStringLiteral("walk.bmp"), 320, 32));
        const QString before = h.form->spath->text();
        // A cancelled browse (nullopt) must leave the destination as it was; the fake dialogs hand
        // out the queued answers in order, one per click.
        h.dialogs.folderAnswers.append(std::nullopt);
        h.form->spathd->click();
        QCOMPARE(h.form->spath->text(), before);
        h.dialogs.folderAnswers.append(QStringLiteral("/chosen/folder"));
        h.form->spathd->click();
        QCOMPARE(h.form->spath->text(), QStringLiteral("/chosen/folder"));
    }

    // Expected rectangles are in preview coordinates. A sheet that fits is drawn 1:1 and centred:
    // 100 x 60 in 250 x 67 sits at (150 / 2, 7 / 2 rounded down) = (75, 3). The 300 x 134 sheet is
    // halved to 150 x 67 at x = (250 - 150) / 2 = 50. Numbers start at the first index and wrap
    // after 65535 to 00.
    void theOverlayOutlinesTheRunsFrames_data()
    {
        // In the expanded window's 250 x 67 preview; rectangles in the view.
        QTest::addColumn<int>("sheetWidth");
        QTest::addColumn<int>("sheetHeight");
        QTest::addColumn<int>("frameWidth");
        QTest::addColumn<int>("frameHeight");
        QTest::addColumn<int>("firstIndex");
        QTest::addColumn<QRectF>("picture");
        QTest::addColumn<QList<QRectF>>("frames");
        QTest::addColumn<QStringList>("numbers");
        QTest::newRow("a fitting sheet stays 1:1 and centred, its frames past the edge too")
            << 250 << 60 << 200 << 30 << 1 << QRectF(0, 3, 250, 60)
            << QList<QRectF>{{0, 3, 200, 30}, {200, 3, 200, 30}} << QStringList{"01", "02"};
        QTest::newRow("100 x 60 in 30 x 30")
            << 100 << 60 << 30 << 30 << 1 << QRectF(75, 3, 100, 60)
            << QList<QRectF>{{75, 3, 30, 30},  {105, 3, 30, 30}, {135, 3, 30, 30},
                             {165, 3, 30, 30}, {75, 33, 30, 30}, {105, 33, 30, 30}}
            << QStringList{"01", "02", "03", "04", "05", "06"};
        QTest::newRow("a larger sheet shrunk to half, numbers wrapping")
            << 300 << 134 << 150 << 67 << 65535 << QRectF(50, 0, 150, 67)
            << QList<QRectF>{{50, 0, 75, 33.5},
                             {125, 0, 75, 33.5},
                             {50, 33.5, 75, 33.5},
                             {125, 33.5, 75, 33.5}}
            << QStringList{"65535", "00", "01", "02"};
        QTest::newRow("frames too small for their numbers carry none")
            << 40 << 10 << 10 << 10 << 1 << QRectF(105, 28, 40, 10)
            << QList<QRectF>{{105, 28, 10, 10}, {115, 28, 10, 10}, {125, 28, 10, 10}, {135, 28, 10, 10}}
            << QStringList{"", "", "", ""};
    }

    void theOverlayOutlinesTheRunsFrames()
    {
        QFETCH(int, sheetWidth);
        QFETCH(int, sheetHeight);
        QFETCH(int, frameWidth);
        QFETCH(int, frameHeight);
        QFETCH(int, firstIndex);
        QFETCH(QRectF, picture);
        QFETCH(QList<QRectF>, frames);
        QFETCH(QStringList, numbers);
        h.open(writeSheet(h.dir(), QStringLiteral("walk.bmp"), sheetWidth, sheetHeight));
        h.form->fwidth->setValue(frameWidth);
        h.form->fheight->setValue(frameHeight);
        h.form->sindex->setValue(firstIndex);
        // Confirms the preview's 250 x 67 size first, since every expected rectangle assumes it.
        QCOMPARE(h.form->im->size(), QSize(250, 67));
        QCOMPARE(h.form->im->pictureRect(), picture);
        QList<QRectF> drawnRects;
        QStringList drawnNumbers;
        for (const Preview::DrawnFrame& frame : h.form->im->drawnFrames()) {
            drawnRects.append(frame.rect);
            drawnNumbers.append(frame.number);
        }
        QCOMPARE(drawnRects, frames);
        QCOMPARE(drawnNumbers, numbers);
        h.render(QStringLiteral("window-overlay-%1x%2.png").arg(sheetWidth).arg(sheetHeight));
    }

    // Each row makes the run impossible. There is a zero width, and a 500-wide frame that fits no
    // frame in the 300 x 300 sheet. There are 1 x 1 frames, which make 90000, and a pattern with
    // no '#' for the number.
    void theOverlayDrawsNothingWhereTheRunIsRefused_data()
    {
        QTest::addColumn<int>("frameWidth");
        QTest::addColumn<QString>("pattern");
        QTest::newRow("zero width") << 0 << "walk ##";
        QTest::newRow("no frames") << 500 << "walk ##";
        QTest::newRow("too many") << 1 << "walk ##";
        QTest::newRow("no number slot") << 10 << "walk";
    }

    void theOverlayDrawsNothingWhereTheRunIsRefused()
    {
        QFETCH(int, frameWidth);
        QFETCH(QString, pattern);
        h.open(writeSheet(h.dir(), QStringLiteral("walk.bmp"), 300, 300));
        h.form->fwidth->setValue(frameWidth);
        // The 1-wide row gets 1-pixel-high frames too, so every pixel is a frame; the other rows
        // use a height of 10.
        h.form->fheight->setValue(frameWidth == 1 ? 1 : 10);
        h.form->spattern->setText(pattern);
        // With the run refused, the preview holds no planned cut and draws no frame.
        QVERIFY(!h.form->im->overlay().has_value());
        QVERIFY(h.form->im->drawnFrames().isEmpty());
    }

    void droppingOneFileOpensIt()
    {
        const QString sheet = writeSheet(h.dir(), QStringLiteral("walk.bmp"), 320, 32);
        const QString png = h.dir().filePath(QStringLiteral("x.png"));
        // The file holds only the first four bytes of a PNG signature, which this window's open
        // refuses as not a bitmap.
        writeBytes(png, QByteArray("\x89PNG", 4));
        bool accepted = false;

        // Two files dropped at once are declined and nothing opens, so the window keeps its height
        // of 315 from before any sheet.
        drop(h.form.get(), {QUrl::fromLocalFile(sheet), QUrl::fromLocalFile(sheet)}, &accepted);
        QVERIFY(!accepted);
        QCOMPARE(h.form->outerHeight(), 315);

        // A single file is accepted even when it cannot be read; the failure then comes as one box
        // naming the path.
        drop(h.form.get(), {QUrl::fromLocalFile(png)}, &accepted);
        QVERIFY(accepted);
        QCOMPARE(h.dialogs.boxes.size(), 1);
        QCOMPARE(h.dialogs.boxes[0].text,
                 QStringLiteral("Invalid image! It should be only a bitmap.\n\n") + png);

        // The dropped sheet opens: the pattern is built from its file name as "walk ##", and the
        // window grows to 385.
        drop(h.form.get(), {QUrl::fromLocalFile(sheet)}, &accepted);
        QVERIFY(accepted);
        QCOMPARE(h.form->spattern->text(), QStringLiteral("walk ##"));
        QCOMPARE(h.form->outerHeight(), 385);
    }
};

QTEST_MAIN(FrameCountTest)
#include "frame_count_test.moc"
