// The panel's push buttons as the tests, drills and benchmarks press them: object name, byte, place.
#pragma once

#include <array>

namespace vorelin::testing {

// Twips of the window's client area; 15 twips are one pixel at 96 dots per inch.
struct Twips {
    int left;
    int top;
    int width;
    int height;
};

struct PanelButton {
    const char* name; // the object name, as findChild finds it
    char byte; // what a press puts on the line; kNoByte for the buttons that send nothing
    Twips place;

    // The pixel a click at the button's centre lands on, rounded as QRect::center() rounds.
    [[nodiscard]] constexpr int CentreX() const { return place.left / 15 + (place.width / 15 - 1) / 2; }
    [[nodiscard]] constexpr int CentreY() const { return place.top / 15 + (place.height / 15 - 1) / 2; }
};

inline constexpr char kNoByte = '\0';

// Written out rather than taken from the command table, so that a wrong byte there is a test failure
// here. Rows in the order of the commands; pressing them in turn sends each byte once.
inline constexpr std::array<PanelButton, 17> kSendingButtons{{
    {"GO", 'x', {960, 3720, 975, 975}},
    {"Back", 'w', {960, 5640, 975, 975}},
    {"Stop", 's', {960, 4680, 975, 975}},
    {"Left_Big", 'q', {0, 4680, 975, 495}},
    {"Left_Small", 'a', {0, 5160, 975, 495}},
    {"Right_Big", 'e', {1920, 4680, 975, 495}},
    {"Right_Small", 'd', {1920, 5160, 975, 495}},
    {"Speed_Up", 'r', {3000, 3720, 2175, 975}},
    {"Speed_Down", 'v', {3000, 5640, 2175, 975}},
    {"LED0", '0', {360, 1920, 975, 975}},
    {"LED1", '1', {1320, 1920, 975, 975}},
    {"LED2", '2', {2280, 1920, 975, 975}},
    {"LED3", '3', {3240, 1920, 975, 975}},
    {"LED4", '4', {4200, 1920, 975, 975}},
    {"LED5", '5', {5160, 1920, 975, 975}},
    {"LED6", '6', {6120, 1920, 975, 975}},
    {"LED7", '7', {7080, 1920, 975, 975}},
}};

inline constexpr PanelButton kConnectButton{"Comm_Start", kNoByte, {5520, 4080, 2535, 975}};
inline constexpr PanelButton kEndButton{"END", kNoByte, {5520, 5640, 2535, 975}};
// Not a button, but pressed as one: the pointer puts the keyboard focus there.
inline constexpr PanelButton kPortBox{"Port_No_box", kNoByte, {6840, 3240, 1215, 375}};

} // namespace vorelin::testing
