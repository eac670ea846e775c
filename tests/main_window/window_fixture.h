#pragma once

#include "graphics/bmp.h"
#include "main_window/kept_settings.h"
#include "main_window/tform1.h"
#include "tests/main_window/fake_dialogs.h"
#include "tests/support/bitmaps.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

// Helpers shared by the window's tests.
namespace window_test {

inline QString writeSheet(const QDir& dir, const QString& name, int width, int height)
{
    const QString path = dir.filePath(name);
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    tessarine::writeBmp(
        tessarine::test::patternedBitmap(width, height, {"bgr24", tessarine::PixelFormat::bgr24(), {}}), fd);
    ::close(fd);
    return path;
}

inline void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Drags `urls` onto `on` and drops them there; `accepted` tells whether the
// drag was taken.
inline void drop(QWidget* on, const QList<QUrl>& urls, bool* accepted)
{
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(on, &enter);
    *accepted = enter.isAccepted();
    QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(on, &dropped);
}

inline QList<QWidget*> inputs(const TForm1& form)
{
    return {form.dobreak, form.fwidth, form.fheight, form.spathd, form.spath, form.spattern, form.sindex};
}

inline bool allEnabled(const QList<QWidget*>& widgets, bool enabled)
{
    return std::all_of(widgets.begin(), widgets.end(), [&](QWidget* w) { return w->isEnabled() == enabled; });
}

} // namespace window_test

namespace window_test {

// A window over fake dialogs in a temporary folder, made afresh for each test.
struct WindowHarness {
    QTemporaryDir folder;
    FakeDialogs dialogs;
    std::unique_ptr<TForm1> form;

    QDir dir() const { return QDir(folder.path()); }

    void start()
    {
        // Each test starts from nothing kept; the tests keep theirs under the build folder.
        keptSettings()->clear();
        dialogs = FakeDialogs();
        form = std::make_unique<TForm1>(dialogs);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }

    void stop() { form.reset(); }

    // Opens a file as picking it in the open dialog would.
    void open(const QString& path)
    {
        dialogs.openAnswers.append(path);
        form->doopen->click();
    }

    // Renders the window to a PNG under the build folder, to be looked at.
    void render(const QString& name)
    {
        QTest::qWait(50);
        form->grab().save(QStringLiteral(TESSARINE_PNG_DIR "/") + name);
    }
};

} // namespace window_test
