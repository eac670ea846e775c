#include "main_window/caption_label.h"
#include "main_window/tform1.h"
#include "tests/main_window/fake_dialogs.h"

#include <QtTest>

// Run on a screen of 144 dpi without Qt's own scaling, where the title's font
// is larger than the design's 21 pixels.
class LargeFontTest : public QObject {
    Q_OBJECT

  private slots:
    void aLargerTitleGrowsTheWindowAndTheExpansion()
    {
        FakeDialogs dialogs;
        TForm1 form(dialogs);
        QVERIFY(form.appcaption->height() > 21);
        QCOMPARE(int(form.ExpandDelta), 100);
        QCOMPARE(form.outerWidth(), 274);
        QCOMPARE(form.minimumOuterHeight(), 385 + 8 - 100);
        QCOMPARE(form.outerHeight(), form.minimumOuterHeight()); // collapsed
    }
};

QTEST_MAIN(LargeFontTest)
#include "large_font_test.moc"
