// A device's identity read off a machine's tree: a fixture laid out as Linux lays out sysfs and
// /dev/serial/by-id, with an adapter, a board on its own USB, a built-in port and a pty.
#include "DeviceIdentity.h"
#include "ModemLines.h"
#include "TestTables.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace vorelin {
namespace {

using vorelin::testing::PrintTo;

class MachineTree {
public:
    MachineTree()
    {
        EXPECT_TRUE(dir_.isValid());
        // A usb-serial adapter: the tty is a child of the adapter's port, below the interface.
        const QString adapter = QStringLiteral("sys/devices/pci0000:00/0000:00:14.0/usb1/1-3");
        AddUsbTty(adapter, QStringLiteral("1-3:1.0/ttyUSB0"), QStringLiteral("ttyUSB0"));
        Write(adapter + QStringLiteral("/idVendor"), "0403\n");
        Write(adapter + QStringLiteral("/idProduct"), "6001\n");
        Write(adapter + QStringLiteral("/product"), "FT232R USB UART\n");
        Write(adapter + QStringLiteral("/manufacturer"), "FTDI\n");
        Write(adapter + QStringLiteral("/serial"), "A50285BI\n");
        EXPECT_TRUE(QDir(root()).mkpath(QStringLiteral("dev/serial/by-id")));
        EXPECT_TRUE(QFile::link(QStringLiteral("../../ttyUSB0"),
            Path(QStringLiteral("dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"))));
        // A board on its own USB (CDC ACM): the tty hangs under the interface's tty/ folder.
        const QString board = QStringLiteral("sys/devices/pci0000:00/0000:00:14.0/usb1/1-2");
        AddUsbTty(board, QStringLiteral("1-2:1.0/tty/ttyACM0"), QStringLiteral("ttyACM0"));
        Write(board + QStringLiteral("/idVendor"), "2341\n");
        Write(board + QStringLiteral("/idProduct"), "8036\n");
        Write(board + QStringLiteral("/product"), "Arduino Leonardo\n");
        // A built-in port: a tty with no USB device above it.
        EXPECT_TRUE(QDir(root()).mkpath(QStringLiteral("sys/devices/platform/serial8250/tty/ttyS0")));
        EXPECT_TRUE(QDir(root()).mkpath(QStringLiteral("sys/class/tty")));
        EXPECT_TRUE(QFile::link(Path(QStringLiteral("sys/devices/platform/serial8250/tty/ttyS0")),
            Path(QStringLiteral("sys/class/tty/ttyS0"))));
    }

    [[nodiscard]] QString root() const { return dir_.path(); }

private:
    [[nodiscard]] QString Path(const QString& path) const { return QDir(root()).filePath(path); }

    void AddUsbTty(const QString& usb, const QString& ttyBelow, const QString& name)
    {
        EXPECT_TRUE(QDir(root()).mkpath(usb + QLatin1Char('/') + ttyBelow));
        EXPECT_TRUE(QDir(root()).mkpath(QStringLiteral("sys/class/tty/") + name));
        EXPECT_TRUE(QFile::link(Path(usb + QLatin1Char('/') + ttyBelow),
            Path(QStringLiteral("sys/class/tty/") + name + QStringLiteral("/device"))));
    }

    void Write(const QString& path, const char* text)
    {
        QFile file(Path(path));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    QTemporaryDir dir_;
};

struct IdentityCase {
    std::string_view name;
    const char* device;
    std::optional<UsbId> usb;
    const char* description;
    const char* manufacturer;
    const char* serialNumber;
    const char* byIdName;
    ModemLines lines;
    const char* usbPort = "";
};

class DeviceIdentityOnDisk : public ::testing::TestWithParam<IdentityCase> { };

TEST_P(DeviceIdentityOnDisk, IsWhatTheTreeSaysOfIt)
{
    const MachineTree tree;
    const IdentityCase& c = GetParam();
    const DeviceIdentity identity = ReadDeviceIdentity(QString::fromUtf8(c.device), tree.root());
    EXPECT_EQ(identity.usb, c.usb);
    EXPECT_EQ(identity.description, QString::fromUtf8(c.description));
    EXPECT_EQ(identity.manufacturer, QString::fromUtf8(c.manufacturer));
    EXPECT_EQ(identity.serialNumber, QString::fromUtf8(c.serialNumber));
    EXPECT_EQ(identity.byIdName, QString::fromUtf8(c.byIdName));
    EXPECT_EQ(identity.usbPort, QString::fromUtf8(c.usbPort));
    EXPECT_FALSE(identity.bluetooth);
    EXPECT_EQ(ModemLinesAfterOpen(identity.usb), c.lines);
}

INSTANTIATE_TEST_SUITE_P(Devices, DeviceIdentityOnDisk,
    ::testing::Values(IdentityCase{"UsbAdapter", "/dev/ttyUSB0", UsbId{0x0403, 0x6001}, "FT232R USB UART", "FTDI",
                          "A50285BI", "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", ModemLines::Lower, "1-3"},
        IdentityCase{"BoardOnItsOwnUsb", "/dev/ttyACM0", UsbId{0x2341, 0x8036}, "Arduino Leonardo", "", "", "",
            ModemLines::KeepHigh, "1-2"},
        IdentityCase{"BuiltInPort", "/dev/ttyS0", std::nullopt, "", "", "", "", ModemLines::Lower},
        IdentityCase{"Pty", "/dev/pts/3", std::nullopt, "", "", "", "", ModemLines::Lower},
        IdentityCase{"NoSuchDevice", "/dev/ttyUSB9", std::nullopt, "", "", "", "", ModemLines::Lower}),
    vorelin::testing::RowName());

// The reader takes what is there: a device whose sysfs entry is gone has nothing left to say.
TEST(DeviceIdentityOnDisk, OfAnEmptyTreeIsEmpty)
{
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    EXPECT_EQ(ReadDeviceIdentity(QStringLiteral("/dev/ttyUSB0"), empty.path()), DeviceIdentity{});
}

} // namespace
} // namespace vorelin
