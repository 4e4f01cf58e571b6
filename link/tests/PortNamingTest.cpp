// The rule that turns a port number into a device, for both platforms, without this machine's ports.
#include "PortNaming.h"
#include "TestTables.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vorelin {
namespace {

using vorelin::testing::PrintTo;

// Tables spell paths as plain literals; the rule takes and gives QString.
struct Registered {
    // May lie outside the valid range on purpose: one row registers 256 to show that such an entry
    // is ignored.
    int number;
    const char* device;
};
using Paths = std::vector<const char*>;

// Keeps the table's order and does not sort or drop duplicates, so the rule under test sees the
// entries just as the row spells them.
std::vector<PortRegistration> RegistrationsOf(const std::vector<Registered>& table)
{
    std::vector<PortRegistration> registrations;
    for (const auto& [number, device] : table) {
        registrations.push_back({number, QString::fromUtf8(device)});
    }
    return registrations;
}

QStringList PathsOf(const Paths& table)
{
    QStringList paths;
    for (const char* path : table) {
        paths << QString::fromUtf8(path);
    }
    return paths;
}

// The null check has to come first: QString::fromUtf8(nullptr) gives a null string, and an
// optional holding that would not equal the std::nullopt expected for a number that names no
// device.
std::optional<QString> DeviceOf(const char* device)
{
    return device == nullptr ? std::nullopt : std::optional(QString::fromUtf8(device));
}

// One row is resolved twice, with the port list passed ready-made and then through a callable, and
// both must give the same device.
struct NamingCase {
    const char* name;
    Platform platform;
    std::vector<Registered> registrations;
    // Given in the system's order, which the rule may not rely on; the Linux rows list ports
    // shuffled to show it.
    Paths systemPorts;
    int number;
    const char* device; // nullptr: the number names no device
};

class PortNamingTest : public ::testing::TestWithParam<NamingCase> { };

TEST_P(PortNamingTest, ResolvesNumberToDevice)
{
    const auto& c = GetParam();
    const auto registrations = RegistrationsOf(c.registrations);
    const QStringList systemPorts = PathsOf(c.systemPorts);
    EXPECT_EQ(ResolvePort(c.platform, c.number, registrations, systemPorts), DeviceOf(c.device));

    // Asked lazily, the list is read only when the number is not registered, and never on Windows.
    int listed = 0;
    // Counts its calls through the captured reference, so the check at the end catches a needless
    // read as well as a repeated one.
    const auto list = [&] {
        ++listed;
        return systemPorts;
    };
    EXPECT_EQ(ResolvePort(c.platform, c.number, registrations, list), DeviceOf(c.device));
    const bool registered = std::any_of(
        c.registrations.begin(), c.registrations.end(), [&](const Registered& r) { return r.number == c.number; });
    // A registration counts only inside this range. With 256 registered on Linux, registered is
    // true but inRange is false, so the list is still expected to be read once and the result is
    // no device.
    const bool inRange = c.number >= kLowestPortNumber && c.number <= kHighestPortNumber;
    // The conditional applies to the whole && expression, so the expected count is 1 or 0. On
    // Linux, number 1 registered as /dev/pts/7 expects 0, while an unregistered 0 expects 1 even
    // though it names nothing.
    EXPECT_EQ(listed, c.platform == Platform::Linux && !(registered && inRange) ? 1 : 0);
}

constexpr auto kLinux = Platform::Linux;
constexpr auto kWindows = Platform::Windows;

// Shuffled so that each ordering step shows. The rule numbers it ttyS0, ttyS1, ttyUSB2, ttyUSB10,
// ttyACM0, rfcomm0, ttyAMA0 as 1 to 7; plain text order would put ttyUSB10 ahead of ttyUSB2.
// Changing an entry shifts the numbers in the rows that use it.
const Paths kDesktop{
    "/dev/ttyUSB10", "/dev/ttyACM0", "/dev/ttyS1", "/dev/ttyUSB2", "/dev/ttyS0", "/dev/rfcomm0", "/dev/ttyAMA0"};

// Windows reports its ports as device paths; COM10 and above only work in that form, which QSerialPort
// builds itself from the plain name.
const Paths kOnlyCom4{"\\\\.\\COM4"};
// COM10 stands first, as in text order, so a rule that counted positions would call it 1 instead
// of 10.
const Paths kThreePorts{"\\\\.\\COM10", "\\\\.\\COM3", "\\\\.\\COM4"};

// Here a number is a position in the sorted list unless a registration claims it. Registering 1
// hides ttyS0 but leaves ttyS1 at 2, so adding a registration never renumbers the other ports.
INSTANTIATE_TEST_SUITE_P(Linux, PortNamingTest,
    ::testing::Values(NamingCase{"BuiltInPortsComeFirst", kLinux, {}, kDesktop, 1, "/dev/ttyS0"},
        NamingCase{"SecondBuiltIn", kLinux, {}, kDesktop, 2, "/dev/ttyS1"},
        NamingCase{"FirstUsbAdapterIsCom3", kLinux, {}, kDesktop, 3, "/dev/ttyUSB2"},
        NamingCase{"UsbInNumericNotTextOrder", kLinux, {}, kDesktop, 4, "/dev/ttyUSB10"},
        NamingCase{"AcmAfterUsb", kLinux, {}, kDesktop, 5, "/dev/ttyACM0"},
        NamingCase{"RestByName", kLinux, {}, kDesktop, 6, "/dev/rfcomm0"},
        NamingCase{"RestByNameLast", kLinux, {}, kDesktop, 7, "/dev/ttyAMA0"},
        NamingCase{"BeyondTheLastPort", kLinux, {}, kDesktop, 8, nullptr},
        NamingCase{"LaptopWithOneBoardIsCom1", kLinux, {}, {"/dev/ttyACM0"}, 1, "/dev/ttyACM0"},
        NamingCase{"NoPortsAtAll", kLinux, {}, {}, 1, nullptr},
        NamingCase{"RegistrationWins", kLinux, {{1, "/dev/pts/7"}}, kDesktop, 1, "/dev/pts/7"},
        NamingCase{"RegistrationDoesNotShiftOthers", kLinux, {{1, "/dev/pts/7"}}, kDesktop, 2, "/dev/ttyS1"},
        NamingCase{"RegistrationBeyondPorts", kLinux, {{4, "/dev/pts/3"}}, {}, 4, "/dev/pts/3"},
        NamingCase{"ZeroNamesNothing", kLinux, {}, kDesktop, 0, nullptr},
        NamingCase{"NegativeNamesNothing", kLinux, {}, kDesktop, -1, nullptr},
        NamingCase{"RegistrationOutOfRangeIgnored", kLinux, {{256, "/dev/pts/1"}}, {}, 256, nullptr},
        NamingCase{"SimilarPrefixIsNotBuiltIn", kLinux, {}, {"/dev/ttySAC0", "/dev/ttyS3"}, 1, "/dev/ttyS3"},
        NamingCase{"ComLikeDeviceIsNumberedInTurn", kLinux, {}, {"COM4"}, 1, "COM4"}),
    vorelin::testing::RowName());

// Here the number is the name itself: 12 gives COM12 though the list lacks it, and an empty list
// changes nothing. Only the range can refuse a number, with 255 accepted and 256, 0 and -4 turned
// down.
INSTANTIATE_TEST_SUITE_P(Windows, PortNamingTest,
    ::testing::Values(NamingCase{"OnlyCom4IsFourNotOne", kWindows, {}, kOnlyCom4, 4, "COM4"},
        NamingCase{"OnlyCom4LeavesOneUnlistedButNamed", kWindows, {}, kOnlyCom4, 1, "COM1"},
        NamingCase{"ThreePortsCom3", kWindows, {}, kThreePorts, 3, "COM3"},
        NamingCase{"ThreePortsCom10KeepsItsNumber", kWindows, {}, kThreePorts, 10, "COM10"},
        NamingCase{"UnlistedNumberIsStillCom", kWindows, {}, kThreePorts, 12, "COM12"},
        NamingCase{"NoPortsAtAllStillNamesCom", kWindows, {}, {}, 4, "COM4"},
        NamingCase{"HighestNumber", kWindows, {}, {}, 255, "COM255"},
        NamingCase{"Com256Refused", kWindows, {}, {}, 256, nullptr},
        NamingCase{"ZeroRefused", kWindows, {}, kOnlyCom4, 0, nullptr},
        NamingCase{"NegativeRefused", kWindows, {}, kOnlyCom4, -4, nullptr},
        NamingCase{"RegistrationsDoNotApply", kWindows, {{4, "/dev/pts/3"}}, kOnlyCom4, 4, "COM4"}),
    vorelin::testing::RowName());

struct ListCase {
    const char* name;
    Platform platform;
    std::vector<Registered> registrations;
    Paths systemPorts;
    // In ascending order of number, since the comparison covers the sequence and not just the
    // contents.
    std::vector<Registered> expected;
};

class PortListTest : public ::testing::TestWithParam<ListCase> { };

// The list only feeds the message shown when an open fails, but it must name each port by the number
// that opens it.
TEST_P(PortListTest, ListsEveryNumberInOrderForTheErrorMessage)
{
    const auto& c = GetParam();
    std::vector<NumberedPort> expected;
    for (const auto& [number, device] : c.expected) {
        expected.push_back({number, QString::fromUtf8(device)});
    }
    // Registrations and ports go in unsorted, so ordering, merging and dropping duplicates are all
    // left to NumberPorts.
    EXPECT_EQ(NumberPorts(c.platform, RegistrationsOf(c.registrations), PathsOf(c.systemPorts)), expected);
}

// In the Linux row the system ports count as ttyS0 = 1 and ttyUSB0 = 2; the registration for 2
// then replaces ttyUSB0, which vanishes from the list, and 9 is added at the end. The Windows rows
// accept either spelling and any case, so com5 becomes COM5, and drop names that do not match a
// number's own spelling, such as COM04. COM99999999999 does not fit a 32-bit int and must be left
// out, not wrapped into some valid number.
INSTANTIATE_TEST_SUITE_P(Rule, PortListTest,
    ::testing::Values(ListCase{"LinuxRegistrationsAmongSystemPorts", kLinux, {{9, "/dev/pts/4"}, {2, "/dev/pts/5"}},
                          {"/dev/ttyUSB0", "/dev/ttyS0"}, {{1, "/dev/ttyS0"}, {2, "/dev/pts/5"}, {9, "/dev/pts/4"}}},
        ListCase{"WindowsOnlyCom4", kWindows, {}, kOnlyCom4, {{4, "COM4"}}},
        ListCase{
            "WindowsByOwnNumberNotTextOrder", kWindows, {}, kThreePorts, {{3, "COM3"}, {4, "COM4"}, {10, "COM10"}}},
        ListCase{"WindowsPlainAndDeviceForms", kWindows, {}, {"COM7", "\\\\.\\COM2", "com5"},
            {{2, "COM2"}, {5, "COM5"}, {7, "COM7"}}},
        ListCase{"WindowsSameNumberOnce", kWindows, {}, {"COM4", "\\\\.\\COM4"}, {{4, "COM4"}}},
        ListCase{"WindowsLeavesOutWhatNoNumberOpens", kWindows, {},
            {"\\\\.\\COM256", "\\\\.\\COM0", "COM04", "COM", "COMX", "LPT1", "\\\\.\\COM99999999999", "COM5"},
            {{5, "COM5"}}},
        ListCase{"WindowsIgnoresRegistrations", kWindows, {{2, "/dev/pts/5"}}, {"COM1"}, {{1, "COM1"}}},
        ListCase{"WindowsNoPorts", kWindows, {}, {}, {}}),
    vorelin::testing::RowName());

} // namespace
} // namespace vorelin
