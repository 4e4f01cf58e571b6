// The vehicle on its floor: two driven wheels, straight lines and arcs in closed form, walls that stop it.
#pragma once

#include <chrono>
#include <cstddef>
#include <string_view>
#include <vector>

namespace vorelin::board {

// Time as the caller's clock gives it; the model never reads a clock of its own, so that tests set it.
using Seconds = std::chrono::duration<double>;

// The floor, centred on the origin: x to the right, y up, in centimetres.
inline constexpr double kFloorWidth = 300.0;
inline constexpr double kFloorHeight = 200.0;
inline constexpr double kWheelBase = 15.0; // between the two wheels
// The vehicle's outline, taken as a circle round its centre: a turn on the spot never meets a wall.
inline constexpr double kVehicleRadius = 12.0;
// Wheel speed per unit of the board's speed setting: 100 gives 20 cm/s, 250 gives 50 cm/s.
inline constexpr double kCmPerSecondPerUnit = 0.2;

// The drive commands' effect on the two wheels; the vehicle starts halted.
enum class Motion { Halt, Forward, Reverse, LeftBig, LeftSmall, RightBig, RightSmall };

struct WheelSpeeds {
    double left = 0.0; // cm/s, positive forward
    double right = 0.0;
    friend bool operator==(const WheelSpeeds&, const WheelSpeeds&) = default;
};

struct Point {
    double x = 0.0;
    double y = 0.0;
};

struct Pose {
    double x = 0.0; // cm right of the floor's centre
    double y = 0.0; // cm above it
    double heading = 0.0; // degrees clockwise from up, in [0, 360)
};

[[nodiscard]] WheelSpeeds WheelsFor(Motion motion, int speedSetting);
// The board's word for a motion (前進, 大きく左, ...).
[[nodiscard]] std::string_view MotionWord(Motion motion);

class Vehicle {
public:
    // At the floor's centre, facing up, halted; `now` starts the first stretch of the trail.
    explicit Vehicle(Seconds now = Seconds{0});

    // From `now` on, the wheels run as `motion` at `speedSetting` asks; the pose so far is kept.
    void Drive(Motion motion, int speedSetting, Seconds now);
    // Back to the start pose with the trail cleared; the wheels keep running as they were.
    void Reset(Seconds now);
    // The trail starts again where the vehicle stands.
    void ClearTrail(Seconds now);

    [[nodiscard]] Pose PoseAt(Seconds now) const;
    [[nodiscard]] Motion CurrentMotion() const noexcept { return motion_; }
    [[nodiscard]] WheelSpeeds Wheels() const noexcept { return current_.wheels; }
    // The wheels turn and no wall holds the vehicle.
    [[nodiscard]] bool MovingAt(Seconds now) const;
    // Stopped by a wall while its wheels would drive it further in.
    [[nodiscard]] bool AgainstWallAt(Seconds now) const;

    // The path since the trail was last cleared, as a polyline: the ends of each straight stretch,
    // and points no more than `step` cm apart along each arc, a circle gone round many times once.
    [[nodiscard]] std::vector<Point> Trail(Seconds now, double step = 1.0) const;

    // The same in two parts, for a view that keeps what no longer changes: the stretches already
    // ended (from the `from`th on), and the one running now. Each part starts where the one before it ended.
    [[nodiscard]] std::size_t EndedStretches() const noexcept { return trail_.size(); }
    [[nodiscard]] std::vector<Point> EndedTrail(std::size_t from, double step = 1.0) const;
    [[nodiscard]] std::vector<Point> CurrentTrail(Seconds now, double step = 1.0) const;
    // Changes whenever ended stretches go from the trail (cleared, reset, or the oldest dropped), so
    // that a view's copy of them is stale.
    [[nodiscard]] unsigned TrailGeneration() const noexcept { return trailGeneration_; }

private:
    // One stretch of constant wheel speeds, from its start pose until the next command or a wall.
    struct Stretch {
        Pose start;
        Seconds since{0};
        WheelSpeeds wheels;
        Seconds free{0}; // how long it moves before a wall stops it; infinite when none does
    };

    static constexpr std::size_t kMaxTrailStretches = 10'000;

    [[nodiscard]] static Stretch Begin(const Pose& start, WheelSpeeds wheels, Seconds now);
    [[nodiscard]] static Pose PoseAfter(const Stretch& stretch, Seconds elapsed);
    // Ends the current stretch at `now` and keeps it for the trail.
    void Close(Seconds now);
    static void AppendStretch(std::vector<Point>& points, const Stretch& stretch, Seconds end, double step);

    struct Piece {
        Stretch stretch;
        Seconds end;
    };

    Motion motion_ = Motion::Halt;
    Stretch current_;
    std::vector<Piece> trail_; // the closed stretches since the trail was cleared
    unsigned trailGeneration_ = 0;
};

} // namespace vorelin::board
