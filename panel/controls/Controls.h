// Every control of the window in one row: place, font, caption, tab, accessible name, what it does, its keys.
#pragma once

#include "BoardCommand.h"
#include "CommandWords.h"
#include "PanelLabel.h"

#include <QtCore/qnamespace.h>

#include <array>
#include <string_view>

namespace vorelin {

enum class ControlKind { Label, Button, TextBox };
enum class TextAlign { None, Centre, Left };

// Twips of the window's client area; 15 twips are one pixel at 96 dots per inch.
inline constexpr int kTwipsPerPixel = 15;

struct Twips {
    int left;
    int top;
    int width;
    int height;

    [[nodiscard]] constexpr int PixelLeft() const { return left / kTwipsPerPixel; }
    [[nodiscard]] constexpr int PixelTop() const { return top / kTwipsPerPixel; }
    [[nodiscard]] constexpr int PixelWidth() const { return width / kTwipsPerPixel; }
    [[nodiscard]] constexpr int PixelHeight() const { return height / kTwipsPerPixel; }
    // The pixel a click at the control's centre lands on, rounded as QRect::center() rounds.
    [[nodiscard]] constexpr int CentreX() const { return PixelLeft() + (PixelWidth() - 1) / 2; }
    [[nodiscard]] constexpr int CentreY() const { return PixelTop() + (PixelHeight() - 1) / 2; }
};

struct ControlFont {
    double points; // 0: the window's own font
    bool bold;
    bool italic;
};

enum class Role {
    Text, // a fixed caption
    Shows, // a label the panel writes
    PortText, // the port number box
    Drive,
    Led,
    Speed,
    Connect,
    Exit,
};

struct Does {
    Role role = Role::Text;
    BoardCommand command = BoardCommand::Halt; // Drive, Led and Speed
    PanelLabel label = PanelLabel::Direction; // Shows
};

[[nodiscard]] constexpr Does Drives(BoardCommand command)
{
    return {Role::Drive, command};
}
[[nodiscard]] constexpr Does Lights(int n)
{
    return {Role::Led, LedCommand(n)};
}
[[nodiscard]] constexpr Does Speeds(BoardCommand command)
{
    return {Role::Speed, command};
}
[[nodiscard]] constexpr Does Shows(PanelLabel label)
{
    return {Role::Shows, BoardCommand::Halt, label};
}
// What a press that sends `command` does: the same label first, then the byte.
[[nodiscard]] constexpr Does DoesOf(BoardCommand command)
{
    if (command >= BoardCommand::Led0) {
        return {Role::Led, command};
    }
    if (command == BoardCommand::SpeedUp || command == BoardCommand::SpeedDown) {
        return Speeds(command);
    }
    return Drives(command);
}
inline constexpr Does kFixedText{};
inline constexpr Does kTakesPortText{Role::PortText};
inline constexpr Does kConnects{Role::Connect};
inline constexpr Does kExits{Role::Exit};

// A key as Qt reports it (Qt::Key) and as the tooltip names it; code 0 is no key.
struct ControlKey {
    int code = 0;
    std::string_view name;
};

struct Control {
    std::string_view name; // the object name, as findChild finds it
    ControlKind kind;
    std::string_view caption;
    Twips place;
    ControlFont font;
    TextAlign align;
    int tab;
    std::string_view accessibleName; // a control that sends no command, where its caption does not say what it is
    Does does;
    std::array<ControlKey, 2> keys;
};

// The window that holds the controls: its object name, title and client area.
struct WindowRow {
    std::string_view name;
    std::string_view title;
    int width; // twips
    int height;

    [[nodiscard]] constexpr int PixelWidth() const { return width / kTwipsPerPixel; }
    [[nodiscard]] constexpr int PixelHeight() const { return height / kTwipsPerPixel; }
};

inline constexpr WindowRow kWindow{"Form1", "Vorelin Produced by Team Morvaine", 8130, 6690};

// In the window's stacking order: labels first, so that every control lies above the labels it overlaps.
inline constexpr std::array<Control, 34> kControls = [] {
    using enum ControlKind;
    using enum TextAlign;
    using enum BoardCommand;
    return std::array<Control, 34>{{
        {"Label5", Label, "Vorelin", {1200, 0, 5415, 495}, {21.75, true, true}, Centre, 12, {}, kFixedText, {}},
        {"Label1", Label, "ご自由に動かしてください", {600, 600, 6495, 975}, {24, true, false}, Centre, 25, {},
            kFixedText, {}},
        {"Label7", Label, "LEDの制御", {360, 1200, 1695, 375}, {15.75, true, false}, Left, 15, {}, kFixedText, {}},
        {"Label3", Label, "右から", {480, 1560, 1335, 255}, {12, true, false}, Centre, 10, {}, kFixedText, {}},
        {"LEDNumber", Label, "？", {1920, 1560, 615, 255}, {12, true, false}, Centre, 0, {}, Shows(PanelLabel::Led),
            {}},
        {"Label6", Label, "番目のLEDを点灯中", {2400, 1560, 2895, 375}, {15.75, true, false}, Left, 13, {}, kFixedText,
            {}},
        {"Label8", Label, "駆動用モーターの制御", {120, 3000, 3615, 375}, {15.75, true, false}, Left, 14, {},
            kFixedText, {}},
        {"Label2", Label, "方向", {120, 3360, 615, 255}, {11.25, true, false}, Centre, 9, {}, kFixedText, {}},
        {"Houkou", Label, "？", {840, 3360, 1935, 375}, {15.75, true, false}, Centre, 16, {},
            Shows(PanelLabel::Direction), {}},
        {"Label4", Label, "スピード", {3360, 3240, 1575, 375}, {14.25, true, false}, Centre, 11, {}, kFixedText, {}},
        {"PWM_Value", Label, "?", {3240, 4920, 1695, 495}, {21.75, true, false}, Centre, 29, {},
            Shows(PanelLabel::Speed), {}},
        {"Label10", Label, "ポート番号を", {5280, 3360, 1695, 375}, {12, false, false}, Centre, 31, {}, kFixedText, {}},
        {"Label11", Label, "に変えて", {5880, 3720, 1935, 495}, {14.25, false, false}, Centre, 32, {}, kFixedText, {}},
        {"Label12", Label, "COM Port not Found...", {5760, 5160, 1815, 255}, {0, false, false}, Left, 33, {},
            Shows(PanelLabel::Status), {}},
        {"LED0", Button, "1", {360, 1920, 975, 975}, {21.75, true, false}, None, 17, {}, Lights(0),
            {{{Qt::Key_1, "1"}}}},
        {"LED1", Button, "2", {1320, 1920, 975, 975}, {21.75, true, false}, None, 18, {}, Lights(1),
            {{{Qt::Key_2, "2"}}}},
        {"LED2", Button, "3", {2280, 1920, 975, 975}, {21.75, true, false}, None, 19, {}, Lights(2),
            {{{Qt::Key_3, "3"}}}},
        {"LED3", Button, "4", {3240, 1920, 975, 975}, {21.75, true, false}, None, 20, {}, Lights(3),
            {{{Qt::Key_4, "4"}}}},
        {"LED4", Button, "5", {4200, 1920, 975, 975}, {21.75, true, false}, None, 21, {}, Lights(4),
            {{{Qt::Key_5, "5"}}}},
        {"LED5", Button, "6", {5160, 1920, 975, 975}, {21.75, true, false}, None, 22, {}, Lights(5),
            {{{Qt::Key_6, "6"}}}},
        {"LED6", Button, "7", {6120, 1920, 975, 975}, {21.75, true, false}, None, 23, {}, Lights(6),
            {{{Qt::Key_7, "7"}}}},
        {"LED7", Button, "8", {7080, 1920, 975, 975}, {21.75, true, false}, None, 24, {}, Lights(7),
            {{{Qt::Key_8, "8"}}}},
        {"GO", Button, "↑", {960, 3720, 975, 975}, {18, true, false}, None, 1, {}, Drives(Forward),
            {{{Qt::Key_Up, "↑"}, {Qt::Key_W, "W"}}}},
        {"Left_Big", Button, "←大", {0, 4680, 975, 495}, {18, true, false}, None, 26, {}, Drives(LeftBig),
            {{{Qt::Key_Q, "Q"}}}},
        {"Stop", Button, "止", {960, 4680, 975, 975}, {18, true, false}, None, 3, {}, Drives(Halt),
            {{{Qt::Key_Space, "Space"}, {Qt::Key_Escape, "Esc"}}}},
        {"Right_Big", Button, "大→", {1920, 4680, 975, 495}, {18, true, false}, None, 28, {}, Drives(RightBig),
            {{{Qt::Key_E, "E"}}}},
        {"Left_Small", Button, "←小", {0, 5160, 975, 495}, {18, true, false}, None, 2, {}, Drives(LeftSmall),
            {{{Qt::Key_Left, "←"}, {Qt::Key_A, "A"}}}},
        {"Right_Small", Button, "小→", {1920, 5160, 975, 495}, {18, true, false}, None, 27, {}, Drives(RightSmall),
            {{{Qt::Key_Right, "→"}, {Qt::Key_D, "D"}}}},
        {"Back", Button, "↓", {960, 5640, 975, 975}, {18, true, false}, None, 4, {}, Drives(Reverse),
            {{{Qt::Key_Down, "↓"}, {Qt::Key_S, "S"}}}},
        {"Speed_Up", Button, "SpeedUp", {3000, 3720, 2175, 975}, {18, true, false}, None, 5, {}, Speeds(SpeedUp),
            {{{Qt::Key_Plus, "+"}, {Qt::Key_PageUp, "PageUp"}}}},
        {"Speed_Down", Button, "SpeedDown", {3000, 5640, 2175, 975}, {18, true, false}, None, 6, {}, Speeds(SpeedDown),
            {{{Qt::Key_Minus, "-"}, {Qt::Key_PageDown, "PageDown"}}}},
        {"Port_No_box", TextBox, "4", {6840, 3240, 1215, 375}, {11.25, false, false}, Centre, 30, "ポート番号",
            kTakesPortText, {}},
        {"Comm_Start", Button, "通信開始", {5520, 4080, 2535, 975}, {18, true, false}, None, 7, {}, kConnects, {}},
        {"END", Button, "終了", {5520, 5640, 2535, 975}, {18, true, false}, None, 8, {}, kExits, {}},
    }};
}();

// The row of a name; only ever asked for names the table has.
[[nodiscard]] constexpr const Control& ControlNamed(std::string_view name)
{
    for (const Control& control : kControls) {
        if (control.name == name) {
            return control;
        }
    }
    throw "no such control"; // a compile-time error where the name is a constant
}

// What a screen reader calls the control: a drive or LED button by its command's word, else the row's own name.
[[nodiscard]] constexpr std::string_view AccessibleName(const Control& control)
{
    if (control.does.role == Role::Drive || control.does.role == Role::Led) {
        return CommandWord(control.does.command);
    }
    return control.accessibleName;
}

// The button a key presses, or nullptr.
[[nodiscard]] constexpr const Control* ControlForKey(int code)
{
    for (const Control& control : kControls) {
        for (const ControlKey& key : control.keys) {
            if (key.code != 0 && key.code == code) {
                return &control;
            }
        }
    }
    return nullptr;
}

// Space and Enter press the focused 通信開始 or 終了, as they press any button; elsewhere they are the
// panel's keys (Space stops). `focused` is the control with the keyboard focus, or nullptr.
[[nodiscard]] constexpr const Control* ControlForKey(int code, const Control* focused)
{
    const bool pressesButton = code == Qt::Key_Space || code == Qt::Key_Return || code == Qt::Key_Enter;
    if (pressesButton && focused != nullptr
        && (focused->does.role == Role::Connect || focused->does.role == Role::Exit)) {
        return focused;
    }
    return ControlForKey(code);
}

// Like a button under the mouse, 通信開始 and 終了 act when their key is let go: a key whose press went
// elsewhere (the Return that closed a message) does nothing.
[[nodiscard]] constexpr bool PressedOnRelease(const Control& control)
{
    return control.does.role == Role::Connect || control.does.role == Role::Exit;
}

// The drive keys move the vehicle only while they are held; the stop key, like the speed and LED keys,
// does its one press.
[[nodiscard]] constexpr bool DrivesWhileHeld(const Control& control)
{
    return control.does.role == Role::Drive && control.does.command != BoardCommand::Halt;
}

[[nodiscard]] constexpr int LedNumberOf(BoardCommand command)
{
    return static_cast<int>(command) - static_cast<int>(BoardCommand::Led0);
}

namespace detail {
[[nodiscard]] constexpr bool TabsUsedOnce()
{
    std::array<int, kControls.size()> uses{};
    for (const Control& control : kControls) {
        if (control.tab < 0 || control.tab >= static_cast<int>(uses.size()) || uses[control.tab]++ != 0) {
            return false;
        }
    }
    return true;
}
[[nodiscard]] constexpr int RowsThat(Role role, BoardCommand command, PanelLabel label)
{
    int rows = 0;
    for (const Control& control : kControls) {
        rows += control.does.role == role && (role != Role::Shows || control.does.label == label)
            && (role == Role::Shows || control.does.command == command);
    }
    return rows;
}
[[nodiscard]] constexpr bool EveryLabelAndLedOnce()
{
    for (const PanelLabel label : {PanelLabel::Direction, PanelLabel::Led, PanelLabel::Speed, PanelLabel::Status}) {
        if (RowsThat(Role::Shows, BoardCommand::Halt, label) != 1) {
            return false;
        }
    }
    for (int n = 0; n < kLedCount; ++n) {
        if (RowsThat(Role::Led, LedCommand(n), {}) != 1) {
            return false;
        }
    }
    return RowsThat(Role::PortText, BoardCommand::Halt, {}) == 1;
}
[[nodiscard]] constexpr bool KeysUsedOnce()
{
    int keys = 0;
    for (const Control& control : kControls) {
        for (const ControlKey& key : control.keys) {
            if (key.code != 0) {
                ++keys;
                if (ControlForKey(key.code) != &control) {
                    return false;
                }
            }
        }
    }
    return keys > 0;
}
} // namespace detail
static_assert(detail::TabsUsedOnce(), "every tab position from 0 is used once");
static_assert(detail::EveryLabelAndLedOnce(), "each written label, LED and the port box has one row");
static_assert(detail::KeysUsedOnce(), "a key presses one button only");
} // namespace vorelin
