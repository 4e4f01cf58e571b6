// The board's one-byte command vocabulary: one table, looked up everywhere else.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace vorelin {

// A serial port number as the operator types it; n names COMn.
using PortNumber = std::int16_t;

enum class BoardCommand {
    Forward,
    Reverse,
    Halt,
    LeftBig,
    LeftSmall,
    RightBig,
    RightSmall,
    SpeedUp,
    SpeedDown,
    Led0,
    Led1,
    Led2,
    Led3,
    Led4,
    Led5,
    Led6,
    Led7,
};

struct CommandEntry {
    BoardCommand command;
    char byte;
    bool readsBack;
};

// Rows in the order of the enumeration, so that a member's row is its index.
inline constexpr std::array<CommandEntry, 17> kCommandTable{{
    {BoardCommand::Forward, 'x', false},
    {BoardCommand::Reverse, 'w', false},
    {BoardCommand::Halt, 's', false},
    {BoardCommand::LeftBig, 'q', false},
    {BoardCommand::LeftSmall, 'a', false},
    {BoardCommand::RightBig, 'e', false},
    {BoardCommand::RightSmall, 'd', false},
    {BoardCommand::SpeedUp, 'r', true},
    {BoardCommand::SpeedDown, 'v', true},
    {BoardCommand::Led0, '0', false},
    {BoardCommand::Led1, '1', false},
    {BoardCommand::Led2, '2', false},
    {BoardCommand::Led3, '3', false},
    {BoardCommand::Led4, '4', false},
    {BoardCommand::Led5, '5', false},
    {BoardCommand::Led6, '6', false},
    {BoardCommand::Led7, '7', false},
}};

inline constexpr int kLedCount = 8;

[[nodiscard]] constexpr const CommandEntry& CommandInfo(BoardCommand command)
{
    return kCommandTable[static_cast<std::size_t>(command)];
}

[[nodiscard]] constexpr char CommandByte(BoardCommand command)
{
    return CommandInfo(command).byte;
}

[[nodiscard]] constexpr bool ReadsBack(BoardCommand command)
{
    return CommandInfo(command).readsBack;
}

// n is the zero-based LED number, 0 to 7; the caller keeps it in range.
[[nodiscard]] constexpr BoardCommand LedCommand(int n)
{
    return static_cast<BoardCommand>(static_cast<int>(BoardCommand::Led0) + n);
}

// The command a byte on the wire stands for, or nullptr for a byte that is none.
[[nodiscard]] constexpr const CommandEntry* FindCommandByByte(char byte)
{
    for (const auto& entry : kCommandTable) {
        if (entry.byte == byte) {
            return &entry;
        }
    }
    return nullptr;
}

namespace detail {
[[nodiscard]] constexpr bool TableIsInEnumOrder()
{
    for (std::size_t i = 0; i < kCommandTable.size(); ++i) {
        if (static_cast<std::size_t>(kCommandTable[i].command) != i) {
            return false;
        }
    }
    return true;
}
} // namespace detail
static_assert(detail::TableIsInEnumOrder(), "kCommandTable rows must follow BoardCommand's order");

} // namespace vorelin
