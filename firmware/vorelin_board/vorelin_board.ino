// The Vorelin board program as an Arduino sketch: everything is in vorelin_board.c beside this file,
// which has its own main() and uses none of the Arduino core, so this file stays empty.
//
// Open this folder in the Arduino IDE (or run `arduino-cli compile -b arduino:avr:uno`), pick the
// board (Uno, Nano or Pro Mini 5 V, 16 MHz) and upload. The pin table and the command time-out are at
// the top of vorelin_board.c.
