// The families that stand in for the panel's, on the platform the test runs on: each platform's own
// list comes from its own file, so the Windows row runs in the Windows build (under Wine).
#include "WindowFonts.h"
#include "Platform.h"

#include <QFont>
#include <QTest>

Q_DECLARE_METATYPE(vorelin::Platform)

class WindowFontsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void substitutesPerPlatform_data()
    {
        QTest::addColumn<vorelin::Platform>("platform");
        QTest::addColumn<QStringList>("families");
        QTest::newRow("Linux") << vorelin::Platform::Linux
                               << QStringList{QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP")};
        QTest::newRow("Windows") << vorelin::Platform::Windows
                                 << QStringList{QStringLiteral("MS PGothic"), QStringLiteral("MS UI Gothic"),
                                        QStringLiteral("Yu Gothic UI"), QStringLiteral("Yu Gothic"),
                                        QStringLiteral("Meiryo"), QStringLiteral("IPAPGothic")};
    }

    void substitutesPerPlatform()
    {
        QFETCH(vorelin::Platform, platform);
        QFETCH(QStringList, families);
        if (platform != vorelin::kThisPlatform) {
            QSKIP("another platform's families: its own build checks them");
        }
        QCOMPARE(vorelin::PanelFontSubstitutes(), families);
        vorelin::InstallPanelFontSubstitutes();
        // Qt keeps the substitutes in lower case.
        QStringList lower;
        for (const QString& family : families) {
            lower << family.toLower();
        }
        QCOMPARE(QFont::substitutes(QString::fromUtf8(vorelin::kPanelFontFamily)), lower);
    }
};

QTEST_MAIN(WindowFontsTest)
#include "WindowFontsTest.moc"
