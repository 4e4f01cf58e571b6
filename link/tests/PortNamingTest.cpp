// The rule that turns a port number into a device, without this machine's ports.
#include "PortNaming.h"

#include <gtest/gtest.h>

namespace vorelin {
namespace {

struct NamingCase {
    const char* name;
    std::vector<PortRegistration> registrations;
    std::vector<std::string> systemPorts;
    int number;
    std::optional<std::string> device;
};

class PortNamingTest : public ::testing::TestWithParam<NamingCase> { };

TEST_P(PortNamingTest, ResolvesNumberToDevice)
{
    const auto& c = GetParam();
    EXPECT_EQ(ResolvePort(c.number, c.registrations, c.systemPorts), c.device);
}

const std::vector<std::string> kDesktop{
    "/dev/ttyUSB10", "/dev/ttyACM0", "/dev/ttyS1", "/dev/ttyUSB2", "/dev/ttyS0", "/dev/rfcomm0", "/dev/ttyAMA0"};

INSTANTIATE_TEST_SUITE_P(Rule, PortNamingTest,
    ::testing::Values(NamingCase{"BuiltInPortsComeFirst", {}, kDesktop, 1, "/dev/ttyS0"},
        NamingCase{"SecondBuiltIn", {}, kDesktop, 2, "/dev/ttyS1"},
        NamingCase{"FirstUsbAdapterIsCom3", {}, kDesktop, 3, "/dev/ttyUSB2"},
        NamingCase{"UsbInNumericNotTextOrder", {}, kDesktop, 4, "/dev/ttyUSB10"},
        NamingCase{"AcmAfterUsb", {}, kDesktop, 5, "/dev/ttyACM0"},
        NamingCase{"RestByName", {}, kDesktop, 6, "/dev/rfcomm0"},
        NamingCase{"RestByNameLast", {}, kDesktop, 7, "/dev/ttyAMA0"},
        NamingCase{"BeyondTheLastPort", {}, kDesktop, 8, std::nullopt},
        NamingCase{"LaptopWithOneBoardIsCom1", {}, {"/dev/ttyACM0"}, 1, "/dev/ttyACM0"},
        NamingCase{"NoPortsAtAll", {}, {}, 1, std::nullopt},
        NamingCase{"RegistrationWins", {{1, "/dev/pts/7"}}, kDesktop, 1, "/dev/pts/7"},
        NamingCase{"RegistrationDoesNotShiftOthers", {{1, "/dev/pts/7"}}, kDesktop, 2, "/dev/ttyS1"},
        NamingCase{"RegistrationBeyondPorts", {{4, "/dev/pts/3"}}, {}, 4, "/dev/pts/3"},
        NamingCase{"ZeroNamesNothing", {}, kDesktop, 0, std::nullopt},
        NamingCase{"NegativeNamesNothing", {}, kDesktop, -1, std::nullopt},
        NamingCase{"RegistrationOutOfRangeIgnored", {{256, "/dev/pts/1"}}, {}, 256, std::nullopt},
        NamingCase{"SimilarPrefixIsNotBuiltIn", {}, {"/dev/ttySAC0", "/dev/ttyS3"}, 1, "/dev/ttyS3"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(PortNumbering, ListsEveryNumberInOrderForTheErrorMessage)
{
    const auto ports = NumberPorts({{9, "/dev/pts/4"}, {2, "/dev/pts/5"}}, {"/dev/ttyUSB0", "/dev/ttyS0"});
    const std::vector<NumberedPort> expected{{1, "/dev/ttyS0"}, {2, "/dev/pts/5"}, {9, "/dev/pts/4"}};
    EXPECT_EQ(ports, expected);
}

} // namespace
} // namespace vorelin
