// 「識別」: which board is this one? Its LEDs run 1 to 8 and back, twice, with the ordinary LED bytes,
// then the LED that was lit lights again. A timetable on the drive core's clock, apart from any window.
#pragma once

#include "BoardCommand.h"
#include "DriveOutlet.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <vector>

namespace vorelin {

class IdentifyBlink {
public:
    // Slow enough to be seen on the board and on the drawn one, quick enough to be over in three seconds.
    static constexpr std::chrono::milliseconds kStep{90};

    // The bytes in order: LED 1 to 8 and back to 1, twice, then `lit` where one was lit.
    [[nodiscard]] static std::vector<BoardCommand> Pattern(std::optional<BoardCommand> lit);

    void Start(std::optional<BoardCommand> lit, DriveClock::time_point now);
    void Stop() { pattern_.clear(); }
    [[nodiscard]] bool Running() const { return next_ < pattern_.size(); }
    // The bytes due by `now`, taken out; the first at once, then one each kStep.
    [[nodiscard]] std::vector<BoardCommand> TakeDue(DriveClock::time_point now);
    [[nodiscard]] std::optional<DriveClock::time_point> NextAt() const;

private:
    std::vector<BoardCommand> pattern_;
    std::size_t next_ = 0;
    DriveClock::time_point start_{};
};

} // namespace vorelin
