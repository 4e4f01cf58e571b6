// The room's settings as a table of files: the system's over the user's over the command line, the
// keys the system locks, and malformed lines and values, each named by its file, line and key.
#include "PanelSettings.h"
#include "Messages.h"

#include "QtPrinting.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorelin {
namespace {

// Position matters in the table rows: key, text, origin, and then locked only where it is true.
struct Expected {
    SettingKey key;
    const char* value; // as listed; "" for none
    SettingOrigin origin;
    // Locked describes the key and not the winning source. With top_speed_steps=3 from the system
    // and 1 from the user, the value is 1 with origin User, and the key is still locked.
    bool locked = false;
};

struct Problem {
    SettingsProblem::Kind kind;
    SettingOrigin origin;
    int line;
    // Stays empty for a line that could not be split into key and value. The check that the
    // message contains the key then passes trivially, as every string contains the empty one.
    const char* key = "";
};

struct SettingsCase {
    const char* name;
    const char* system; // nullptr: no file
    const char* user;
    CommandLineSettings given;
    // Keys left out of this list are not checked, so a row names just those it is about.
    std::vector<Expected> values;
    // Leaving this out is a claim too: the row then expects no problem at all.
    std::vector<Problem> problems = {};
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SettingsCase. Without it, a failing row would be printed as raw bytes.
void PrintTo(const SettingsCase& c, std::ostream* out)
{
    *out << c.name;
}

class Files : public ::testing::TestWithParam<SettingsCase> {
protected:
    // With a null text no file is made, but the path is still returned, so the reader is handed a
    // source that does not exist. The QFile closes at the end of the block, so the text is on disk
    // before anyone reads it.
    QString Write(const char* name, const char* text)
    {
        const QString path = dir_.filePath(QString::fromLatin1(name));
        if (text != nullptr) {
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(text);
        }
        return path;
    }

    QTemporaryDir dir_;
};

TEST_P(Files, GiveTheseValuesFromTheseSources)
{
    const SettingsCase& c = GetParam();
    ASSERT_TRUE(dir_.isValid());
    // The system comes first and the user second, the order in which the rows expect problems to
    // be listed.
    const SettingsSources sources{{SettingOrigin::System, Write("system.conf", c.system), QSettings::IniFormat},
        {SettingOrigin::User, Write("user.conf", c.user), QSettings::IniFormat}};
    const PanelSettings settings = ReadPanelSettings(sources, c.given);
    for (const Expected& expected : c.values) {
        const SettingValue& value = settings[expected.key];
        const char* name = SpecOf(expected.key).name;
        EXPECT_EQ(SettingText(expected.key, value), QString::fromUtf8(expected.value)) << name;
        EXPECT_EQ(value.origin, expected.origin) << name;
        EXPECT_EQ(value.locked, expected.locked) << name;
    }
    // Has to stop the test on a mismatch, because the loop below indexes both lists with the same
    // i.
    ASSERT_EQ(settings.problems.size(), c.problems.size());
    for (std::size_t i = 0; i < c.problems.size(); ++i) {
        const SettingsProblem& problem = settings.problems[i];
        const Problem& expected = c.problems[i];
        EXPECT_EQ(problem.kind, expected.kind) << i;
        EXPECT_EQ(problem.origin, expected.origin) << i;
        EXPECT_EQ(problem.line, expected.line) << i;
        EXPECT_EQ(problem.key, QString::fromLatin1(expected.key)) << i;
        // One line that names the file (or the option), the line and the key.
        const QString line = SettingsProblemLine(problem);
        EXPECT_FALSE(line.contains(u'\n')) << line.toStdString();
        EXPECT_TRUE(line.contains(problem.where)) << line.toStdString();
        if (expected.line > 0) {
            EXPECT_TRUE(line.contains(QStringLiteral("%1 行目").arg(expected.line))) << line.toStdString();
        }
        EXPECT_TRUE(line.contains(problem.key)) << line.toStdString();
    }
}

using K = SettingKey;
using O = SettingOrigin;
using P = SettingsProblem::Kind;

// A value in the system file locks its key, yet a stricter one may still come from below: the user
// may lower top_speed_steps from 3 to 1 or switch gamepad off, but not raise 3 to 8 or switch
// replay back on. Repeating the system's value is no problem. A bad value counts as absent, so
// port=300 leaves the built-in empty port, while connect=true in the same file still holds.
INSTANTIATE_TEST_SUITE_P(Table, Files,
    ::testing::Values(
        SettingsCase{"NoFilesAtAll", nullptr, nullptr, {},
            {{K::Port, "", O::BuiltIn}, {K::Connect, "false", O::BuiltIn}, {K::TopSpeedSteps, "", O::BuiltIn},
                {K::Gamepad, "true", O::BuiltIn}, {K::Replay, "true", O::BuiltIn}, {K::KeepAliveMs, "", O::BuiltIn}}},
        SettingsCase{"UserAlone", nullptr, "[panel]\nport=7\nconnect=yes\ntop_speed_steps=5\nkeep_alive_ms=200\n", {},
            {{K::Port, "7", O::User}, {K::Connect, "true", O::User}, {K::TopSpeedSteps, "5", O::User},
                {K::KeepAliveMs, "200", O::User}}},
        SettingsCase{"CommandLineOverTheUser", nullptr, "[panel]\nport=7\n", {12, true},
            {{K::Port, "12", O::CommandLine}, {K::Connect, "true", O::CommandLine}}},
        SettingsCase{"SystemLocksItsKeys", "# the teacher's\n[panel]\nport=3\nport_locked=true\ntop_speed_steps=3\n",
            "[panel]\nport=9\nport_locked=false\ntop_speed_steps=8\n", {5, false},
            {{K::Port, "3", O::System, true}, {K::PortLocked, "true", O::System, true},
                {K::TopSpeedSteps, "3", O::System, true}},
            {{P::Locked, O::User, 2, "port"}, {P::Locked, O::User, 3, "port_locked"},
                {P::Locked, O::User, 4, "top_speed_steps"}, {P::Locked, O::CommandLine, 0, "port"}}},
        SettingsCase{"ATopSpeedMayOnlyGoLower", "[panel]\ntop_speed_steps=3\ngamepad=true\n",
            "[panel]\ntop_speed_steps=1\ngamepad=false\n", {},
            {{K::TopSpeedSteps, "1", O::User, true}, {K::Gamepad, "false", O::User, true}}},
        SettingsCase{"ASwitchTheSystemTurnedOffStaysOff", "[panel]\nreplay=false\nconnect=false\n",
            "[panel]\nreplay=true\n", {std::nullopt, true},
            {{K::Replay, "false", O::System, true}, {K::Connect, "false", O::System, true}},
            {{P::Locked, O::User, 2, "replay"}, {P::Locked, O::CommandLine, 0, "connect"}}},
        SettingsCase{"TheSameValueAgainIsNoProblem", "[panel]\nport=3\n", "[panel]\nport=3\n", {3, false},
            {{K::Port, "3", O::System, true}}},
        SettingsCase{"MalformedLinesAndValuesLeaveTheRestUsed",
            "[panel]\nport=300\ntop_speed_steps=three\nthis is no line\nconnect=true\nspeed=5\n[panel\n",
            "[panel]\nkeep_alive_ms=20\ngamepad=maybe\nreplay=false\n", {},
            {{K::Port, "", O::BuiltIn}, {K::TopSpeedSteps, "", O::BuiltIn}, {K::Connect, "true", O::System, true},
                {K::KeepAliveMs, "", O::BuiltIn}, {K::Gamepad, "true", O::BuiltIn}, {K::Replay, "false", O::User}},
            {{P::BadLine, O::System, 4}, {P::BadLine, O::System, 7}, {P::UnknownKey, O::System, 6, "speed"},
                {P::BadValue, O::System, 2, "port"}, {P::BadValue, O::System, 3, "top_speed_steps"},
                {P::BadValue, O::User, 3, "gamepad"}, {P::BadValue, O::User, 2, "keep_alive_ms"}}},
        SettingsCase{"OtherGroupsAreNotThePanels", "[other]\nport=9\n[panel]\n; comment\n#port=8\nport = 6 \n", nullptr,
            {}, {{K::Port, "6", O::System, true}}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(SettingsListing, NamesEveryKeyWithItsValueAndWhereItCameFrom)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString system = dir.filePath(QStringLiteral("system.conf"));
    QFile file(system);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[panel]\ntop_speed_steps=3\nport=x\n");
    // The object lives on to the end of the test, so without this the text could still sit in its
    // buffer when the settings are read.
    file.close();
    const SettingsSources sources{{SettingOrigin::System, system, QSettings::IniFormat},
        {SettingOrigin::User, dir.filePath(QStringLiteral("none.conf")), QSettings::IniFormat}};
    const QString listing = SettingsListing(ReadPanelSettings(sources, {4, false}), sources);
    for (const SettingSpec& spec : kSettingSpecs) {
        EXPECT_TRUE(listing.contains(QLatin1StringView(spec.name) + QLatin1Char('='))) << spec.name;
    }
    // The origin stands behind the value as an INI comment, and for a file its path follows.
    EXPECT_TRUE(listing.contains(QStringLiteral("top_speed_steps=3 ; システムの設定 ") + system))
        << listing.toStdString();
    EXPECT_TRUE(listing.contains(QStringLiteral("port=4 ; コマンドライン"))) << listing.toStdString();
    EXPECT_TRUE(listing.contains(QStringLiteral("3 行目"))) << listing.toStdString();
    // Every line reads as INI itself: a value or a comment.
    for (const QString& line : listing.split(u'\n', Qt::SkipEmptyParts)) {
        EXPECT_TRUE(line.startsWith(u';') || line.startsWith(u'[') || line.contains(u'=')) << line.toStdString();
    }
}

// The example the package ships reads without a problem as it is, and with every key uncommented.
TEST(SettingsExample, ReadsCleanlyWithEveryKeyTurnedOn)
{
    // The macro must expand to a string literal, since QStringLiteral works on literals only.
    QFile example(QStringLiteral(VORELIN_SETTINGS_EXAMPLE));
    ASSERT_TRUE(example.open(QIODevice::ReadOnly));
    QByteArray text = example.readAll();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Each call rewrites the same file, so the second text replaces the first completely. The user
    // file is never created and no command line is given, so a value can come only from the
    // example or be built in.
    const auto read = [&](const QByteArray& bytes) {
        const QString path = dir.filePath(QStringLiteral("vorelin.conf"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        return ReadPanelSettings({{SettingOrigin::System, path, QSettings::IniFormat},
            {SettingOrigin::User, dir.filePath(QStringLiteral("none.conf")), QSettings::IniFormat}});
    };
    EXPECT_TRUE(read(text).problems.empty());
    for (const SettingSpec& spec : kSettingSpecs) {
        // Matches only a key whose semicolon stands directly at the start of a line and whose name
        // is followed at once by the equals sign. So ;port= is uncommented without touching
        // ;port_locked=, and prose comments stay comments.
        text.replace(QByteArray("\n;") + spec.name + '=', QByteArray("\n") + spec.name + '=');
    }
    const PanelSettings all = read(text);
    // Reports every problem by its own text, where a check for an empty list would only say that
    // there were some.
    for (const SettingsProblem& problem : all.problems) {
        ADD_FAILURE() << SettingsProblemLine(problem).toStdString();
    }
    for (const SettingSpec& spec : kSettingSpecs) {
        // A key the replacement did not turn on keeps its built-in origin. A key added to
        // kSettingSpecs but not to the example therefore fails here.
        EXPECT_EQ(all[spec.key].origin, SettingOrigin::System) << spec.name << " is not in the example";
    }
}

} // namespace
} // namespace vorelin
