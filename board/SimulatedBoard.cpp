// The simulated board's reaction to the panel's bytes.
#include "SimulatedBoard.h"

namespace vorelin::board {

// Turns a received byte into a change of the vehicle, the speed setting or the lit LED. Drive
// commands are tried first and owe no reply; speed commands alter the setting and answer with it
// in decimal; what remains lights an LED. A byte that is no command changes nothing.
std::optional<Motion> MotionOf(BoardCommand command)
{
    switch (command) {
    case BoardCommand::Forward:
        return Motion::Forward;
    case BoardCommand::Reverse:
        return Motion::Reverse;
    case BoardCommand::Halt:
        return Motion::Halt;
    case BoardCommand::LeftBig:
        return Motion::LeftBig;
    case BoardCommand::LeftSmall:
        return Motion::LeftSmall;
    case BoardCommand::RightBig:
        return Motion::RightBig;
    case BoardCommand::RightSmall:
        return Motion::RightSmall;
    default:
        return std::nullopt;
    }
}

SimulatedBoard::SimulatedBoard(Seconds now)
    : vehicle_(now)
{
}

void SimulatedBoard::SetSpeed(int speed, Seconds now)
{
    speed_.Set(speed);
    // Driven at the value read back, not the argument: 300 is stored and driven as 250.
    vehicle_.Drive(vehicle_.CurrentMotion(), speed_.Value(), now);
}

Reaction SimulatedBoard::Receive(char byte, Seconds now)
{
    Reaction reaction;
    reaction.command = FindCommandByByte(byte);
    if (reaction.command == nullptr) {
        return reaction;
    }
    const BoardCommand command = reaction.command->command;
    if (const auto motion = MotionOf(command)) {
        vehicle_.Drive(*motion, speed_.Value(), now);
        return reaction;
    }
    switch (command) {
    case BoardCommand::SpeedUp:
        speed_.Raise();
        break;
    case BoardCommand::SpeedDown:
        speed_.Lower();
        break;
    default:
        // Counts from Led0, so a command three above it gives 3.
        litLed_ = static_cast<int>(command) - static_cast<int>(BoardCommand::Led0);
        return reaction;
    }
    // Wheel speeds are fixed when a stretch begins, so the current motion is driven again. At 250
    // a further SpeedUp still replies "250".
    vehicle_.Drive(vehicle_.CurrentMotion(), speed_.Value(), now);
    reaction.speed = speed_.Value();
    reaction.reply = std::to_string(speed_.Value());
    return reaction;
}

} // namespace vorelin::board
