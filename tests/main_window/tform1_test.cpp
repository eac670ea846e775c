/*
 * Drives the main window through a shared WindowHarness, which init starts and cleanup stops
 * around every test function. Tests open generated bitmap sheets through the harness, change the
 * text fields and click the break button. They then read the outcome from the widgets, from the
 * files written to the harness's folder, and from the message boxes that FakeDialogs records
 * instead of showing them. Each data-driven test pairs a _data table with the function of the same
 * name, which QtTest runs once per row. The last test uses the real QtDialogs and answers the
 * modal open dialog from a zero-delay timer.
 */
#include "graphics/bmp.h"
#include "graphics/file_bytes.h"
#include "main_window/caption_label.h"
#include "main_window/preview.h"
#include "main_window/spin_edit.h"
#include "main_window/tform1.h"
#include "tests/main_window/fake_dialogs.h"
#include "tests/main_window/window_fixture.h"

#include <QAccessible>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <cerrno>
#include <cstring>

using tessarine::Bitmap;
using namespace window_test;

class TForm1Test : public QObject {
    Q_OBJECT

  private:
    WindowHarness h;
    // Bound to the harness's dialogs, so it must stay declared after h: members are initialised in
    // declaration order, and otherwise the reference would bind to an object not yet constructed.
    FakeDialogs& m_dialogs = h.dialogs;
    QDir dir() const { return h.dir(); }
    void open(const QString& path) { h.open(path); }
    void render(const QString& name) { h.render(name); }

  private slots:
    // QtTest calls init before, and cleanup after, every test function, and does so once for each
    // row of a data-driven test.
    void init() { h.start(); }
    void cleanup() { h.stop(); }

    void startsCollapsedWithItsInputsOff()
    {
        TForm1& f = *h.form;
        QCOMPARE(f.windowTitle(), QStringLiteral("Tessarine   by Orvald"));
        QVERIFY(allEnabled(inputs(f), false));
        QVERIFY(f.doopen->isEnabled());
        QVERIFY(!f.im->isVisible());
        QCOMPARE(f.fsettings->title(), QStringLiteral("Frame settings"));
        QCOMPARE(f.sexamples->text(), QStringLiteral("Example file names..."));
        QCOMPARE(f.spath->text(), QStringLiteral("Save in here..."));
        QCOMPARE(f.spattern->text(), QStringLiteral("Frame ##"));
        QCOMPARE(f.fwidth->value(), 0);
        QCOMPARE(f.sindex->value(), 1);
        // The amount the window grows by when a picture opens, which is 385 - 315 in the looks
        // table.
        QCOMPARE(f.ExpandDelta, quint8(70));
        render(QStringLiteral("window-collapsed.png"));
    }

    void looks_data()
    {
        QTest::addColumn<bool>("expanded");
        QTest::addColumn<int>("outerHeight");
        QTest::addColumn<int>("breakTop");
        // Expanding adds the same 70 pixels to the outer height and to the top of the
        // bottom-anchored buttons, so 315 becomes 385 and 255 becomes 325.
        QTest::newRow("collapsed") << false << 315 << 255;
        QTest::newRow("expanded") << true << 385 << 325;
    }

    void looks()
    {
        QFETCH(bool, expanded);
        QFETCH(int, outerHeight);
        QFETCH(int, breakTop);
        if (expanded)
            open(writeSheet(dir(), QStringLiteral("walk.bmp"), 320, 32));
        // Width and minimum size are the same in both rows, and the minimum height stays at the
        // collapsed 315 even when the window is expanded.
        QCOMPARE(h.form->outerWidth(), 274);
        QCOMPARE(h.form->outerHeight(), outerHeight);
        QCOMPARE(h.form->minimumOuterWidth(), 274);
        QCOMPARE(h.form->minimumOuterHeight(), 315);
        // The controls anchored to the bottom follow it; the preview stretches.
        QCOMPARE(h.form->dobreak->y(), breakTop);
        QCOMPARE(h.form->doopen->y(), breakTop);
        // The progress bar sits 9 pixels above the buttons' top in both states.
        QCOMPARE(h.form->pb->y(), breakTop - 9);
        QCOMPARE(h.form->im->isVisible(), expanded);
        if (expanded)
            QCOMPARE(h.form->im->geometry(), QRect(7, 49, 250, 67));
    }

    void openingFillsTheSettings()
    {
        const QString sheet = writeSheet(dir(), QStringLiteral("walk.bmp"), 320, 32);
        open(sheet);
        TForm1& f = *h.form;
        QCOMPARE(f.spath->text(), h.folder.path() + u'/');
        QCOMPARE(f.spattern->text(), QStringLiteral("walk ##"));
        QCOMPARE(f.fwidth->value(), 32);
        QCOMPARE(f.fheight->value(), 32);
        QCOMPARE(f.sexamples->text(), QStringLiteral("walk 01 | walk 10 | walk 100"));
        QVERIFY(allEnabled(inputs(f), true));
        QVERIFY(f.im->isVisible());
        QVERIFY(f.im->hasPicture());
        QVERIFY(m_dialogs.boxes.isEmpty());
        render(QStringLiteral("window-expanded.png"));
    }

    void aFileThatIsNotABitmapChangesNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        // None of these rows is a readable bitmap; the last one writes no bytes, so its path names
        // no file at all.
        QTest::newRow("png") << QStringLiteral("x.png") << QByteArray("\x89PNG\r\n\x1a\n", 8);
        QTest::newRow("broken bmp") << QStringLiteral("broken.bmp") << QByteArray("BM nonsense");
        QTest::newRow("missing") << QStringLiteral("missing.bmp") << QByteArray();
    }

    void aFileThatIsNotABitmapChangesNothing()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        const QString path = dir().filePath(name);
        if (!bytes.isEmpty())
            writeBytes(path, bytes);
        open(path);
        QCOMPARE(m_dialogs.boxes.size(), 1);
        QCOMPARE(m_dialogs.boxes[0].caption, QStringLiteral("Tessarine"));
        QCOMPARE(m_dialogs.boxes[0].icon, QMessageBox::Critical);
        QCOMPARE(m_dialogs.boxes[0].text,
                 QStringLiteral("Invalid image! It should be only a bitmap.\n\n") + path);
        // The box is shown with the form as its owner.
        QCOMPARE(m_dialogs.owners[0], h.form.get());
        // A failed open leaves the window collapsed, with its inputs off and the default pattern
        // still in place.
        QCOMPARE(h.form->outerHeight(), 315);
        QVERIFY(allEnabled(inputs(*h.form), false));
        QCOMPARE(h.form->spattern->text(), QStringLiteral("Frame ##"));
    }

    void anIconOpensAsAnEmptyPicture()
    {
        const QString icon = dir().filePath(QStringLiteral("tool.ico"));
        writeBytes(icon, QByteArray("\0\0\1\0\1\0\x10\x10\0\0", 10));
        // The sheet is opened first, so the window is already expanded when the icon is opened.
        // The icon then opens with no box but gives no picture and zero frame sizes. The pattern
        // still takes the file's base name, and the window keeps its expanded height.
        open(writeSheet(dir(), QStringLiteral("walk.bmp"), 320, 32));
        open(icon);
        QVERIFY(m_dialogs.boxes.isEmpty());
        QCOMPARE(h.form->fwidth->value(), 0);
        QCOMPARE(h.form->fheight->value(), 0);
        QCOMPARE(h.form->spattern->text(), QStringLiteral("tool ##"));
        QVERIFY(!h.form->im->hasPicture());
        QCOMPARE(h.form->outerHeight(), 385);
    }

    void theTitleCollapsesAndAnOpenExpandsAgain()
    {
        const QString sheet = writeSheet(dir(), QStringLiteral("walk.bmp"), 320, 32);
        open(sheet);
        // A click on the caption collapses the window and turns the inputs off again, but it keeps
        // the texts that were filled in.
        QTest::mouseClick(h.form->appcaption, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(h.form->outerHeight(), 315);
        QVERIFY(!h.form->im->isVisible());
        QVERIFY(allEnabled(inputs(*h.form), false));
        QVERIFY(h.form->doopen->isEnabled());
        QCOMPARE(h.form->spattern->text(), QStringLiteral("walk ##")); // the texts stay
        open(sheet);
        QCOMPARE(h.form->outerHeight(), 385);
        QVERIFY(allEnabled(inputs(*h.form), true));
    }

    void examplesFollowThePatternAndTheIndex_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("index");
        QTest::addColumn<QString>("examples");
        // Each example line shows the start index, then 10, then 100, each put in place of the #
        // run and padded with zeros to its length: "##" with index 1 gives 01, 10 and 100.
        QTest::newRow("padded") << "walk ##"
                                << "1"
                                << "walk 01 | walk 10 | walk 100";
        QTest::newRow("no slot") << "sprite"
                                 << "1"
                                 << "sprite | sprite | sprite";
        // Only # is replaced, so the % stays literal, and a single # adds no padding.
        QTest::newRow("percent") << "50% #"
                                 << "7"
                                 << "50% 7 | 50% 10 | 50% 100";
        // 65537 is shown as 1, that is 65537 - 65536, so the index wraps around at 65536.
        QTest::newRow("wraps") << "f#"
                               << "65537"
                               << "f1 | f10 | f100";
        // An index that is not a whole number reads as 0, which "###" pads to 000.
        QTest::newRow("not a number") << "f###"
                                      << "1.5"
                                      << "f000 | f010 | f100";
    }

    void examplesFollowThePatternAndTheIndex()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, index);
        QFETCH(QString, examples);
        // Opening turns the inputs on and fills them, so the row's index and pattern then replace
        // the filled-in values.
        open(writeSheet(dir(), QStringLiteral("walk.bmp"), 320, 32));
        h.form->sindex->setText(index);
        h.form->spattern->setText(pattern);
        QCOMPARE(h.form->sexamples->text(), examples);
    }

    void aRunWritesEveryFrameWithTheWindowLocked()
    {
        // A 100 by 60 sheet cut into 30 by 30 frames gives 3 columns, with the leftover 10 pixels
        // dropped, and 2 rows. That makes 6 files and a bar maximum of 6.
        open(writeSheet(dir(), QStringLiteral("walk.bmp"), 100, 60));
        // Neither level of this nested folder exists yet, so the run must create both.
        const QString out = dir().filePath(QStringLiteral("frames/deeper"));
        h.form->spath->setText(out);
        h.form->spattern->setText(QStringLiteral("f##"));
        h.form->fwidth->setValue(30);
        h.form->fheight->setValue(30);
        QList<bool> lockedWhileRunning;
        // Each progress step records whether every input and the open button are off at that
        // moment; the list must be non-empty and hold only true.
        connect(h.form->pb, &QProgressBar::valueChanged, this, [&] {
            lockedWhileRunning.append(allEnabled(inputs(*h.form), false) && !h.form->doopen->isEnabled());
        });
        // The whole run finishes inside click(), so its files and the bar can be checked right
        // after it.
        h.form->dobreak->click();
        QVERIFY(m_dialogs.boxes.isEmpty());
        QCOMPARE(QDir(out).entryList(QDir::Files),
                 (QStringList{"f01.bmp", "f02.bmp", "f03.bmp", "f04.bmp", "f05.bmp", "f06.bmp"}));
        const Bitmap frame =
            tessarine::readBmp(tessarine::readFileBytes(QFile::encodeName(out + "/f06.bmp").toStdString()));
        QCOMPARE(frame.width(), 30);
        QCOMPARE(h.form->pb->minimum(), 0);
        // The bar counts frames from 0, so finishing leaves it at its maximum of 6.
        QCOMPARE(h.form->pb->maximum(), 6);
        QCOMPARE(h.form->pb->value(), 6);
        QVERIFY(!lockedWhileRunning.isEmpty());
        QVERIFY(!lockedWhileRunning.contains(false));
        QVERIFY(allEnabled(inputs(*h.form), true));
        QVERIFY(h.form->doopen->isEnabled());
    }

    // A large sheet of one-pixel checks shrinks to even grey in the preview,
    // not to the moire of a few sampled pixels.
    void aLargeSheetIsPreviewedWithoutAliasing()
    {
        // The image is 8-bit indexed with a black and white palette, and (x + y) & 1 alternates
        // neighbouring pixels into a one-pixel checkerboard.
        Bitmap checks(4096, 4096, tessarine::PixelFormat::indexed(8), {{0, 0, 0}, {255, 255, 255}});
        for (std::int32_t y = 0; y < checks.height(); ++y)
            for (std::int32_t x = 0; x < checks.width(); ++x)
                checks.setPixel(x, y, std::uint64_t((x + y) & 1));
        const QString path = dir().filePath(QStringLiteral("checks.bmp"));
        // writeBmp writes to a file descriptor, so the file is opened and closed with the POSIX
        // calls.
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        tessarine::writeBmp(checks, fd);
        ::close(fd);
        open(path);
        const QImage shown = h.form->im->grab().toImage();
        render(QStringLiteral("window-large-checks.png"));
        // The middle, away from the frame's outline and number.
        const QRect picture = h.form->im->pictureRect().toAlignedRect();
        const QRect inside(picture.center() - QPoint(picture.width() / 4, picture.height() / 4),
                           picture.size() / 2);
        QVERIFY(inside.width() > 10);
        int darkest = 255, lightest = 0;
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x) {
                const int grey = qGray(shown.pixel(x, y));
                darkest = std::min(darkest, grey);
                lightest = std::max(lightest, grey);
            }
        // An evenly averaged picture gives a near-uniform grey, so the spread between the darkest
        // and lightest sampled grey must stay under 24 levels; the message reports both ends.
        QVERIFY2(lightest - darkest < 24, qPrintable(QStringLiteral("%1 to %2").arg(darkest).arg(lightest)));
    }

    void theWindowKeepsItsPictureWhenTheFileGoes()
    {
        // A 64 by 32 sheet opens with 32 by 32 frames and the pattern "walk ##", so the run writes
        // walk 01 and walk 02.
        const QString sheet = writeSheet(dir(), QStringLiteral("walk.bmp"), 64, 32);
        const Bitmap opened =
            tessarine::readBmp(tessarine::readFileBytes(QFile::encodeName(sheet).toStdString()));
        open(sheet);
        // The file is overwritten and then deleted before the click, so the run can succeed only
        // by using the picture read when the file was opened.
        writeBytes(sheet, QByteArray("changed")); // changed in place, then removed
        QVERIFY(QFile::remove(sheet));
        h.form->spath->setText(dir().filePath(QStringLiteral("out")));
        h.form->dobreak->click();
        QVERIFY(m_dialogs.boxes.isEmpty());
        const Bitmap second = tessarine::readBmp(tessarine::readFileBytes(
            QFile::encodeName(dir().filePath(QStringLiteral("out/walk 02.bmp"))).toStdString()));
        // The second frame must equal the right half of the sheet as it was first read, taken from
        // x = 32.
        Bitmap expected(32, 32, opened.format());
        expected.copyFrom(opened, 32, 0);
        QVERIFY(second == expected);
    }

    void refusalsAndFailuresReachTheirBoxes_data()
    {
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("text");
        // A width of 0 gets its own refusal, while -1 falls under "no frames", like a width of 400
        // on a 320-wide sheet.
        QTest::newRow("zero width") << ""
                                    << "f#" << 0 << "Tessarine"
                                    << "Huh? You want to make frames of zero width or height? Great idea! :P";
        QTest::newRow("no frames") << ""
                                   << "f#" << 400 << "Tessarine"
                                   << "No frames can be taken from this image with the specified settings";
        QTest::newRow("width -1") << ""
                                  << "f#" << -1 << "Tessarine"
                                  << "No frames can be taken from this image with the specified settings";
        // An empty destination fails when the folder is created, and that box uses a different
        // caption from the refusals.
        QTest::newRow("no destination") << "-"
                                        << "f#" << 32 << "Tessarine  by Orvald"
                                        << "Unable to create directory.";
        // The destination is the sheet file itself, so it can't be written to; the text shows the
        // pattern as given, with # still in it, as the target name.
        QTest::newRow("not writable") << "walk.bmp"
                                      << "f#" << 32 << "Tessarine"
                                      << "Destination directory is not writable!\n\n@/walk.bmp/f#.bmp";
        // The system's reason is in the language of the user's locale.
        QTest::newRow("frame taken by a folder")
            << ""
            << "f2" << 320 << "Tessarine  by Orvald"
            << "Cannot create file \"@/f2.bmp\". " + QString::fromLocal8Bit(std::strerror(EISDIR)) + ".";
    }

    void refusalsAndFailuresReachTheirBoxes()
    {
        QFETCH(QString, destination);
        QFETCH(QString, pattern);
        QFETCH(int, width);
        QFETCH(QString, caption);
        QFETCH(QString, text);
        open(writeSheet(dir(), QStringLiteral("walk.bmp"), 320, 32));
        // Every row gets a folder named f2.bmp beside the sheet. Only the last row's pattern,
        // which has no # and makes one 320-wide frame, names a file that clashes with it. The
        // folder is removed at the end of the row.
        QDir(h.folder.path()).mkpath(QStringLiteral("f2.bmp"));
        // "-" stands for an empty destination, "@" for the sheet's folder.
        h.form->spath->setText(destination == "-" ? QString() : dir().filePath(destination));
        h.form->spattern->setText(pattern);
        // The height stays at the 32 filled in when the sheet was opened.
        h.form->fwidth->setValue(width);
        h.form->dobreak->click();
        QCOMPARE(m_dialogs.boxes.size(), 1);
        QCOMPARE(m_dialogs.boxes[0].caption, caption);
        // Each @ in the expected text becomes the sheet's folder.
        QCOMPARE(m_dialogs.boxes[0].text, QString(text).replace(u'@', h.folder.path()));
        // After the box closes, the inputs and the open button are back on.
        QVERIFY(allEnabled(inputs(*h.form), true));
        QVERIFY(h.form->doopen->isEnabled());
        QDir(h.folder.path()).rmdir(QStringLiteral("f2.bmp"));
    }

    void refusalsOfTheRunShowWhileTheWindowIsLocked_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("zero width") << "f#" << 0 << 32;
        QTest::newRow("no frames") << "f#" << 400 << 32;
        // 1 by 1 frames on a 320 by 320 sheet would make 102400 files, and "same" has no # slot,
        // so its 100 frames of 32 by 32 would all share one name; both are refused.
        QTest::newRow("too many") << "f#" << 1 << 1;
        QTest::newRow("no number slot") << "same" << 32 << 32;
    }

    void refusalsOfTheRunShowWhileTheWindowIsLocked()
    {
        QFETCH(QString, pattern);
        QFETCH(int, width);
        QFETCH(int, height);
        open(writeSheet(dir(), QStringLiteral("walk.bmp"), 320, 320));
        h.form->spattern->setText(pattern);
        h.form->fwidth->setValue(width);
        h.form->fheight->setValue(height);
        QList<bool> lockedWhileShown;
        // whileShown runs as a box is shown, so a list holding exactly one true means one box,
        // shown while the window was locked.
        m_dialogs.whileShown = [&] {
            lockedWhileShown.append(allEnabled(inputs(*h.form), false) && !h.form->doopen->isEnabled());
        };
        h.form->dobreak->click();
        QCOMPARE(lockedWhileShown, QList<bool>{true});
        QVERIFY(allEnabled(inputs(*h.form), true));
        QVERIFY(h.form->doopen->isEnabled());
        // A refused run writes no frame files.
        QVERIFY(dir().entryList({QStringLiteral("f*"), QStringLiteral("same*")}, QDir::Files).isEmpty());
    }

    void afterAFailedFrameTheBarShowsWhereTheRunStopped()
    {
        // A 500 by 10 sheet cut into 10 by 10 frames gives 50 frames, numbered from 1 with no
        // padding.
        open(writeSheet(dir(), QStringLiteral("walk.bmp"), 500, 10));
        h.form->spattern->setText(QStringLiteral("f#"));
        h.form->fwidth->setValue(10);
        h.form->fheight->setValue(10);
        QDir(h.folder.path()).mkpath(QStringLiteral("f30.bmp")); // the 30th frame's name is taken
        // The bar already reads 30 when the box for the blocked frame shows, and it stays there,
        // so frames 1 to 29 are the only files written.
        m_dialogs.whileShown = [&] { QCOMPARE(h.form->pb->value(), 30); };
        h.form->dobreak->click();
        QCOMPARE(m_dialogs.boxes.size(), 1);
        QCOMPARE(h.form->pb->maximum(), 50);
        QCOMPARE(h.form->pb->value(), 30);
        QCOMPARE(dir().entryList({QStringLiteral("f*.bmp")}, QDir::Files).size(), 29);
    }

    void spinBoxesReadLikeTheOriginals_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("number") << "42" << 42;
        QTest::newRow("plus") << "+7" << 7;
        QTest::newRow("minus") << "-10" << -10;
        // The text is read as a whole signed integer, and empty text, a decimal, a value past the
        // int range or a lone sign all read as 0.
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("decimal") << "1.5" << 0;
        QTest::newRow("too large") << "99999999999" << 0;
        QTest::newRow("sign only") << "-" << 0;
    }

    void spinBoxesReadLikeTheOriginals()
    {
        QFETCH(QString, text);
        QFETCH(int, value);
        SpinEdit spin;
        spin.setText(text);
        QCOMPARE(spin.value(), value);
    }

    void spinBoxesFireOnlyWhenTheirTextChanges()
    {
        SpinEdit spin;
        spin.setValue(5);
        QSignalSpy changes(&spin, &SpinEdit::textChanged);
        // Setting the value already shown emits nothing, because the text does not change.
        spin.setValue(5);
        QCOMPARE(changes.size(), 0);
        spin.setValue(6);
        QCOMPARE(changes.size(), 1);
        spin.setFocus();
        // The x is refused as it is typed, so only the 7 lands after the 6 and one more change is
        // counted; the Up key then adds 1 to 67.
        QTest::keyClick(&spin, Qt::Key_End);
        QTest::keyClicks(&spin, "x7");
        QCOMPARE(spin.text(), QStringLiteral("67"));
        QCOMPARE(changes.size(), 2);
        QTest::keyClick(&spin, Qt::Key_Up);
        QCOMPARE(spin.value(), 68);
    }

    void everyControlHasASpokenName()
    {
        const TForm1& f = *h.form;
        QCOMPARE(f.spathd->accessibleName(), QStringLiteral("Choose destination folder"));
        QCOMPARE(f.fwidth->accessibleName(), QStringLiteral("Width (pixels) is"));
        QCOMPARE(f.fheight->accessibleName(), QStringLiteral("Height (pixels) is"));
        QCOMPARE(f.sindex->accessibleName(), QStringLiteral("Starting index is"));
        QCOMPARE(f.im->accessibleName(), QStringLiteral("Preview"));
        QVERIFY(!f.spath->accessibleName().isEmpty());
        QVERIFY(!f.spattern->accessibleName().isEmpty());
        // Announced as a window ("frame"), not as a filler.
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(h.form.get());
        QVERIFY(window);
        QCOMPARE(window->role(), QAccessible::Window);
    }

    // The open dialog starts where the user last found a file in this run of
    // the program, and its columns are as wide as what they show.
    void theOpenDialogStartsInTheFolderOfTheLastFileChosen()
    {
        QtDialogs dialogs;
        const QString sub = dir().filePath(QStringLiteral("sheets"));
        QVERIFY(QDir().mkpath(sub));
        const QString file = writeSheet(QDir(sub), QStringLiteral("walk.bmp"), 64, 32);
        QString startedIn;
        QList<QHeaderView::ResizeMode> modes;
        const auto answer = [&](bool choose) {
            // The timer fires once the modal dialog's event loop is running, so the callback finds
            // the dialog as the active modal widget. choose is copied because answer returns
            // before then. The references point to locals that outlive both openPicture calls.
            QTimer::singleShot(0, [&, choose] {
                auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                QVERIFY(dialog);
                startedIn = dialog->directory().absolutePath();
                modes.clear();
                // The resize mode of each column in the dialog's tree view is recorded, if the
                // dialog has such a view.
                if (auto* view = dialog->findChild<QTreeView*>())
                    for (int column = 0; column < view->header()->count(); ++column)
                        modes.append(view->header()->sectionResizeMode(column));
                if (choose) {
                    dialog->selectFile(file);
                    QMetaObject::invokeMethod(dialog, "accept");
                } else {
                    dialog->reject();
                }
            });
        };
        answer(true);
        // No file has been chosen yet in this run, so the first dialog starts in the working
        // directory, and its first column stretches while the rest fit their contents.
        QCOMPARE(dialogs.openPicture(h.form.get()), std::optional<QString>(file));
        QCOMPARE(startedIn, QDir::currentPath());
        QCOMPARE(modes, (QList<QHeaderView::ResizeMode>{QHeaderView::Stretch, QHeaderView::ResizeToContents,
                                                        QHeaderView::ResizeToContents,
                                                        QHeaderView::ResizeToContents}));
        // The second dialog is rejected and returns no path, but it still opens in the folder of
        // the file chosen before.
        answer(false);
        QCOMPARE(dialogs.openPicture(h.form.get()), std::nullopt);
        QCOMPARE(startedIn, sub);
    }
};

// QTEST_MAIN creates the application and runs every private slot as a test, and the moc include
// supplies the meta-object code for a Q_OBJECT class defined in this .cpp.
QTEST_MAIN(TForm1Test)
#include "tform1_test.moc"
