#include "frame_export/frame_scan.h"
#include "main_window/caption_label.h"
#include "main_window/preview.h"
#include "main_window/spin_edit.h"
#include "tests/main_window/window_fixture.h"

#include <QGroupBox>
#include <QMimeData>

using namespace window_test;

class FrameCountTest : public QObject {
    Q_OBJECT

private:
    WindowHarness h;

    QString frameCaption() const { return h.form->fsettings->title(); }

    void drop(const QList<QUrl>& urls, bool* accepted)
    {
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(h.form.get(), &enter);
        *accepted = enter.isAccepted();
        QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(h.form.get(), &dropped);
    }

private slots:
    void init() { h.start(); }
    void cleanup() { h.stop(); }

    void captionCountsTheFrames_data()
    {
        QTest::addColumn<int>("sheetWidth");
        QTest::addColumn<int>("sheetHeight");
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("height");
        QTest::addColumn<QString>("caption");
        QTest::newRow("as opened") << 320 << 32 << "" << "" << "Frame settings (break into 10 frames)";
        QTest::newRow("30 x 30") << 100 << 100 << "30" << "30" << "Frame settings (break into 10 frames)";
        QTest::newRow("negative width") << 100 << 100 << "-10" << "10" << "Frame settings (break into -100 frames)";
        QTest::newRow("cleared box keeps the count") << 100 << 100 << "30" << "" << "Frame settings (break into 3 frames)";
    }

    void captionCountsTheFrames()
    {
        QFETCH(int, sheetWidth);
        QFETCH(int, sheetHeight);
        QFETCH(QString, width);
        QFETCH(QString, height);
        QFETCH(QString, caption);
        h.open(writeSheet(h.dir(), QStringLiteral("sheet.bmp"), sheetWidth, sheetHeight));
        if (!width.isEmpty() || !height.isEmpty()) {
            h.form->fwidth->setText(width);
            h.form->fheight->setText(height);
        }
        QCOMPARE(frameCaption(), caption);
    }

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
        QTest::mouseClick(h.form->appcaption, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(frameCaption(), QStringLiteral("Frame settings"));
        h.open(sheet);
        QCOMPARE(frameCaption(), QStringLiteral("Frame settings"));
    }

    void theFolderBrowserSetsTheDestination()
    {
        h.open(writeSheet(h.dir(), QStringLiteral("walk.bmp"), 320, 32));
        const QString before = h.form->spath->text();
        h.dialogs.folderAnswers.append(std::nullopt);
        h.form->spathd->click();
        QCOMPARE(h.form->spath->text(), before);
        h.dialogs.folderAnswers.append(QStringLiteral("/chosen/folder"));
        h.form->spathd->click();
        QCOMPARE(h.form->spath->text(), QStringLiteral("/chosen/folder"));
    }

    void theOverlayOutlinesTheRunsFrames_data()
    {
        QTest::addColumn<int>("sheetWidth");
        QTest::addColumn<int>("sheetHeight");
        QTest::addColumn<int>("frameWidth");
        QTest::addColumn<int>("frameHeight");
        QTest::addColumn<int>("firstIndex");
        QTest::addColumn<bool>("numbered"); // every frame large enough on screen to carry its number
        QTest::newRow("100 x 60 in 30 x 30") << 100 << 60 << 30 << 30 << 1 << true;
        QTest::newRow("a strip, wrapping at 65536") << 200 << 20 << 20 << 20 << 65534 << false;
        QTest::newRow("uneven") << 90 << 50 << 40 << 20 << 7 << true;
    }

    void theOverlayOutlinesTheRunsFrames()
    {
        QFETCH(int, sheetWidth);
        QFETCH(int, sheetHeight);
        QFETCH(int, frameWidth);
        QFETCH(int, frameHeight);
        QFETCH(int, firstIndex);
        QFETCH(bool, numbered);
        h.open(writeSheet(h.dir(), QStringLiteral("walk.bmp"), sheetWidth, sheetHeight));
        h.form->resize(700, 600); // room to show frames at full size
        h.form->fwidth->setValue(frameWidth);
        h.form->fheight->setValue(frameHeight);
        h.form->sindex->setValue(firstIndex);
        const QList<Preview::DrawnFrame> drawn = h.form->im->drawnFrames();

        const tessarine::BreakPlan plan = tessarine::PlanBreak(sheetWidth, sheetHeight, std::uint16_t(frameWidth),
                                                               std::uint16_t(frameHeight));
        QCOMPARE(qsizetype(drawn.size()), qsizetype(plan.count));
        const QPointF origin = h.form->im->pictureRect().topLeft();
        tessarine::FrameScan scan(plan);
        for (const Preview::DrawnFrame& frame : drawn) {
            QCOMPARE(frame.rect, QRectF(origin + QPointF(scan.x(), scan.y()), QSizeF(frameWidth, frameHeight)));
            const QString name = QFileInfo(QString::fromStdString(tessarine::FrameFileName(
                                               "walk ##", std::uint16_t(firstIndex + int(scan.index())))))
                                     .fileName();
            // A frame too small for its number on screen carries none.
            if (numbered || !frame.number.isEmpty())
                QCOMPARE(frame.number, name.mid(5));
            scan.advance();
        }
        h.render(QStringLiteral("window-overlay.png"));
    }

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
        h.form->fheight->setValue(frameWidth == 1 ? 1 : 10);
        h.form->spattern->setText(pattern);
        QVERIFY(!h.form->im->overlay().has_value());
        QVERIFY(h.form->im->drawnFrames().isEmpty());
    }

    void droppingOneFileOpensIt()
    {
        const QString sheet = writeSheet(h.dir(), QStringLiteral("walk.bmp"), 320, 32);
        const QString png = h.dir().filePath(QStringLiteral("x.png"));
        writeBytes(png, QByteArray("\x89PNG", 4));
        bool accepted = false;

        drop({QUrl::fromLocalFile(sheet), QUrl::fromLocalFile(sheet)}, &accepted);
        QVERIFY(!accepted);
        QCOMPARE(h.form->outerHeight(), 315);

        drop({QUrl::fromLocalFile(png)}, &accepted);
        QVERIFY(accepted);
        QCOMPARE(h.dialogs.boxes.size(), 1);
        QCOMPARE(h.dialogs.boxes[0].text, QStringLiteral("Invalid image! It should be only a bitmap.\n\n") + png);

        drop({QUrl::fromLocalFile(sheet)}, &accepted);
        QVERIFY(accepted);
        QCOMPARE(h.form->spattern->text(), QStringLiteral("walk ##"));
        QCOMPARE(h.form->outerHeight(), 385);
    }
};

QTEST_MAIN(FrameCountTest)
#include "frame_count_test.moc"
