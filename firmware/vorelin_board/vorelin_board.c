/*
 * The board program for an ATmega328P at 16 MHz (Arduino Uno, Nano, Pro Mini 5 V and their clones),
 * driving two DC motors through a dual H-bridge (L298N, TB6612FNG, L9110S and the like) and eight
 * LEDs, commanded by the panel one byte at a time at 9600 8N1.
 *
 * Built with avr-gcc and avr-libc alone (see README); opened as a sketch, it builds in the Arduino IDE
 * as well, as this file brings its own main() and uses none of the Arduino core.
 */

/* ---- The pin table: Arduino pin, the chip's port and bit, and what it drives. ----
 *
 *   D5  PD5  OC0B  left motor's enable (PWM), the bridge's ENA
 *   D2  PD2        left motor's IN1
 *   D3  PD3        left motor's IN2
 *   D6  PD6  OC0A  right motor's enable (PWM), the bridge's ENB
 *   D4  PD4        right motor's IN3
 *   D7  PD7        right motor's IN4
 *   D8  PB0        LED 1 (command '0')      D12 PB4  LED 5 ('4')
 *   D9  PB1        LED 2 ('1')              D13 PB5  LED 6 ('5'), the on-board LED
 *   D10 PB2        LED 3 ('2')              A0  PC0  LED 7 ('6')
 *   D11 PB3        LED 4 ('3')              A1  PC1  LED 8 ('7')
 *   D0  PD0  RXD   from the panel           D1  PD1  TXD   to the panel
 *
 * A motor turns forward with IN1 high and IN2 low. Wired the other way round, swap its two IN pins
 * here rather than its wires.
 */
#define LEFT_IN_FORWARD_BIT PD2
#define LEFT_IN_REVERSE_BIT PD3
#define RIGHT_IN_FORWARD_BIT PD4
#define RIGHT_IN_REVERSE_BIT PD7
#define LEFT_ENABLE_BIT PD5 /* OC0B */
#define RIGHT_ENABLE_BIT PD6 /* OC0A */

/* Stop the motors when no byte has come for this many milliseconds; 0 never stops by itself, as a
 * board that only obeys. For a wireless link, build with e.g. -DCOMMAND_TIMEOUT_MS=300 (or change it
 * here) and start the panel with `vorelin --keep-alive 100`, which repeats a held drive in time. */
#ifndef COMMAND_TIMEOUT_MS
#define COMMAND_TIMEOUT_MS 0
#endif

#ifndef F_CPU
#define F_CPU 16000000UL
#endif

#include <avr/interrupt.h>
#include <avr/io.h>
#include <avr/sleep.h>
#include <stdint.h>

#if COMMAND_TIMEOUT_MS < 0 || COMMAND_TIMEOUT_MS > 60000
#error "COMMAND_TIMEOUT_MS is 0 (off) or a time-out of 1 to 60000 ms"
#endif

struct led_pin {
    volatile uint8_t* port;
    uint8_t bit;
};

/* The direction register of a port is the address just below its output register, on every AVR. */
#define DDR_OF(port) (*((port)-1))

static const struct led_pin kLeds[8] = {
    {&PORTB, PB0},
    {&PORTB, PB1},
    {&PORTB, PB2},
    {&PORTB, PB3},
    {&PORTB, PB4},
    {&PORTB, PB5},
    {&PORTC, PC0},
    {&PORTC, PC1},
};

/* ---- The speed setting, as the panel's users know it: 100 at start, steps of 10, 0 to 250. ---- */
enum { kSpeedInitial = 100, kSpeedStep = 10, kSpeedMax = 250 };

/* Each wheel's share of the speed, in halves: 2 full ahead, 1 half ahead, -2 full back. */
struct drive {
    char byte;
    int8_t left;
    int8_t right;
};

static const struct drive kDrives[] = {
    {'x', 2, 2}, /* forward */
    {'w', -2, -2}, /* reverse */
    {'s', 0, 0}, /* stop */
    {'q', -2, 2}, /* wide left: on the spot */
    {'a', 1, 2}, /* narrow left: an arc */
    {'e', 2, -2}, /* wide right */
    {'d', 2, 1}, /* narrow right */
};

static uint8_t speed = kSpeedInitial;
static const struct drive* current = &kDrives[2];

/* What came on the line, taken by the receive interrupt so that nothing is lost while a reply goes. */
static volatile uint8_t received[16];
static volatile uint8_t receivedHead;
static uint8_t receivedTail;

#if COMMAND_TIMEOUT_MS > 0
/* Milliseconds since the last byte came; counted only while the motors turn. */
static volatile uint16_t quietMs;
static volatile uint8_t timedOut;
#endif

ISR(USART_RX_vect)
{
    const uint8_t byte = UDR0;
    const uint8_t next = (uint8_t)((receivedHead + 1) & (sizeof received - 1));
    if (next != receivedTail) {
        received[receivedHead] = byte;
        receivedHead = next;
    }
#if COMMAND_TIMEOUT_MS > 0
    quietMs = 0;
#endif
}

#if COMMAND_TIMEOUT_MS > 0
ISR(TIMER2_COMPA_vect)
{
    if (quietMs < COMMAND_TIMEOUT_MS) {
        ++quietMs;
        if (quietMs == COMMAND_TIMEOUT_MS) {
            timedOut = 1;
        }
    }
}
#endif

/* One wheel: the bridge's two inputs for its direction and the enable's duty for its speed. A wheel
 * at rest has both inputs low and its enable held low, not left to the PWM, which still pulses at
 * a duty of 0. */
static void set_wheel(int8_t halves, uint8_t forwardBit, uint8_t reverseBit, volatile uint8_t* duty,
    uint8_t compareOutput, uint8_t enableBit)
{
    const uint16_t level = (uint16_t)speed * (uint16_t)(halves < 0 ? -halves : halves) / 2U;
    PORTD &= (uint8_t) ~(_BV(forwardBit) | _BV(reverseBit));
    if (level == 0) {
        TCCR0A &= (uint8_t)~compareOutput;
        PORTD &= (uint8_t)~_BV(enableBit);
        *duty = 0;
        return;
    }
    *duty = (uint8_t)level;
    TCCR0A |= compareOutput;
    PORTD |= halves > 0 ? _BV(forwardBit) : _BV(reverseBit);
}

static void apply_drive(const struct drive* drive)
{
    current = drive;
    set_wheel(drive->left, LEFT_IN_FORWARD_BIT, LEFT_IN_REVERSE_BIT, &OCR0B, _BV(COM0B1), LEFT_ENABLE_BIT);
    set_wheel(drive->right, RIGHT_IN_FORWARD_BIT, RIGHT_IN_REVERSE_BIT, &OCR0A, _BV(COM0A1), RIGHT_ENABLE_BIT);
#if COMMAND_TIMEOUT_MS > 0
    /* The count runs only while something turns: a board at rest wakes for nothing. */
    if (drive->left != 0 || drive->right != 0) {
        TIMSK2 |= _BV(OCIE2A);
    } else {
        TIMSK2 &= (uint8_t)~_BV(OCIE2A);
    }
#endif
}

static void light_led(uint8_t n)
{
    for (uint8_t i = 0; i < sizeof kLeds / sizeof kLeds[0]; ++i) {
        if (i == n) {
            *kLeds[i].port |= _BV(kLeds[i].bit);
        } else {
            *kLeds[i].port &= (uint8_t)~_BV(kLeds[i].bit);
        }
    }
}

static void send_char(char c)
{
    loop_until_bit_is_set(UCSR0A, UDRE0);
    UDR0 = (uint8_t)c;
}

/* The new setting as decimal text, no terminator: the panel shows the reply exactly as it comes. */
static void reply_speed(void)
{
    if (speed >= 100) {
        send_char((char)('0' + speed / 100));
    }
    if (speed >= 10) {
        send_char((char)('0' + speed / 10 % 10));
    }
    send_char((char)('0' + speed % 10));
}

static void obey(uint8_t byte)
{
    for (uint8_t i = 0; i < sizeof kDrives / sizeof kDrives[0]; ++i) {
        if (kDrives[i].byte == (char)byte) {
            apply_drive(&kDrives[i]);
            return;
        }
    }
    if (byte == 'r' || byte == 'v') {
        if (byte == 'r') {
            speed = speed + kSpeedStep > kSpeedMax ? kSpeedMax : (uint8_t)(speed + kSpeedStep);
        } else {
            speed = speed < kSpeedStep ? 0 : (uint8_t)(speed - kSpeedStep);
        }
        apply_drive(current); /* a speed change applies at once */
        reply_speed();
    } else if (byte >= '0' && byte <= '7') {
        light_led((uint8_t)(byte - '0'));
    }
    /* Any other byte is none of the panel's: ignored, as line noise would be. */
}

static void start_up(void)
{
    DDRD |= _BV(LEFT_IN_FORWARD_BIT) | _BV(LEFT_IN_REVERSE_BIT) | _BV(RIGHT_IN_FORWARD_BIT) | _BV(RIGHT_IN_REVERSE_BIT)
        | _BV(LEFT_ENABLE_BIT) | _BV(RIGHT_ENABLE_BIT);
    for (uint8_t i = 0; i < sizeof kLeds / sizeof kLeds[0]; ++i) {
        DDR_OF(kLeds[i].port) |= _BV(kLeds[i].bit);
    }
    light_led(0xFF);

    /* Timer 0: fast PWM at 16 MHz / 64 / 256, about 980 Hz, on OC0A and OC0B. */
    TCCR0A = _BV(WGM01) | _BV(WGM00);
    TCCR0B = _BV(CS01) | _BV(CS00);
    apply_drive(current);

#if COMMAND_TIMEOUT_MS > 0
    /* Timer 2: a 1 ms tick, 16 MHz / 64 / 250. */
    TCCR2A = _BV(WGM21);
    OCR2A = 249;
    TCCR2B = _BV(CS22);
#endif

    /* 9600 8N1: 16 MHz / (8 * 208) with the double speed, 0.2 % off. */
    UCSR0A = _BV(U2X0);
    UBRR0 = 207;
    UCSR0C = _BV(UCSZ01) | _BV(UCSZ00);
    UCSR0B = _BV(RXEN0) | _BV(TXEN0) | _BV(RXCIE0);
    sei();
}

int main(void)
{
    start_up();
    set_sleep_mode(SLEEP_MODE_IDLE);
    for (;;) {
        cli();
        const uint8_t pending = receivedHead != receivedTail;
#if COMMAND_TIMEOUT_MS > 0
        const uint8_t expired = timedOut;
        timedOut = 0;
#else
        const uint8_t expired = 0;
#endif
        if (!pending && !expired) {
            /* Sleeps until the next byte or tick; sei right before sleep lets no interrupt slip between. */
            sleep_enable();
            sei();
            sleep_cpu();
            sleep_disable();
            continue;
        }
        sei();
        if (expired) {
            apply_drive(&kDrives[2]);
        }
        while (receivedHead != receivedTail) {
            const uint8_t byte = received[receivedTail];
            receivedTail = (uint8_t)((receivedTail + 1) & (sizeof received - 1));
            obey(byte);
        }
    }
}
