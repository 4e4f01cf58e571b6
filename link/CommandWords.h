// Each command in the operator's words, once: the direction caption, the buttons' accessible names, the
// journal and the simulated board's log all use it.
#pragma once

#include "BoardCommand.h"

#include <string_view>

namespace vorelin {

[[nodiscard]] constexpr std::string_view CommandWord(BoardCommand command)
{
    switch (command) {
    case BoardCommand::Forward:
        return "前進";
    case BoardCommand::Reverse:
        return "後進";
    case BoardCommand::Halt:
        return "停止";
    case BoardCommand::LeftBig:
        return "大きく左";
    case BoardCommand::LeftSmall:
        return "小さく左";
    case BoardCommand::RightBig:
        return "大きく右";
    case BoardCommand::RightSmall:
        return "小さく右";
    case BoardCommand::SpeedUp:
        return "スピードを上げる";
    case BoardCommand::SpeedDown:
        return "スピードを下げる";
    case BoardCommand::Led0:
        return "LED 1";
    case BoardCommand::Led1:
        return "LED 2";
    case BoardCommand::Led2:
        return "LED 3";
    case BoardCommand::Led3:
        return "LED 4";
    case BoardCommand::Led4:
        return "LED 5";
    case BoardCommand::Led5:
        return "LED 6";
    case BoardCommand::Led6:
        return "LED 7";
    case BoardCommand::Led7:
        return "LED 8";
    }
    return {};
}

} // namespace vorelin
