// Bluetooth serial ports as the system describes them: Windows' instance ids of a paired module's two
// ports, and the address an rfcomm tty is bound to in sysfs.
#include "Bluetooth.h"
#include "Diagnosis.h"
#include "OpenFailure.h"
#include "TestTables.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vorelin {
namespace {

using vorelin::testing::PrintTo;

// Checks how a serial port is recognised as Bluetooth from two sources: a Windows instance id,
// parsed as a plain string, and a sysfs tree that a fixture plants in a temporary directory. Each
// InstanceCase row feeds one run of the parameterized test, while the fixture's tests hand the
// planted tree to the readers in place of the system's own. In both, an empty optional means no
// Bluetooth port, and an empty address means a Bluetooth port whose remote device is not known.
struct InstanceCase {
    const char* name;
    const char* instanceId;
    std::optional<BluetoothDirection> direction; // nothing: no Bluetooth port
    // The expected address in its written form; not compared when direction holds nothing.
    const char* address;
};

class WindowsBluetoothPort : public ::testing::TestWithParam<InstanceCase> { };

TEST_P(WindowsBluetoothPort, IsToldOutgoingOrIncomingByItsInstanceId)
{
    const auto& c = GetParam();
    const auto port = BluetoothPortFromInstanceId(QString::fromUtf8(c.instanceId));
    // Ends the test on a mismatch, because the block below dereferences c.direction and may do so
    // only when both optionals hold a value.
    ASSERT_EQ(port.has_value(), c.direction.has_value());
    if (port) {
        EXPECT_EQ(port->direction, *c.direction);
        EXPECT_EQ(port->address, QString::fromUtf8(c.address));
    }
}

// As Device Manager shows them for one paired HC-05: both ports are "Standard Serial over Bluetooth
// link"; only the instance id tells them apart.
INSTANTIATE_TEST_SUITE_P(Ports, WindowsBluetoothPort,
    ::testing::Values(
        InstanceCase{"Outgoing",
            "BTHENUM\\{00001101-0000-1000-8000-00805F9B34FB}_LOCALMFG&0002\\7&2A4B3F5&0&98D331FB1234_C00000000",
            BluetoothDirection::Outgoing, "98:D3:31:FB:12:34"},
        InstanceCase{"Incoming",
            "BTHENUM\\{00001101-0000-1000-8000-00805F9B34FB}_LOCALMFG&0000\\7&2A4B3F5&0&000000000000_00000002",
            BluetoothDirection::Incoming, ""},
        InstanceCase{"OutgoingLowerCase",
            "bthenum\\{00001101-0000-1000-8000-00805f9b34fb}_vid&0001000f_pid&1200\\8&1b2c3d4e&0&001a7dda7113_"
            "c00000000",
            BluetoothDirection::Outgoing, "00:1A:7D:DA:71:13"},
        InstanceCase{"UsbAdapter", "USB\\VID_1A86&PID_7523\\5&2C4B3F5&0&2", std::nullopt, ""},
        InstanceCase{"FtdiAdapter", "FTDIBUS\\VID_0403+PID_6001+A9XYZ123A\\0000", std::nullopt, ""},
        InstanceCase{"BuiltIn", "ACPI\\PNP0501\\1", std::nullopt, ""}, InstanceCase{"Unknown", "", std::nullopt, ""}),
    vorelin::testing::RowName());

TEST(BluetoothAddress, IsWrittenInPairsOfUpperCaseHex)
{
    EXPECT_EQ(FormatBluetoothAddress(QStringLiteral("98d331fb1234")), QStringLiteral("98:D3:31:FB:12:34"));
    // Ten digits are not a whole address, so the text comes back unchanged instead of as five
    // pairs.
    EXPECT_EQ(FormatBluetoothAddress(QStringLiteral("98D331FB12")), QStringLiteral("98D331FB12"));
}

// A sysfs tree with one bound and one unbound rfcomm tty, and an ordinary one.
class RfcommSysfs : public ::testing::Test {
protected:
    // Runs before each test on a new fixture object, so no test sees another's tree.
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        Add(QStringLiteral("rfcomm0"), "98:d3:31:fb:12:34");
        Add(QStringLiteral("rfcomm1"), "00:00:00:00:00:00");
        // This tty gets a directory but no address file, unlike the two rfcomm ones.
        ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("sys/class/tty/ttyUSB0")));
    }

    // A failed ASSERT here leaves only Add, but it counts as fatal, so the test body does not run.
    void Add(const QString& name, const char* address)
    {
        ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("sys/class/tty/") + name));
        // The destructor closes the file when Add returns, which flushes the text before a test
        // reads it.
        QFile file(dir_.filePath(QStringLiteral("sys/class/tty/") + name + QStringLiteral("/address")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(address);
        // The reader has to strip this line end, as the expected addresses have none.
        file.write("\n");
    }

    [[nodiscard]] QString sys() const { return dir_.filePath(QStringLiteral("sys")); }

    QTemporaryDir dir_;
};

TEST_F(RfcommSysfs, ABoundTtyNamesItsRemoteDevice)
{
    const auto bound = ReadBluetoothPort(Platform::Linux, QStringLiteral("/dev/rfcomm0"), sys());
    ASSERT_TRUE(bound);
    EXPECT_EQ(bound->direction, BluetoothDirection::Outgoing);
    EXPECT_EQ(bound->address, QStringLiteral("98:D3:31:FB:12:34"));

    // All zeros still gives a port, only with an empty address.
    const auto unbound = ReadBluetoothPort(Platform::Linux, QStringLiteral("/dev/rfcomm1"), sys());
    ASSERT_TRUE(unbound);
    EXPECT_TRUE(unbound->address.isEmpty());

    EXPECT_FALSE(ReadBluetoothPort(Platform::Linux, QStringLiteral("/dev/ttyUSB0"), sys()));
    EXPECT_FALSE(ReadBluetoothPort(Platform::Linux, QStringLiteral("/dev/rfcommX"), sys()));
}

TEST_F(RfcommSysfs, TheListNamesItAsBluetoothWithItsAddress)
{
    // Takes the root above sys, where ReadBluetoothPort takes sys itself.
    const DeviceIdentity identity = ReadDeviceIdentity(QStringLiteral("/dev/rfcomm0"), dir_.path());
    ASSERT_TRUE(identity.bluetooth);
    EXPECT_EQ(identity.bluetooth->address, QStringLiteral("98:D3:31:FB:12:34"));
    EXPECT_EQ(PortKindOf(Platform::Linux, QStringLiteral("/dev/rfcomm0"), false, identity), PortKind::Bluetooth);
}

} // namespace
} // namespace vorelin
