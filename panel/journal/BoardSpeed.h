// The board's speed setting as its answers to the speed presses tell it, and nothing else.
#pragma once

#include "BoardCommand.h"

#include <optional>
#include <string_view>

namespace vorelin {

// The board answers each speed press with its new setting as digits, with or without a line end after
// them. An answer is whole at a character that is no digit, or at the next speed press; answers that
// ran together before either (two presses faster than the board answers) tell nothing.
class BoardSpeed {
public:
    // How far one press moves the setting: the board the panel was made for and the simulated board
    // both step by ten.
    static constexpr int kStep = 10;
    // More than any setting is: a run of digits this long is no answer, and no speed goes past it (a
    // file holds five digits).
    static constexpr int kHighest = 99'999;

    void Sent(BoardCommand command);
    void Received(std::string_view bytes);
    // A connect or a loss: a board that resets on the open starts again at its own setting.
    void Forget();

    // The setting, where the last answer told it and no press since waits for another. An answer
    // without a line end counts as far as it has come: nothing else says that it is whole.
    [[nodiscard]] std::optional<int> Settled() const;

private:
    void EndAnswer(bool byLineEnd);

    std::optional<int> known_;
    int owed_ = 0; // speed presses whose answers have not ended
    std::optional<int> digits_; // the answer coming in
};

// Where a drive's speed presses, `steps` up (less those down), ended at `settled`: where it began.
[[nodiscard]] int SpeedBefore(int settled, int steps);

} // namespace vorelin
