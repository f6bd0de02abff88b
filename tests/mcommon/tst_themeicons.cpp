// Icons by theme name: the installed theme's picture where it has one, the drawn fallback
// where it has none.

#include "TActionList.h"
#include "ThemeIcons.h"

#include <QtTest>

class TestThemeIcons : public QObject {
    Q_OBJECT
private slots:
    void nameGivesThemePictureOrFallback_data();
    void nameGivesThemePictureOrFallback();
};

void TestThemeIcons::nameGivesThemePictureOrFallback_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("fromTheme");
    // The project's install step puts Breeze and the SVG icon engine on the machine.
    QTest::newRow("a name the theme has") << "list-add" << true;
    QTest::newRow("a name no theme has") << "morvane-no-such-icon" << false;
    QTest::newRow("no name") << "" << false;
}

void TestThemeIcons::nameGivesThemePictureOrFallback()
{
    QFETCH(QString, name);
    QFETCH(bool, fromTheme);
    const QIcon fallback = TImageList::MakeGlyph(TGlyph::Plus);

    const QIcon icon = ThemeIcon(name, fallback);

    QCOMPARE(HasThemeIcon(name), fromTheme);
    QCOMPARE(icon.cacheKey() == fallback.cacheKey(), !fromTheme);
    const QImage picture = icon.pixmap(16, 16).toImage();
    QVERIFY(!picture.isNull());
    if (fromTheme) // a real picture, not the glyph drawn in its place
        QVERIFY(picture != fallback.pixmap(16, 16).toImage());
}

QTEST_MAIN(TestThemeIcons)
#include "tst_themeicons.moc"
