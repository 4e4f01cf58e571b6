// The settings a teacher gives every panel of a room, from the system's own configuration, read and
// never written: the system's file (or HKLM) over the user's (or HKCU) over the command line, where
// a key the system sets is locked: nobody below may change it, and a limit may only be lowered.
#pragma once

#include "Platform.h"

#include <QSettings>
#include <QString>

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

namespace vorelin {

enum class SettingKey { Port, Connect, PortLocked, TopSpeedSteps, Gamepad, Replay, KeepAliveMs, Board };

enum class SettingKind {
    Number, // whole numbers from low to high
    Switch, // true or false (also 1/0, yes/no, on/off)
    Text,
};

enum class SettingLock {
    Fixed, // set by the system, it stays as set
    OnlyLower, // set by the system, those below may lower it (a top speed, a feature turned off)
};

struct SettingSpec {
    SettingKey key;
    const char* name; // in the group [panel]; scripts and teachers rely on these names
    SettingKind kind;
    int low = 0;
    int high = 0;
    SettingLock lock = SettingLock::Fixed;
};

// One row per key, in the enumeration's order.
inline constexpr std::array<SettingSpec, 8> kSettingSpecs{{
    {SettingKey::Port, "port", SettingKind::Number, 1, 255},
    {SettingKey::Connect, "connect", SettingKind::Switch},
    {SettingKey::PortLocked, "port_locked", SettingKind::Switch},
    {SettingKey::TopSpeedSteps, "top_speed_steps", SettingKind::Number, 0, 100, SettingLock::OnlyLower},
    {SettingKey::Gamepad, "gamepad", SettingKind::Switch, 0, 1, SettingLock::OnlyLower},
    {SettingKey::Replay, "replay", SettingKind::Switch, 0, 1, SettingLock::OnlyLower},
    {SettingKey::KeepAliveMs, "keep_alive_ms", SettingKind::Number, 50, 1000},
    {SettingKey::Board, "board", SettingKind::Text},
}};

[[nodiscard]] constexpr const SettingSpec& SpecOf(SettingKey key)
{
    return kSettingSpecs[static_cast<std::size_t>(key)];
}

enum class SettingOrigin { BuiltIn, System, User, CommandLine };

// Where settings are read from: a file in Qt's INI format, or (Windows) a registry key in its native one.
struct SettingsSource {
    SettingOrigin origin = SettingOrigin::System;
    QString path;
    QSettings::Format format = QSettings::IniFormat;
};

// The system's and the user's source on this platform: /etc/xdg/Vorelin/vorelin.conf (the first of
// $XDG_CONFIG_DIRS) and ~/.config/Vorelin/vorelin.conf ($XDG_CONFIG_HOME); HKLM and HKCU on Windows.
struct SettingsSources {
    SettingsSource system;
    SettingsSource user;
};
[[nodiscard]] SettingsSources DefaultSettingsSources(Platform platform);

struct SettingValue {
    std::optional<int> number; // Number, and Switch as 0 or 1; none for a key nobody set
    QString text; // Text
    SettingOrigin origin = SettingOrigin::BuiltIn;
    QString where; // the file or key it came from
    bool locked = false; // the system set it
};

// What was wrong, as facts; the messages word them.
struct SettingsProblem {
    enum class Kind {
        Unreadable, // the file is there but cannot be read
        BadLine, // neither a group, a key = value, nor a comment
        UnknownKey, // in [panel], a key the panel does not know
        BadValue, // the value is not of the key's kind or out of its range
        Locked, // the system set the key: a value from below that would change (or raise) it is not used
    };
    Kind kind = Kind::BadLine;
    QString where; // the file (or registry key), or for Locked the source that gave the value not used
    int line = 0; // 1-based; 0 where there are no lines (the registry, the command line)
    QString key;
    QString found; // the line or the value as written
    SettingOrigin origin = SettingOrigin::System; // where the problem is
    QString lockedWhere; // Locked: the system source that holds the key, and its value as written
    QString lockedValue;
};

struct PanelSettings {
    std::array<SettingValue, kSettingSpecs.size()> values{};
    std::vector<SettingsProblem> problems;

    [[nodiscard]] const SettingValue& operator[](SettingKey key) const { return values[static_cast<std::size_t>(key)]; }
    [[nodiscard]] bool On(SettingKey key) const { return (*this)[key].number.value_or(0) != 0; }
};

// The command line's part: --port N and --connect.
struct CommandLineSettings {
    std::optional<int> port;
    bool connect = false;
};

// Reads both sources (a missing one is no problem) and applies the command line; every value that is
// not used has its problem, and every other value is used.
[[nodiscard]] PanelSettings ReadPanelSettings(const SettingsSources& sources, const CommandLineSettings& given = {});

// What a key's value reads as, for listing: "7", "true", "" for none.
[[nodiscard]] QString SettingText(SettingKey key, const SettingValue& value);

} // namespace vorelin
