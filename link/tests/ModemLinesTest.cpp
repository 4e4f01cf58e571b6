// Which boards keep DTR and RTS high after the open, and how a port's USB identity is found in sysfs.
#include "ModemLines.h"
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

// Runs a table of USB identities through ModemLinesAfterOpen and compares the answer with the
// state the row expects. The rows are plain values, so no port is opened and the rows share no
// state or order. A row pairs a label with an optional vendor and product pair and the expected
// ModemLines.
struct BoardCase {
    const char* name;
    // Empty for a port with no USB identity, which the rule must answer with Lower rather than
    // reject.
    std::optional<UsbId> id;
    ModemLines lines;
};

class ModemLinesRule : public ::testing::TestWithParam<BoardCase> { };

TEST_P(ModemLinesRule, StayHighOnlyForBoardsWhoseOwnUsbIsThePort)
{
    // The identity is the rule's only input, so two boards that share a pair could not be told
    // apart here.
    EXPECT_EQ(ModemLinesAfterOpen(GetParam().id), GetParam().lines);
}

// Neither half of the pair decides alone: vendor 0x2341 gives KeepHigh with 0x8036 but Lower with
// 0x0043, and 0x16c0 differs between 0x0483 and 0x0478. A rule widened to a whole vendor would
// fail these rows.
INSTANTIATE_TEST_SUITE_P(Boards, ModemLinesRule,
    ::testing::Values(BoardCase{"Leonardo", UsbId{0x2341, 0x8036}, ModemLines::KeepHigh},
        BoardCase{"LeonardoBootloader", UsbId{0x2341, 0x0036}, ModemLines::KeepHigh},
        BoardCase{"Micro", UsbId{0x2341, 0x8037}, ModemLines::KeepHigh},
        BoardCase{"MicroOfArduinoSrl", UsbId{0x2a03, 0x8037}, ModemLines::KeepHigh},
        BoardCase{"ProMicro5V", UsbId{0x1b4f, 0x9205}, ModemLines::KeepHigh},
        BoardCase{"ProMicro3V3", UsbId{0x1b4f, 0x9206}, ModemLines::KeepHigh},
        BoardCase{"PicoSdkStdio", UsbId{0x2e8a, 0x000a}, ModemLines::KeepHigh},
        BoardCase{"PicoMicroPython", UsbId{0x2e8a, 0x0005}, ModemLines::KeepHigh},
        BoardCase{"Esp32S3UsbSerialJtag", UsbId{0x303a, 0x1001}, ModemLines::KeepHigh},
        BoardCase{"AdafruitFeatherM0", UsbId{0x239a, 0x800b}, ModemLines::KeepHigh},
        BoardCase{"Teensy", UsbId{0x16c0, 0x0483}, ModemLines::KeepHigh},
        BoardCase{"Stm32VirtualComPort", UsbId{0x0483, 0x5740}, ModemLines::KeepHigh},
        BoardCase{"ZeroNativePort", UsbId{0x2341, 0x804d}, ModemLines::KeepHigh},
        // Behind an adapter DTR resets the board: lowered as ever.
        BoardCase{"UnoR3With16U2", UsbId{0x2341, 0x0043}, ModemLines::Lower},
        BoardCase{"Mega2560With16U2", UsbId{0x2341, 0x0042}, ModemLines::Lower},
        BoardCase{"Ch340", UsbId{0x1a86, 0x7523}, ModemLines::Lower},
        BoardCase{"Ftdi", UsbId{0x0403, 0x6001}, ModemLines::Lower},
        BoardCase{"Cp2102", UsbId{0x10c4, 0xea60}, ModemLines::Lower},
        BoardCase{"SparkFunOtherProduct", UsbId{0x1b4f, 0x0001}, ModemLines::Lower},
        BoardCase{"Teensyloader", UsbId{0x16c0, 0x0478}, ModemLines::Lower},
        BoardCase{"NoUsbAtAll", std::nullopt, ModemLines::Lower}),
    vorelin::testing::RowName());

} // namespace
} // namespace vorelin
