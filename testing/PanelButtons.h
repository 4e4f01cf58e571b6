// The bytes the panel's buttons must send, as the tests, drills, benchmarks and scripts expect them.
#pragma once

#include <array>

namespace vorelin::testing {

struct PanelButton {
    const char* name; // the object name, as findChild finds it
    char byte; // what a press puts on the line
};

// Written out rather than taken from the command or control table, so that a wrong byte there is a
// test failure here; where a button is comes from the control table. Rows in the order of the
// commands; pressing them in turn sends each byte once.
inline constexpr std::array<PanelButton, 17> kSendingButtons{{
    {"GO", 'x'},
    {"Back", 'w'},
    {"Stop", 's'},
    {"Left_Big", 'q'},
    {"Left_Small", 'a'},
    {"Right_Big", 'e'},
    {"Right_Small", 'd'},
    {"Speed_Up", 'r'},
    {"Speed_Down", 'v'},
    {"LED0", '0'},
    {"LED1", '1'},
    {"LED2", '2'},
    {"LED3", '3'},
    {"LED4", '4'},
    {"LED5", '5'},
    {"LED6", '6'},
    {"LED7", '7'},
}};

} // namespace vorelin::testing
