// The simulated board's reaction to the panel's bytes.
#include "SimulatedBoard.h"

namespace vorelin::board {

Reaction SimulatedBoard::Receive(char byte)
{
    Reaction reaction;
    reaction.command = FindCommandByByte(byte);
    if (reaction.command == nullptr) {
        return reaction;
    }
    switch (reaction.command->command) {
    case BoardCommand::SpeedUp:
        speed_.Raise();
        break;
    case BoardCommand::SpeedDown:
        speed_.Lower();
        break;
    default:
        return reaction;
    }
    reaction.speed = speed_.Value();
    reaction.reply = std::to_string(speed_.Value());
    return reaction;
}

} // namespace vorelin::board
