// The vehicle's motion: a differential drive integrated exactly, each wall met where the path first reaches it.
#include "Vehicle.h"

#include "BoardCommand.h"
#include "CommandWords.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

namespace vorelin::board {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Below these the vehicle counts as touching a wall, and a path as going along it rather than into it.
constexpr double kTouching = 1e-9; // cm
constexpr double kAlong = 1e-9; // cm/s

// How far the centre may go from the floor's centre before the outline meets a wall.
constexpr double kReachX = kFloorWidth / 2.0 - kVehicleRadius;
constexpr double kReachY = kFloorHeight / 2.0 - kVehicleRadius;

struct Wall {
    double nx; // outward normal
    double ny;
    double reach; // the centre's limit along the normal
};

constexpr std::array<Wall, 4> kWalls{{
    {1.0, 0.0, kReachX},
    {-1.0, 0.0, kReachX},
    {0.0, 1.0, kReachY},
    {0.0, -1.0, kReachY},
}};

[[nodiscard]] double Radians(double degrees)
{
    return degrees * kPi / 180.0;
}

[[nodiscard]] double NormalDegrees(double degrees)
{
    double d = std::fmod(degrees, 360.0);
    if (d < 0.0) {
        d += 360.0;
    }
    return d >= 360.0 ? 0.0 : d;
}

[[nodiscard]] double PositiveModulo(double value, double period)
{
    const double m = std::fmod(value, period);
    return m < 0.0 ? m + period : m;
}

// Forward speed of the centre, and the turn rate in radians per second, anticlockwise (to the left) positive.
struct Travel {
    double speed;
    double turn;
};

[[nodiscard]] Travel TravelOf(WheelSpeeds wheels)
{
    return {(wheels.left + wheels.right) / 2.0, (wheels.right - wheels.left) / kWheelBase};
}

// How long a straight stretch runs before the centre reaches the wall.
[[nodiscard]] double LineContact(const Pose& start, double speed, const Wall& wall)
{
    const double theta = Radians(start.heading);
    const double outward = speed * (wall.nx * std::sin(theta) + wall.ny * std::cos(theta));
    const double gap = wall.nx * start.x + wall.ny * start.y - wall.reach; // <= 0 inside
    if (outward <= kAlong) {
        return kInfinity;
    }
    return std::max(0.0, -gap / outward);
}

// The same for an arc. The centre runs round a circle; its distance past the wall is
// K + R cos(psi), with psi falling at the turn rate, and the wall is reached where that first
// becomes zero while growing.
[[nodiscard]] double ArcContact(const Pose& start, Travel drive, const Wall& wall)
{
    const double theta = Radians(start.heading);
    const double r = drive.speed / drive.turn; // signed radius
    const double cx = start.x - r * std::cos(theta);
    const double cy = start.y + r * std::sin(theta);
    const double radius = std::abs(r);
    const double k = wall.nx * cx + wall.ny * cy - wall.reach;
    if (k + radius <= kTouching) {
        return kInfinity; // the circle stays inside, at most grazing the wall
    }
    // wall.nx cos(phi) - wall.ny sin(phi) == cos(phi + beta); a negative radius turns it half round.
    const double beta = std::atan2(wall.ny, wall.nx) + (r < 0.0 ? kPi : 0.0);
    const double psi = theta + beta;
    const double gap = k + radius * std::cos(psi);
    const double growth = radius * drive.turn * std::sin(psi);
    if (gap >= -kTouching) {
        // At the wall already: held there if the path leads out, or runs along it and bends out.
        if (growth > kAlong || (growth >= -kAlong && std::cos(psi) < 0.0)) {
            return 0.0;
        }
    }
    const double gamma = std::acos(std::clamp(-k / radius, -1.0, 1.0));
    double angle = drive.turn > 0.0 ? PositiveModulo(psi - gamma, kTwoPi) : PositiveModulo(-gamma - psi, kTwoPi);
    if (gap >= -kTouching && angle < 1e-9) {
        angle = kTwoPi; // leaving the wall: the next meeting is a turn later
    }
    return angle / std::abs(drive.turn);
}

[[nodiscard]] double FirstContact(const Pose& start, WheelSpeeds wheels)
{
    const Travel drive = TravelOf(wheels);
    if (drive.speed == 0.0) {
        return kInfinity; // on the spot, or halted
    }
    double first = kInfinity;
    for (const Wall& wall : kWalls) {
        first =
            std::min(first, drive.turn == 0.0 ? LineContact(start, drive.speed, wall) : ArcContact(start, drive, wall));
    }
    return first;
}

} // namespace

WheelSpeeds WheelsFor(Motion motion, int speedSetting)
{
    const double v = kCmPerSecondPerUnit * speedSetting;
    switch (motion) {
    case Motion::Halt:
        return {0.0, 0.0};
    case Motion::Forward:
        return {v, v};
    case Motion::Reverse:
        return {-v, -v};
    case Motion::LeftBig:
        return {-v, v};
    case Motion::LeftSmall:
        return {v / 2.0, v};
    case Motion::RightBig:
        return {v, -v};
    case Motion::RightSmall:
        return {v, v / 2.0};
    }
    return {};
}

std::string_view MotionWord(Motion motion)
{
    static constexpr std::array<BoardCommand, 7> kCommands{BoardCommand::Halt, BoardCommand::Forward,
        BoardCommand::Reverse, BoardCommand::LeftBig, BoardCommand::LeftSmall, BoardCommand::RightBig,
        BoardCommand::RightSmall};
    return CommandWord(kCommands[static_cast<std::size_t>(motion)]);
}

Vehicle::Vehicle(Seconds now)
    : current_(Begin(Pose{}, WheelSpeeds{}, now))
{
}

Vehicle::Stretch Vehicle::Begin(const Pose& start, WheelSpeeds wheels, Seconds now)
{
    return {start, now, wheels, Seconds{FirstContact(start, wheels)}};
}

Pose Vehicle::PoseAfter(const Stretch& stretch, Seconds elapsed)
{
    const double t = std::clamp(elapsed.count(), 0.0, stretch.free.count());
    const Travel drive = TravelOf(stretch.wheels);
    const double theta = Radians(stretch.start.heading);
    Pose pose = stretch.start;
    if (drive.turn == 0.0) {
        pose.x += drive.speed * t * std::sin(theta);
        pose.y += drive.speed * t * std::cos(theta);
    } else {
        const double r = drive.speed / drive.turn;
        const double phi = theta - drive.turn * t;
        pose.x += r * (std::cos(phi) - std::cos(theta));
        pose.y += r * (std::sin(theta) - std::sin(phi));
        pose.heading = NormalDegrees(stretch.start.heading - drive.turn * t * 180.0 / kPi);
    }
    // Rounding may leave the centre a hair past its reach at a wall.
    pose.x = std::clamp(pose.x, -kReachX, kReachX);
    pose.y = std::clamp(pose.y, -kReachY, kReachY);
    return pose;
}

void Vehicle::Close(Seconds now)
{
    if (trail_.size() == kMaxTrailStretches) {
        trail_.erase(trail_.begin());
        ++trailGeneration_;
    }
    trail_.push_back({current_, now});
}

void Vehicle::Drive(Motion motion, int speedSetting, Seconds now)
{
    const Pose here = PoseAt(now);
    Close(now);
    motion_ = motion;
    current_ = Begin(here, WheelsFor(motion, speedSetting), now);
}

void Vehicle::Reset(Seconds now)
{
    trail_.clear();
    ++trailGeneration_;
    current_ = Begin(Pose{}, current_.wheels, now);
}

void Vehicle::ClearTrail(Seconds now)
{
    const Pose here = PoseAt(now);
    trail_.clear();
    ++trailGeneration_;
    current_ = Begin(here, current_.wheels, now);
}

Pose Vehicle::PoseAt(Seconds now) const
{
    return PoseAfter(current_, now - current_.since);
}

bool Vehicle::MovingAt(Seconds now) const
{
    return current_.wheels != WheelSpeeds{} && now - current_.since < current_.free;
}

bool Vehicle::AgainstWallAt(Seconds now) const
{
    return current_.wheels != WheelSpeeds{} && now - current_.since >= current_.free;
}

void Vehicle::AppendStretch(std::vector<Point>& points, const Stretch& stretch, Seconds end, double step)
{
    const double moving = std::clamp((end - stretch.since).count(), 0.0, stretch.free.count());
    const Travel drive = TravelOf(stretch.wheels);
    double drawn = moving;
    int pieces = 1;
    if (drive.turn != 0.0 && drive.speed != 0.0) {
        // Round and round the same circle draws nothing new after the first turn: one turn, then
        // on to where the vehicle stands, which the motion's period puts within the second.
        const double turnTime = kTwoPi / std::abs(drive.turn);
        if (moving > turnTime) {
            drawn = turnTime + std::fmod(moving - turnTime, turnTime);
        }
        const double length = std::abs(drive.speed) * drawn;
        pieces = std::max(1, static_cast<int>(std::ceil(length / step)));
    }
    const Pose first = stretch.start;
    if (points.empty() || points.back().x != first.x || points.back().y != first.y) {
        points.push_back({first.x, first.y});
    }
    if (drive.speed == 0.0 || drawn == 0.0) {
        return;
    }
    for (int i = 1; i <= pieces; ++i) {
        const Pose p = PoseAfter(stretch, Seconds{drawn * i / pieces});
        points.push_back({p.x, p.y});
    }
}

std::vector<Point> Vehicle::EndedTrail(std::size_t from, double step) const
{
    std::vector<Point> points;
    for (std::size_t i = from; i < trail_.size(); ++i) {
        AppendStretch(points, trail_[i].stretch, trail_[i].end, step);
    }
    return points;
}

std::vector<Point> Vehicle::CurrentTrail(Seconds now, double step) const
{
    std::vector<Point> points;
    AppendStretch(points, current_, now, step);
    return points;
}

std::vector<Point> Vehicle::Trail(Seconds now, double step) const
{
    std::vector<Point> points = EndedTrail(0, step);
    AppendStretch(points, current_, now, step);
    return points;
}

} // namespace vorelin::board
