// The emulated board: simavr's core stepped in short slices, each held back to the wall clock.
#include "EmulatedBoard.h"

#include <avr_ioport.h>
#include <avr_uart.h>
#include <sim_avr.h>
#include <sim_elf.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <deque>

namespace vorelin::firmware {
namespace {

constexpr std::uint32_t kHz = 16'000'000;
// Data-space addresses of the registers whose bits are the motors' and LEDs' pins (ATmega328P).
constexpr int kPortB = 0x25;
constexpr int kPortC = 0x28;
constexpr int kPortD = 0x2B;
constexpr int kTccr0a = 0x44;
constexpr int kOcr0a = 0x47;
constexpr int kOcr0b = 0x48;
// The pin table of the board program.
constexpr int kLeftForward = 2, kLeftReverse = 3, kRightForward = 4, kRightReverse = 7;
constexpr int kLeftEnable = 5, kRightEnable = 6; // OC0B, OC0A
constexpr int kCom0a1 = 7, kCom0b1 = 5;
// The slice the core runs before the wall clock, the pins and the line are looked at: 50 µs.
constexpr avr_cycle_count_t kSlice = kHz / 20'000;

bool Bit(std::uint8_t value, int bit)
{
    return ((value >> bit) & 1U) != 0;
}

Wheel WheelOf(const std::uint8_t* data, int forward, int reverse, int enable, int compareOutput, int ocr)
{
    const std::uint8_t portD = data[kPortD];
    Wheel wheel;
    wheel.direction = Bit(portD, forward) == Bit(portD, reverse) ? 0 : (Bit(portD, forward) ? 1 : -1);
    // The PWM drives the enable pin while its compare output is on; the port bit does otherwise.
    wheel.duty = Bit(data[kTccr0a], compareOutput) ? data[ocr] : (Bit(portD, enable) ? 255 : 0);
    return wheel;
}

Pins PinsOf(const avr_t* avr)
{
    const std::uint8_t* data = avr->data;
    Pins pins;
    pins.left = WheelOf(data, kLeftForward, kLeftReverse, kLeftEnable, kCom0b1, kOcr0b);
    pins.right = WheelOf(data, kRightForward, kRightReverse, kRightEnable, kCom0a1, kOcr0a);
    pins.leds = static_cast<std::uint8_t>((data[kPortB] & 0x3FU) | ((data[kPortC] & 0x03U) << 6U));
    return pins;
}

// What the core's callbacks need, on the board's own thread.
struct Wiring {
    int master;
    std::atomic<bool>* unplugged;
    std::mutex* mutex;
    std::vector<LineByte>* sent;
    bool full = false; // the UART's input FIFO is full
    Clock::time_point now; // the chip's time on the wall clock: its start plus the cycles it ran
};

void UartOutput(avr_irq_t* /*irq*/, std::uint32_t value, void* param)
{
    auto* wiring = static_cast<Wiring*>(param);
    const char byte = static_cast<char>(value);
    {
        const std::lock_guard lock(*wiring->mutex);
        wiring->sent->push_back({wiring->now, byte});
    }
    if (!wiring->unplugged->load()) {
        // A pty takes a few KiB: a board's three-character replies never fill it.
        [[maybe_unused]] const ssize_t written = ::write(wiring->master, &byte, 1);
    }
}

void UartXoff(avr_irq_t* /*irq*/, std::uint32_t /*value*/, void* param)
{
    static_cast<Wiring*>(param)->full = true;
}

void UartXon(avr_irq_t* /*irq*/, std::uint32_t /*value*/, void* param)
{
    static_cast<Wiring*>(param)->full = false;
}

// The core's own sleep waits in real time for a sleeping program; the slices keep the pace instead.
void NoSleep(avr_t* /*avr*/, avr_cycle_count_t /*howLong*/)
{
}

} // namespace

EmulatedBoard::EmulatedBoard(const std::string& elf, int master)
    : master_(master)
    , thread_([this, elf] { Run(elf); })
{
    while (!started_.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

EmulatedBoard::~EmulatedBoard()
{
    stop_ = true;
    thread_.join();
}

void EmulatedBoard::Run(const std::string& elf)
{
    elf_firmware_t image{};
    avr_t* avr = nullptr;
    if (elf_read_firmware(elf.c_str(), &image) != 0) {
        error_ = "cannot read " + elf;
    } else if ((avr = avr_make_mcu_by_name("atmega328p")) == nullptr) {
        error_ = "simavr has no atmega328p";
    }
    if (!error_.empty()) {
        started_ = true;
        return;
    }
    avr_init(avr);
    image.frequency = kHz;
    avr_load_firmware(avr, &image);
    avr->frequency = kHz;
    avr->log = LOG_ERROR;
    avr->sleep = NoSleep;

    const Clock::time_point start = Clock::now();
    Wiring wiring{master_, &unplugged_, &mutex_, &sent_, false, {}};
    std::uint32_t flags = 0;
    avr_ioctl(avr, AVR_IOCTL_UART_GET_FLAGS('0'), &flags);
    // Neither a console copy of the replies, nor the core's nap at each poll of the status register,
    // which would hold a program waiting to send far behind the wall clock.
    flags &= ~static_cast<std::uint32_t>(AVR_UART_FLAG_STDIO | AVR_UART_FLAG_POLL_SLEEP);
    avr_ioctl(avr, AVR_IOCTL_UART_SET_FLAGS('0'), &flags);
    avr_irq_register_notify(avr_io_getirq(avr, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_OUTPUT), UartOutput, &wiring);
    avr_irq_register_notify(avr_io_getirq(avr, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_OUT_XOFF), UartXoff, &wiring);
    avr_irq_register_notify(avr_io_getirq(avr, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_OUT_XON), UartXon, &wiring);
    avr_irq_t* input = avr_io_getirq(avr, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_INPUT);

    const int flagsOfMaster = ::fcntl(master_, F_GETFL);
    ::fcntl(master_, F_SETFL, flagsOfMaster | O_NONBLOCK);
    std::deque<char> waiting; // read off the master, not yet taken by the UART
    Pins last = PinsOf(avr);
    {
        const std::lock_guard lock(mutex_);
        changes_.push_back({start, last});
    }
    started_ = true;
    while (!stop_.load()) {
        const avr_cycle_count_t until = avr->cycle + kSlice;
        while (avr->cycle < until) {
            wiring.now =
                start + std::chrono::nanoseconds(static_cast<std::int64_t>(avr->cycle * 1000 / (kHz / 1'000'000)));
            const int state = avr_run(avr);
            if (state == cpu_Done || state == cpu_Crashed) {
                error_ = "the board program stopped";
                return;
            }
        }
        const Pins now = PinsOf(avr);
        if (!(now == last)) {
            last = now;
            const std::lock_guard lock(mutex_);
            changes_.push_back({wiring.now, now});
        }
        if (!unplugged_.load()) {
            char buffer[64];
            const ssize_t got = ::read(master_, buffer, sizeof buffer);
            for (ssize_t i = 0; i < got; ++i) {
                waiting.push_back(buffer[i]);
            }
        } else {
            waiting.clear();
        }
        // The UART paces what it takes at the line's rate; it says when its FIFO is full.
        while (!waiting.empty() && !wiring.full) {
            const char byte = waiting.front();
            waiting.pop_front();
            {
                const std::lock_guard lock(mutex_);
                received_.push_back({wiring.now, byte});
            }
            avr_raise_irq(input, static_cast<unsigned char>(byte));
        }
        // Held back to the wall clock: the program's time-outs are the wall clock's.
        const auto emulated =
            std::chrono::nanoseconds(static_cast<std::int64_t>(avr->cycle * 1000 / (kHz / 1'000'000)));
        const auto ahead = start + emulated - Clock::now();
        if (ahead > std::chrono::microseconds(0)) {
            std::this_thread::sleep_for(ahead);
        }
    }
    ::fcntl(master_, F_SETFL, flagsOfMaster);
    avr_terminate(avr);
}

Pins EmulatedBoard::Now()
{
    const std::lock_guard lock(mutex_);
    return changes_.empty() ? Pins{} : changes_.back().pins;
}

std::vector<PinChange> EmulatedBoard::Changes()
{
    const std::lock_guard lock(mutex_);
    return changes_;
}

std::vector<LineByte> EmulatedBoard::Received()
{
    const std::lock_guard lock(mutex_);
    return received_;
}

std::vector<LineByte> EmulatedBoard::Sent()
{
    const std::lock_guard lock(mutex_);
    return sent_;
}

bool EmulatedBoard::WaitFor(bool (*done)(const Pins&), std::chrono::milliseconds limit)
{
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        if (done(Now())) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done(Now());
}

void EmulatedBoard::Unplug()
{
    unplugged_ = true;
    // One slice more, and the board's thread has seen it.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

} // namespace vorelin::firmware
