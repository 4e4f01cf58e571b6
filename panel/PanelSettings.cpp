// Reading the room's settings: QSettings reads the values; the file's own lines are looked at only
// to say where a problem is, which QSettings does not tell.
#include "PanelSettings.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>
#include <map>
#include <utility>

namespace vorelin {
namespace {

const QString kGroup = QStringLiteral("panel");

std::optional<SettingKey> KeyNamed(const QString& name)
{
    for (const SettingSpec& spec : kSettingSpecs) {
        if (name == QLatin1StringView(spec.name)) {
            return spec.key;
        }
    }
    return std::nullopt;
}

std::optional<int> SwitchOf(const QString& text)
{
    const QString word = text.trimmed().toLower();
    if (word == u"true" || word == u"1" || word == u"yes" || word == u"on") {
        return 1;
    }
    if (word == u"false" || word == u"0" || word == u"no" || word == u"off") {
        return 0;
    }
    return std::nullopt;
}

// The value as the key's kind, or nothing where it is not one.
std::optional<SettingValue> Parse(const SettingSpec& spec, const QString& raw)
{
    SettingValue value;
    const QString text = raw.trimmed();
    switch (spec.kind) {
    case SettingKind::Number: {
        const bool digits = !text.isEmpty() && text.size() <= 9
            && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
        const int number = digits ? text.toInt() : -1;
        if (!digits || number < spec.low || number > spec.high) {
            return std::nullopt;
        }
        value.number = number;
        break;
    }
    case SettingKind::Switch:
        value.number = SwitchOf(text);
        if (!value.number) {
            return std::nullopt;
        }
        break;
    case SettingKind::Text:
        if (text.isEmpty()) {
            return std::nullopt;
        }
        value.text = text;
        break;
    }
    return value;
}

// Where each key of [panel] is written, and the lines that are none of a group, a key or a comment.
struct FileLines {
    std::map<QString, std::pair<int, QString>> keys; // key -> its (last) line and that line
    std::vector<std::pair<int, QString>> bad;
    bool unreadable = false;
};

FileLines ScanLines(const QString& path)
{
    FileLines lines;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        lines.unreadable = true;
        return lines;
    }
    QString group;
    int number = 0;
    while (!file.atEnd()) {
        ++number;
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u'#') || line.startsWith(u';')) {
            continue;
        }
        if (line.startsWith(u'[')) {
            if (!line.endsWith(u']')) {
                lines.bad.emplace_back(number, line);
            } else {
                group = line.mid(1, line.size() - 2).trimmed();
            }
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (equals <= 0) {
            lines.bad.emplace_back(number, line);
            continue;
        }
        if (group == kGroup) {
            lines.keys[line.left(equals).trimmed()] = {number, line};
        }
    }
    return lines;
}

QString RawText(const QVariant& value)
{
    // QSettings splits an INI value at its commas; none of the panel's keys has one, so put it back as written.
    if (value.typeId() == QMetaType::QStringList) {
        return value.toStringList().join(QLatin1Char(','));
    }
    return value.toString();
}

// One source's values as it gives them, with the problems of its file.
struct SourceValues {
    std::array<std::optional<std::pair<QString, int>>, kSettingSpecs.size()> raw; // text and line
};

// Whether a registry key is there, asked of the keys above it: QSettings opens the key it is made for
// to write as well where it may, which makes it (an empty HKCU\Software\Vorelin left behind by a
// panel that only read).
bool RegistryKeyExists(const QString& path)
{
    const QStringList parts = path.split(u'\\', Qt::SkipEmptyParts);
    if (parts.size() < 3) {
        return true;
    }
    QString above = parts.at(0) + u'\\' + parts.at(1);
    for (qsizetype i = 2; i < parts.size(); ++i) {
        if (!QSettings(above, QSettings::NativeFormat).childGroups().contains(parts.at(i), Qt::CaseInsensitive)) {
            return false;
        }
        above += u'\\' + parts.at(i);
    }
    return true;
}

SourceValues ReadSource(const SettingsSource& source, std::vector<SettingsProblem>& problems)
{
    SourceValues values;
    const bool file = source.format == QSettings::IniFormat;
    if (file ? !QFileInfo::exists(source.path) : !RegistryKeyExists(source.path)) {
        return values;
    }
    FileLines lines;
    if (file) {
        lines = ScanLines(source.path);
        if (lines.unreadable) {
            problems.push_back({SettingsProblem::Kind::Unreadable, source.path, 0, {}, {}, source.origin, {}, {}});
            return values;
        }
        for (const auto& [number, text] : lines.bad) {
            problems.push_back({SettingsProblem::Kind::BadLine, source.path, number, {}, text, source.origin, {}, {}});
        }
    }
    QSettings settings(source.path, source.format);
    settings.beginGroup(kGroup);
    const QStringList keys = settings.childKeys();
    for (const QString& name : keys) {
        // Qt's INI comments start with ';'; a line starting with '#' is one to people, which Qt
        // reads as a key of that name.
        if (name.startsWith(u'#')) {
            continue;
        }
        const auto written = lines.keys.find(name);
        const int line = written == lines.keys.end() ? 0 : written->second.first;
        const QString raw = RawText(settings.value(name));
        const auto key = KeyNamed(name);
        if (!key) {
            problems.push_back({SettingsProblem::Kind::UnknownKey, source.path, line, name,
                written == lines.keys.end() ? raw : written->second.second, source.origin, {}, {}});
            continue;
        }
        values.raw[static_cast<std::size_t>(*key)] = std::pair{raw, line};
    }
    return values;
}

bool Lower(const SettingValue& proposed, const SettingValue& current)
{
    return proposed.number && current.number && *proposed.number < *current.number;
}

// Lays one layer over what is there so far.
void Apply(PanelSettings& settings, SettingKey key, SettingValue value, int line, const QString& raw)
{
    SettingValue& current = settings.values[static_cast<std::size_t>(key)];
    if (current.locked) {
        const SettingSpec& spec = SpecOf(key);
        const bool same = value.number == current.number && value.text == current.text;
        if (same || (spec.lock == SettingLock::OnlyLower && Lower(value, current))) {
            // Lowered below the system's value, or the same again: taken, and it stays locked there.
            if (!same) {
                value.locked = true;
                current = std::move(value);
            }
            return;
        }
        settings.problems.push_back({SettingsProblem::Kind::Locked, value.where, line, QLatin1StringView(spec.name),
            raw, value.origin, current.where, SettingText(key, current)});
        return;
    }
    value.locked = value.origin == SettingOrigin::System;
    current = std::move(value);
}

void ApplySource(PanelSettings& settings, const SettingsSource& source)
{
    const SourceValues values = ReadSource(source, settings.problems);
    for (const SettingSpec& spec : kSettingSpecs) {
        const auto& raw = values.raw[static_cast<std::size_t>(spec.key)];
        if (!raw) {
            continue;
        }
        auto value = Parse(spec, raw->first);
        if (!value) {
            settings.problems.push_back({SettingsProblem::Kind::BadValue, source.path, raw->second,
                QLatin1StringView(spec.name), raw->first, source.origin, {}, {}});
            continue;
        }
        value->origin = source.origin;
        value->where = source.path;
        Apply(settings, spec.key, std::move(*value), raw->second, raw->first);
    }
}

} // namespace

SettingsSources DefaultSettingsSources(Platform platform)
{
    if (platform == Platform::Windows) {
        return {{SettingOrigin::System, QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\Vorelin\\vorelin"),
                    QSettings::NativeFormat},
            {SettingOrigin::User, QStringLiteral("HKEY_CURRENT_USER\\Software\\Vorelin\\vorelin"),
                QSettings::NativeFormat}};
    }
    const QString file = QStringLiteral("/Vorelin/vorelin.conf");
    // The user's configuration folder first, then $XDG_CONFIG_DIRS in order; the system's is the first of those.
    const QStringList folders = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    const QString user = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QString system = QStringLiteral("/etc/xdg");
    for (const QString& folder : folders) {
        if (folder != user) {
            system = folder;
            break;
        }
    }
    return {{SettingOrigin::System, system + file, QSettings::IniFormat},
        {SettingOrigin::User, user + file, QSettings::IniFormat}};
}

PanelSettings ReadPanelSettings(const SettingsSources& sources, const CommandLineSettings& given)
{
    PanelSettings settings;
    settings.values[static_cast<std::size_t>(SettingKey::Connect)].number = 0;
    settings.values[static_cast<std::size_t>(SettingKey::PortLocked)].number = 0;
    settings.values[static_cast<std::size_t>(SettingKey::Gamepad)].number = 1;
    settings.values[static_cast<std::size_t>(SettingKey::Replay)].number = 1;
    ApplySource(settings, sources.system);
    ApplySource(settings, sources.user);
    if (given.port) {
        SettingValue port{given.port, {}, SettingOrigin::CommandLine, QStringLiteral("--port"), false};
        Apply(settings, SettingKey::Port, std::move(port), 0, QString::number(*given.port));
    }
    if (given.connect) {
        SettingValue connect{1, {}, SettingOrigin::CommandLine, QStringLiteral("--connect"), false};
        Apply(settings, SettingKey::Connect, std::move(connect), 0, QStringLiteral("true"));
    }
    return settings;
}

QString SettingText(SettingKey key, const SettingValue& value)
{
    switch (SpecOf(key).kind) {
    case SettingKind::Number:
        return value.number ? QString::number(*value.number) : QString();
    case SettingKind::Switch:
        return value.number ? (*value.number != 0 ? QStringLiteral("true") : QStringLiteral("false")) : QString();
    case SettingKind::Text:
        return value.text;
    }
    return {};
}

} // namespace vorelin
