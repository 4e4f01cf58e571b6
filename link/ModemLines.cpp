// The boards whose serial port is their own USB, and how a port's USB identity is found.
#include "ModemLines.h"

#include <algorithm>
#include <array>

namespace vorelin {
namespace {

struct NativeUsbBoard {
    std::uint16_t vendor;
    std::optional<std::uint16_t> product; // nothing: every product of the vendor
};

// Boards whose USB serial is the microcontroller itself (CDC ACM in its firmware). Their firmware
// sends only while the host holds DTR high, as a sign that someone is listening. Adapters (FTDI,
// CH340, CP210x, the ATmega16U2 of an Uno or a Mega) are not here: behind them DTR resets the board.
constexpr std::array kNativeUsbBoards{
    // Arduino AVR core, boards.txt (leonardo, micro, yun, esplora, robotControl, robotMotor): the
    // application ids 0x80xx and the bootloader ids 0x00xx, under Arduino LLC (0x2341) and Arduino
    // SRL (0x2a03).
    NativeUsbBoard{0x2341, 0x8036}, // Leonardo
    NativeUsbBoard{0x2341, 0x0036}, // Leonardo, bootloader
    NativeUsbBoard{0x2a03, 0x8036},
    NativeUsbBoard{0x2a03, 0x0036},
    NativeUsbBoard{0x2341, 0x8037}, // Micro
    NativeUsbBoard{0x2341, 0x0037}, // Micro, bootloader
    NativeUsbBoard{0x2341, 0x8237}, // Micro, later id
    NativeUsbBoard{0x2341, 0x0237},
    NativeUsbBoard{0x2a03, 0x8037},
    NativeUsbBoard{0x2a03, 0x0037},
    NativeUsbBoard{0x2341, 0x8041}, // Yún
    NativeUsbBoard{0x2341, 0x0041},
    NativeUsbBoard{0x2341, 0x803c}, // Esplora
    NativeUsbBoard{0x2341, 0x003c},
    NativeUsbBoard{0x2341, 0x8038}, // Robot Control
    NativeUsbBoard{0x2341, 0x8039}, // Robot Motor
    // Arduino SAMD core, boards.txt (arduino_zero_native, mkr1000, mkrzero, mkrwifi1010, nano_33_iot).
    NativeUsbBoard{0x2341, 0x804d}, // Zero, native USB port (its programming port is an EDBG adapter)
    NativeUsbBoard{0x2341, 0x804e}, // MKR1000
    NativeUsbBoard{0x2341, 0x804f}, // MKR Zero
    NativeUsbBoard{0x2341, 0x8054}, // MKR WiFi 1010
    NativeUsbBoard{0x2341, 0x8057}, // Nano 33 IoT
    // Arduino mbed cores, boards.txt (nano33ble, nanorp2040connect).
    NativeUsbBoard{0x2341, 0x805a}, // Nano 33 BLE
    NativeUsbBoard{0x2341, 0x005e}, // Nano RP2040 Connect
    // SparkFun AVR boards, boards.txt (promicro): Pro Micro 5 V and 3.3 V, application and bootloader.
    NativeUsbBoard{0x1b4f, 0x9205},
    NativeUsbBoard{0x1b4f, 0x9206},
    NativeUsbBoard{0x1b4f, 0x9203},
    NativeUsbBoard{0x1b4f, 0x9204},
    // Raspberry Pi's own vendor id (Pico SDK's stdio over USB is 0x000a, MicroPython 0x0005): only
    // RP2040 and RP2350 firmware uses it.
    NativeUsbBoard{0x2e8a, std::nullopt},
    // Espressif's vendor id is used only by the chips' own USB (ESP32-S2, -S3, -C3, -C6: the USB
    // Serial/JTAG controller 0x1001, TinyUSB CDC); boards with an adapter show the adapter's id.
    NativeUsbBoard{0x303a, std::nullopt},
    // Adafruit's vendor id: every id is a board's own USB (Feather 32u4, M0, M4, RP2040, CircuitPython).
    NativeUsbBoard{0x239a, std::nullopt},
    // PJRC Teensy, USB serial type (teensy.ld's usb_desc.h: 0x16c0:0x0483).
    NativeUsbBoard{0x16c0, 0x0483},
    // STMicroelectronics' USB CDC class (STM32 "Virtual COM Port" of STM32Cube and the Arduino STM32 core).
    NativeUsbBoard{0x0483, 0x5740},
    // Seeed Studio XIAO SAMD21 (Seeeduino SAMD core, boards.txt).
    NativeUsbBoard{0x2886, 0x802f},
};

} // namespace

ModemLines ModemLinesAfterOpen(std::optional<UsbId> id)
{
    if (!id) {
        return ModemLines::Lower;
    }
    const bool native = std::any_of(kNativeUsbBoards.begin(), kNativeUsbBoards.end(), [&](const NativeUsbBoard& board) {
        return board.vendor == id->vendor && (!board.product || *board.product == id->product);
    });
    return native ? ModemLines::KeepHigh : ModemLines::Lower;
}

} // namespace vorelin
