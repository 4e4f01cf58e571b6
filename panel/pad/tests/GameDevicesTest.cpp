// Game devices told from keyboards and mice by the key bitmaps the kernel prints, as read before SDL
// is loaded: a pad the panel would miss here never drives, a keyboard taken for one costs SDL's load.
#include "GameDevices.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <string>

class GameDevicesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void buttonsOfAGameDevice_data();
    void buttonsOfAGameDevice();
    void folderListsAGameDevice_data();
    void folderListsAGameDevice();
};

void GameDevicesTest::buttonsOfAGameDevice_data()
{
    QTest::addColumn<QString>("bitmap");
    QTest::addColumn<int>("bitsPerWord");
    QTest::addColumn<bool>("game");
    // Bitmaps as real devices print them on a 64-bit kernel.
    QTest::newRow("keyboard") << "1000000000007 ff9f207ac14057ff febeffdfffefffff fffffffffffffffe\n" << 64 << false;
    QTest::newRow("mouse") << "1f0000 0 0 0 0\n" << 64 << false;
    QTest::newRow("power button") << "10000000000000 0\n" << 64 << false;
    QTest::newRow("an Xbox pad: south to thumbs") << "7cdb000000000000 0 0 0 0\n" << 64 << true;
    QTest::newRow("a stick: BTN_TRIGGER alone") << "100000000 0 0 0 0\n" << 64 << true;
    QTest::newRow("BTN_THUMBR alone") << "4000000000000000 0 0 0 0\n" << 64 << true;
    QTest::newRow("a pad's extra buttons alone") << "f 0 0 0 0 0 0 0 0 0 0 0\n" << 64 << true;
    QTest::newRow("just above BTN_THUMBR") << "8000000000000000 0 0 0 0\n" << 64 << false;
    // A 32-bit kernel prints the same pad in words half as wide: read as 64-bit words it is no pad.
    QTest::newRow("an Xbox pad, 32-bit words") << "7cdb0000 0 0 0 0 0 0 0 0 0\n" << 32 << true;
    QTest::newRow("an Xbox pad, 32-bit words read as 64") << "7cdb0000 0 0 0 0 0 0 0 0 0\n" << 64 << false;
    QTest::newRow("no keys at all") << "0\n" << 64 << false;
    QTest::newRow("empty") << "" << 64 << false;
    QTest::newRow("not a bitmap") << "zz\n" << 64 << false;
}

void GameDevicesTest::buttonsOfAGameDevice()
{
    QFETCH(QString, bitmap);
    QFETCH(int, bitsPerWord);
    QFETCH(bool, game);
    const std::string text = bitmap.toStdString();
    QCOMPARE(vorelin::HasGameButtons(text, bitsPerWord), game);
}

void GameDevicesTest::folderListsAGameDevice_data()
{
    // Each row: the devices of a folder laid out as /sys/class/input, name and key bitmap ("" for a
    // device that prints none) as a 64-bit kernel prints it; a jsN is a joystick the kernel's joydev made.
    QTest::addColumn<QStringList>("devices");
    QTest::addColumn<bool>("game");
    QTest::newRow("nothing") << QStringList{} << false;
    QTest::newRow("a keyboard and a mouse")
        << QStringList{QStringLiteral("event0=1000000000007 ff9f207ac14057ff febeffdfffefffff fffffffffffffffe"),
               QStringLiteral("event1=1f0000 0 0 0 0"), QStringLiteral("mouse0=")}
        << false;
    QTest::newRow("a pad beside a keyboard")
        << QStringList{QStringLiteral("event0=1000000000007 ff9f207ac14057ff febeffdfffefffff fffffffffffffffe"),
               QStringLiteral("event7=7cdb000000000000 0 0 0 0")}
        << true;
    QTest::newRow("a joystick joydev made") << QStringList{QStringLiteral("js0=")} << true;
    QTest::newRow("an event device without its bitmap") << QStringList{QStringLiteral("event3=")} << false;
}

void GameDevicesTest::folderListsAGameDevice()
{
    QFETCH(QStringList, devices);
    QFETCH(bool, game);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QDir dir(root.path());
    for (const QString& device : devices) {
        const QString name = device.section(QLatin1Char('='), 0, 0);
        const QString bitmap = device.section(QLatin1Char('='), 1);
        QVERIFY(dir.mkpath(name + QStringLiteral("/device/capabilities")));
        if (!bitmap.isEmpty()) {
            QFile keys(dir.filePath(name + QStringLiteral("/device/capabilities/key")));
            QVERIFY(keys.open(QIODevice::WriteOnly));
            keys.write(bitmap.toLatin1() + '\n');
        }
    }
    QCOMPARE(vorelin::ListsGameDevice(root.path(), 64), game);
    QVERIFY(!vorelin::ListsGameDevice(dir.filePath(QStringLiteral("not-there")), 64));
}

QTEST_GUILESS_MAIN(GameDevicesTest)
#include "GameDevicesTest.moc"
