#include "graphics/bmp.h"
#include "graphics/file_bytes.h"
#include "main_window/caption_label.h"
#include "main_window/preview.h"
#include "main_window/spin_edit.h"
#include "main_window/tform1.h"
#include "tests/main_window/fake_dialogs.h"
#include "tests/support/bitmaps.h"

#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

using tessarine::Bitmap;
using tessarine::PixelFormat;

namespace {

QString writeSheet(const QDir& dir, const QString& name, int width, int height)
{
    const QString path = dir.filePath(name);
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    tessarine::writeBmp(tessarine::test::patternedBitmap(width, height, {"bgr24", PixelFormat::bgr24(), {}}), fd);
    ::close(fd);
    return path;
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QList<QWidget*> inputs(const TForm1& form)
{
    return {form.dobreak, form.fwidth, form.fheight, form.spathd, form.spath, form.spattern, form.sindex};
}

bool allEnabled(const QList<QWidget*>& widgets, bool enabled)
{
    return std::all_of(widgets.begin(), widgets.end(), [&](QWidget* w) { return w->isEnabled() == enabled; });
}

} // namespace

class TForm1Test : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    FakeDialogs m_dialogs;
    std::unique_ptr<TForm1> m_form;

    QDir dir() const { return QDir(m_dir.path()); }

    void open(const QString& path)
    {
        m_dialogs.openAnswers.append(path);
        m_form->doopen->click();
    }

    void render(const QString& name)
    {
        QTest::qWait(50);
        m_form->grab().save(QStringLiteral(TESSARINE_PNG_DIR "/") + name);
    }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_dialogs = FakeDialogs();
        m_form = std::make_unique<TForm1>(m_dialogs);
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    }

    void cleanup() { m_form.reset(); }

    void startsCollapsedWithItsInputsOff()
    {
        TForm1& f = *m_form;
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
        QCOMPARE(f.ExpandDelta, quint8(70));
        render(QStringLiteral("window-collapsed.png"));
    }

    void looks_data()
    {
        QTest::addColumn<bool>("expanded");
        QTest::addColumn<int>("outerHeight");
        QTest::addColumn<int>("breakTop");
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
        QCOMPARE(m_form->outerWidth(), 274);
        QCOMPARE(m_form->outerHeight(), outerHeight);
        QCOMPARE(m_form->minimumOuterWidth(), 274);
        QCOMPARE(m_form->minimumOuterHeight(), 315);
        // The controls anchored to the bottom follow it; the preview stretches.
        QCOMPARE(m_form->dobreak->y(), breakTop);
        QCOMPARE(m_form->doopen->y(), breakTop);
        QCOMPARE(m_form->pb->y(), breakTop - 9);
        QCOMPARE(m_form->im->isVisible(), expanded);
        if (expanded)
            QCOMPARE(m_form->im->geometry(), QRect(7, 49, 250, 67));
    }

    void openingFillsTheSettings()
    {
        const QString sheet = writeSheet(dir(), QStringLiteral("walk.bmp"), 320, 32);
        open(sheet);
        TForm1& f = *m_form;
        QCOMPARE(f.spath->text(), m_dir.path() + u'/');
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
        QCOMPARE(m_dialogs.boxes[0].text, QStringLiteral("Invalid image! It should be only a bitmap.\n\n") + path);
        QCOMPARE(m_dialogs.owners[0], m_form.get());
        QCOMPARE(m_form->outerHeight(), 315);
        QVERIFY(allEnabled(inputs(*m_form), false));
        QCOMPARE(m_form->spattern->text(), QStringLiteral("Frame ##"));
    }

    void anIconOpensAsAnEmptyPicture()
    {
        const QString icon = dir().filePath(QStringLiteral("tool.ico"));
        writeBytes(icon, QByteArray("\0\0\1\0\1\0\x10\x10\0\0", 10));
        open(writeSheet(dir(), QStringLiteral("walk.bmp"), 320, 32));
        open(icon);
        QVERIFY(m_dialogs.boxes.isEmpty());
        QCOMPARE(m_form->fwidth->value(), 0);
        QCOMPARE(m_form->fheight->value(), 0);
        QCOMPARE(m_form->spattern->text(), QStringLiteral("tool ##"));
        QVERIFY(!m_form->im->hasPicture());
        QCOMPARE(m_form->outerHeight(), 385);
    }

    void theTitleCollapsesAndAnOpenExpandsAgain()
    {
        const QString sheet = writeSheet(dir(), QStringLiteral("walk.bmp"), 320, 32);
        open(sheet);
        QTest::mouseClick(m_form->appcaption, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(m_form->outerHeight(), 315);
        QVERIFY(!m_form->im->isVisible());
        QVERIFY(allEnabled(inputs(*m_form), false));
        QVERIFY(m_form->doopen->isEnabled());
        QCOMPARE(m_form->spattern->text(), QStringLiteral("walk ##")); // the texts stay
        open(sheet);
        QCOMPARE(m_form->outerHeight(), 385);
        QVERIFY(allEnabled(inputs(*m_form), true));
    }

    void examplesFollowThePatternAndTheIndex_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("index");
        QTest::addColumn<QString>("examples");
        QTest::newRow("padded") << "walk ##" << "1" << "walk 01 | walk 10 | walk 100";
        QTest::newRow("no slot") << "sprite" << "1" << "sprite | sprite | sprite";
        QTest::newRow("percent") << "50% #" << "7" << "50% 7 | 50% 10 | 50% 100";
        QTest::newRow("wraps") << "f#" << "65537" << "f1 | f10 | f100";
        QTest::newRow("not a number") << "f###" << "1.5" << "f000 | f010 | f100";
    }

    void examplesFollowThePatternAndTheIndex()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, index);
        QFETCH(QString, examples);
        open(writeSheet(dir(), QStringLiteral("walk.bmp"), 320, 32));
        m_form->sindex->setText(index);
        m_form->spattern->setText(pattern);
        QCOMPARE(m_form->sexamples->text(), examples);
    }

    void aRunWritesEveryFrameWithTheWindowLocked()
    {
        open(writeSheet(dir(), QStringLiteral("walk.bmp"), 100, 60));
        const QString out = dir().filePath(QStringLiteral("frames/deeper"));
        m_form->spath->setText(out);
        m_form->spattern->setText(QStringLiteral("f##"));
        m_form->fwidth->setValue(30);
        m_form->fheight->setValue(30);
        QList<bool> lockedWhileRunning;
        connect(m_form->pb, &QProgressBar::valueChanged, this, [&] {
            lockedWhileRunning.append(allEnabled(inputs(*m_form), false) && !m_form->doopen->isEnabled());
        });
        m_form->dobreak->click();
        QVERIFY(m_dialogs.boxes.isEmpty());
        QCOMPARE(QDir(out).entryList(QDir::Files),
                 (QStringList{"f01.bmp", "f02.bmp", "f03.bmp", "f04.bmp", "f05.bmp", "f06.bmp"}));
        const Bitmap frame = tessarine::readBmp(tessarine::readFileBytes(QFile::encodeName(out + "/f06.bmp").toStdString()));
        QCOMPARE(frame.width(), 30);
        QCOMPARE(m_form->pb->minimum(), 0);
        QCOMPARE(m_form->pb->maximum(), 6);
        QCOMPARE(m_form->pb->value(), 6);
        QVERIFY(!lockedWhileRunning.isEmpty());
        QVERIFY(!lockedWhileRunning.contains(false));
        QVERIFY(allEnabled(inputs(*m_form), true));
        QVERIFY(m_form->doopen->isEnabled());
    }

    void refusalsAndFailuresReachTheirBoxes_data()
    {
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero width") << "" << "f#" << 0 << "Tessarine"
                                    << "Huh? You want to make frames of zero width or height? Great idea! :P";
        QTest::newRow("no frames") << "" << "f#" << 400 << "Tessarine"
                                   << "No frames can be taken from this image with the specified settings";
        QTest::newRow("width -1") << "" << "f#" << -1 << "Tessarine"
                                  << "No frames can be taken from this image with the specified settings";
        QTest::newRow("no destination") << "-" << "f#" << 32 << "Tessarine  by Orvald" << "Unable to create directory.";
        QTest::newRow("not writable") << "walk.bmp" << "f#" << 32 << "Tessarine"
                                      << "Destination directory is not writable!\n\n@/walk.bmp/f#.bmp";
        QTest::newRow("frame taken by a folder") << "" << "f2" << 320 << "Tessarine  by Orvald"
                                                 << "Cannot create file \"@/f2.bmp\". Is a directory.";
    }

    void refusalsAndFailuresReachTheirBoxes()
    {
        QFETCH(QString, destination);
        QFETCH(QString, pattern);
        QFETCH(int, width);
        QFETCH(QString, caption);
        QFETCH(QString, text);
        open(writeSheet(dir(), QStringLiteral("walk.bmp"), 320, 32));
        QDir(m_dir.path()).mkpath(QStringLiteral("f2.bmp"));
        // "-" stands for an empty destination, "@" for the sheet's folder.
        m_form->spath->setText(destination == "-" ? QString() : dir().filePath(destination));
        m_form->spattern->setText(pattern);
        m_form->fwidth->setValue(width);
        m_form->dobreak->click();
        QCOMPARE(m_dialogs.boxes.size(), 1);
        QCOMPARE(m_dialogs.boxes[0].caption, caption);
        QCOMPARE(m_dialogs.boxes[0].text, QString(text).replace(u'@', m_dir.path()));
        QVERIFY(allEnabled(inputs(*m_form), true));
        QVERIFY(m_form->doopen->isEnabled());
        QDir(m_dir.path()).rmdir(QStringLiteral("f2.bmp"));
    }

    void spinBoxesReadLikeTheOriginals_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("number") << "42" << 42;
        QTest::newRow("plus") << "+7" << 7;
        QTest::newRow("minus") << "-10" << -10;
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
        spin.setValue(5);
        QCOMPARE(changes.size(), 0);
        spin.setValue(6);
        QCOMPARE(changes.size(), 1);
        spin.setFocus();
        QTest::keyClick(&spin, Qt::Key_End);
        QTest::keyClicks(&spin, "x7");
        QCOMPARE(spin.text(), QStringLiteral("67"));
        QCOMPARE(changes.size(), 2);
        QTest::keyClick(&spin, Qt::Key_Up);
        QCOMPARE(spin.value(), 68);
    }

    void everyControlHasASpokenName()
    {
        const TForm1& f = *m_form;
        QCOMPARE(f.spathd->accessibleName(), QStringLiteral("Choose destination folder"));
        QCOMPARE(f.fwidth->accessibleName(), QStringLiteral("Width (pixels) is"));
        QCOMPARE(f.fheight->accessibleName(), QStringLiteral("Height (pixels) is"));
        QCOMPARE(f.sindex->accessibleName(), QStringLiteral("Starting index is"));
        QCOMPARE(f.im->accessibleName(), QStringLiteral("Preview"));
        QVERIFY(!f.spath->accessibleName().isEmpty());
        QVERIFY(!f.spattern->accessibleName().isEmpty());
    }
};

QTEST_MAIN(TForm1Test)
#include "tform1_test.moc"
