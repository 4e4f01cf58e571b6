// The panel's command line: parsed apart from any window, and the built program run with it, without a display.
#include "CommandLine.h"
#include "PrintText.h"

#include "QtPrinting.h"
#include "TestTables.h"

#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#ifndef VORELIN_PANEL
#error "VORELIN_PANEL must name the vorelin executable"
#endif

namespace vorelin {
namespace {

using vorelin::testing::PrintTo;

// Exercises option handling at three depths: ParseCommandLine called in process on argument lists,
// ChooseTextSink asked where printed text should go, and the built executable started as a child
// process. Table rows drive these checks, each row pairing an input with what must come out. The
// help text also has two tests of its own, because what it leaves out and how its columns line up
// cannot be put in a ParseCase row. Nothing is carried from one test to the next, so they may run
// in any order.
struct ParseCase {
    const char* name;
    std::vector<const char*> args;
    CommandLineOutcome outcome;
    bool simulatedBoard;
    std::vector<const char*> mentioned; // each found in the text printed
    // Rows are filled by position, so one that sets a late field must spell out those before it:
    // PortAndConnect writes journal, journalFile and both times before it reaches its 12 and true.
    // A new field belongs at the end, with a default, or existing rows shift.
    bool journal = false;
    const char* journalFile = "";
    // Zero stands for an option that was not given, and refused rows expect it too: after
    // "--keep-alive 49" the 49 must not be left in the result.
    int keepAliveMs = 0;
    int commandTimeoutMs = 0;
    // Empty means that no port was named, which stays distinct from any number; "--port 256" must
    // leave it empty.
    std::optional<int> port = {};
    bool connect = false;
};

class Parse : public ::testing::TestWithParam<ParseCase> { };

TEST_P(Parse, GivesThisOutcome)
{
    const ParseCase& c = GetParam();
    // The program's name leads the list, as argv[0] does, and must not count as a stray argument:
    // the row Nothing passes this entry alone and expects Run.
    QStringList arguments{QStringLiteral("vorelin")};
    for (const char* arg : c.args) {
        arguments << QString::fromUtf8(arg);
    }
    // The version is passed in, so the Version row can look for 9.8.7 whatever version is being
    // built.
    const CommandLine line = ParseCommandLine(arguments, QStringLiteral("9.8.7"));
    EXPECT_EQ(line.outcome, c.outcome) << line.text.toStdString();
    EXPECT_EQ(line.simulatedBoard, c.simulatedBoard);
    EXPECT_EQ(line.journal, c.journal);
    EXPECT_EQ(line.journalFile, QString::fromUtf8(c.journalFile));
    EXPECT_EQ(line.keepAlive, std::chrono::milliseconds(c.keepAliveMs));
    EXPECT_EQ(line.commandTimeout, std::chrono::milliseconds(c.commandTimeoutMs));
    EXPECT_EQ(line.port, c.port);
    EXPECT_EQ(line.connect, c.connect);
    // A row with an empty list checks nothing about the text, as the Run rows do.
    for (const char* part : c.mentioned) {
        EXPECT_TRUE(line.text.contains(QString::fromUtf8(part))) << part << " not in " << line.text.toStdString();
    }
}

// Refused rows expect every option field at its default, even for options that were valid:
// BoardTimeoutOutOfRange passes --simulated-board yet expects false. The limits are tried from
// just outside, 49 and 1001 for a range of 50 to 1000, and 256 for ports up to 255. In
// QtOptionsPassThrough the values "offscreen" and "fusion" must be taken with their options, since
// a loose word such as COM4 is refused.
INSTANTIATE_TEST_SUITE_P(Cases, Parse,
    ::testing::Values(ParseCase{"Nothing", {}, CommandLineOutcome::Run, false, {}},
        ParseCase{"SimulatedBoard", {"--simulated-board"}, CommandLineOutcome::Run, true, {}},
        ParseCase{"QtOptionsPassThrough",
            {"-platform", "offscreen", "--simulated-board", "-style", "fusion", "-reverse"}, CommandLineOutcome::Run,
            true, {}},
        ParseCase{"Help", {"--help"}, CommandLineOutcome::ShowHelp, false,
            {"使い方: vorelin [オプション]", "オプション:", "--simulated-board", "-v, --version", "-h, --help",
                "「通信開始」"}},
        ParseCase{"HelpHidesQtsOptions", {"-h"}, CommandLineOutcome::ShowHelp, false, {"--simulated-board"}},
        ParseCase{"Version", {"--version"}, CommandLineOutcome::ShowVersion, false, {"vorelin 9.8.7"}},
        ParseCase{"UnknownLong", {"--bogus"}, CommandLineOutcome::Refused, false, {"'--bogus'", "vorelin --help"}},
        ParseCase{"UnknownShort", {"-x"}, CommandLineOutcome::Refused, false, {"'-x'", "vorelin --help"}},
        ParseCase{"Misspelt", {"--simulated"}, CommandLineOutcome::Refused, false, {"'--simulated'"}},
        ParseCase{"StrayArgument", {"COM4"}, CommandLineOutcome::Refused, false, {"'COM4'", "vorelin --help"}},
        ParseCase{"QtOptionWithoutItsValue", {"-platform"}, CommandLineOutcome::Refused, false, {"platform"}},
        ParseCase{"Journal", {"--journal"}, CommandLineOutcome::Run, false, {}, true},
        ParseCase{"JournalWithADrive", {"--simulated-board", "--journal", "走行.csv"}, CommandLineOutcome::Run, true,
            {}, true, "走行.csv"},
        ParseCase{
            "JournalTakesOneFile", {"--journal", "a.csv", "b.csv"}, CommandLineOutcome::Refused, false, {"'b.csv'"}},
        ParseCase{"HelpTellsOfTheJournal", {"--help"}, CommandLineOutcome::ShowHelp, false,
            {"--journal [ファイル]", "走行記録"}},
        ParseCase{"KeepAlive", {"--keep-alive", "100"}, CommandLineOutcome::Run, false, {}, false, "", 100},
        ParseCase{"KeepAliveAtItsBounds", {"--keep-alive=50"}, CommandLineOutcome::Run, false, {}, false, "", 50},
        ParseCase{"KeepAliveTooShort", {"--keep-alive", "49"}, CommandLineOutcome::Refused, false,
            {"--keep-alive", "50", "1000", "'49'"}},
        ParseCase{"KeepAliveTooLong", {"--keep-alive", "1001"}, CommandLineOutcome::Refused, false, {"'1001'"}},
        ParseCase{"KeepAliveNoNumber", {"--keep-alive", "-5"}, CommandLineOutcome::Refused, false, {"'-5'"}},
        ParseCase{"KeepAliveWithoutItsValue", {"--keep-alive"}, CommandLineOutcome::Refused, false, {"keep-alive"}},
        ParseCase{"BoardTimeout", {"--simulated-board", "--command-timeout", "300", "--keep-alive", "100"},
            CommandLineOutcome::Run, true, {}, false, "", 100, 300},
        ParseCase{"BoardTimeoutWithoutTheBoard", {"--command-timeout", "300"}, CommandLineOutcome::Refused, false,
            {"--simulated-board"}},
        ParseCase{"BoardTimeoutOutOfRange", {"--simulated-board", "--command-timeout", "10"},
            CommandLineOutcome::Refused, false, {"'10'"}},
        ParseCase{"HelpTellsOfTheKeepAlive", {"--help"}, CommandLineOutcome::ShowHelp, false,
            {"--keep-alive MS", "--command-timeout MS", "無線"}},
        ParseCase{"HelpTellsOfTheRoom", {"--help"}, CommandLineOutcome::ShowHelp, false,
            {"--port N", "--connect", "--settings", "--list-boards"}},
        ParseCase{"PortAndConnect", {"--port", "12", "--connect"}, CommandLineOutcome::Run, false, {}, false, "", 0, 0,
            12, true},
        ParseCase{
            "PortOutOfRange", {"--port", "256"}, CommandLineOutcome::Refused, false, {"--port", "256", "1 から 255"}},
        ParseCase{"PortNotANumber", {"--port", "COM4"}, CommandLineOutcome::Refused, false, {"--port", "COM4"}},
        ParseCase{"PortWithoutItsValue", {"--port"}, CommandLineOutcome::Refused, false, {"port"}},
        ParseCase{"Settings", {"--settings"}, CommandLineOutcome::ShowSettings, false, {}},
        ParseCase{"ListBoards", {"--list-boards"}, CommandLineOutcome::ListBoards, false, {}}),
    vorelin::testing::RowName());

// Checks for absence, which the mentioned list of a ParseCase cannot express; the
// HelpHidesQtsOptions row only sees that the panel's own option is there.
TEST(Help, ListsOnlyThePanelsOwnOptions)
{
    const CommandLine line = ParseCommandLine({QStringLiteral("vorelin"), QStringLiteral("--help")}, {});
    for (const char* hidden : {"-platform", "-display", "-stylesheet"}) {
        EXPECT_FALSE(line.text.contains(QString::fromLatin1(hidden))) << hidden;
    }
}

// Qt's headings are English, and its wrapping at 80 characters split an option's description at
// whatever character reached the edge: every option is one line, its description in one column.
TEST(Help, IsJapaneseWithOneLinePerOption)
{
    const QString text = ParseCommandLine({QStringLiteral("vorelin"), QStringLiteral("--help")}, {}).text;
    for (const char* english : {"Usage", "Options", "<executable_name>"}) {
        EXPECT_FALSE(text.contains(QString::fromLatin1(english))) << english << " in " << text.toStdString();
    }
    const QStringList lines = text.split(u'\n');
    QStringList optionLines;
    for (const QString& line : lines) {
        // The tail of a wrapped description would not start with a dash and so is not collected
        // here; the check for a closing 。 below catches the cut first half instead.
        if (line.startsWith(QStringLiteral("  -"))) {
            optionLines << line;
        }
    }
    // Has to stop the test on failure, because the checks below index into this list. An option
    // added to the help changes the count, and one added near the top also moves positions 2 and
    // 3.
    ASSERT_EQ(optionLines.size(), 10) << text.toStdString();
    // Where the description starts in a terminal: after the names and the spaces that pad them, a
    // Japanese letter two columns wide.
    const auto column = [](const QString& line) {
        // The search starts at 2 to skip the indent, which would itself match. Two blanks followed
        // by a non-blank match only at the end of the padding: in "  -x    Y" the match is at 6,
        // and adding 2 gives 8, where Y stands.
        const QString names = line.left(line.indexOf(QRegularExpression(QStringLiteral("\\s\\s\\S")), 2) + 2);
        // Adds one column for each wide character: "[ファイル]" is 6 characters but takes 10 columns.
        return names.size() + names.count(QRegularExpression(QStringLiteral("[\\x{3000}-\\x{9FFF}]")));
    };
    for (const QString& line : optionLines) {
        EXPECT_EQ(column(line), column(optionLines.constFirst())) << line.toStdString();
        EXPECT_TRUE(line.endsWith(u'。')) << "broken line: " << line.toStdString();
    }
    EXPECT_TRUE(optionLines.at(2).contains(
        QStringLiteral("「Vorelin 模擬ボード」も開きます。ポート番号 4 がこの模擬ボードにつながり")))
        << optionLines.at(2).toStdString();
    // The file it may be given is typed after it, and shown there.
    EXPECT_TRUE(optionLines.at(3).startsWith(QStringLiteral("  --journal [ファイル]  ")))
        << optionLines.at(3).toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("。\n")));
}

struct SinkCase {
    Platform platform;
    bool streamRedirected;
    bool parentConsole;
    TextSink sink;
};

class Sink : public ::testing::TestWithParam<SinkCase> { };

// The platform is an argument rather than a compile-time choice, so the Windows rows are checked
// on Linux as well.
TEST_P(Sink, IsWhereSomeoneSeesTheText)
{
    const SinkCase& c = GetParam();
    EXPECT_EQ(ChooseTextSink(c.platform, c.streamRedirected, c.parentConsole), c.sink);
}

// On Windows a redirected stream wins even when there is a parent console, the console comes next,
// and the dialog is left for when there is neither.
INSTANTIATE_TEST_SUITE_P(Cases, Sink,
    ::testing::Values(
        // Linux: a program always has its streams; a closed one is the caller's choice.
        SinkCase{Platform::Linux, false, false, TextSink::Stream},
        SinkCase{Platform::Linux, true, false, TextSink::Stream},
        // Windows: `vorelin --help > file`, or captured through a pipe.
        SinkCase{Platform::Windows, true, false, TextSink::Stream},
        SinkCase{Platform::Windows, true, true, TextSink::Stream},
        // Typed in cmd or PowerShell.
        SinkCase{Platform::Windows, false, true, TextSink::ParentConsole},
        // From Explorer, a shortcut, the Run box.
        SinkCase{Platform::Windows, false, false, TextSink::Dialog}));

struct RunCase {
    const char* name;
    const char* arg;
    int status;
    const char* out; // on standard output
    const char* err; // on standard error
};

class RunWithoutDisplay : public ::testing::TestWithParam<RunCase> { };

// As from a terminal on a server: no display at all, and the answer still comes.
TEST_P(RunWithoutDisplay, AnswersAndEnds)
{
    const RunCase& c = GetParam();
    QProcess panel;
    // Starts from the full environment, so that the child keeps what it needs to load and run, and
    // takes away only what could lead Qt to a display.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // A platform set by whoever runs the tests, such as offscreen, would let Qt start without a
    // display and hide a panel that needs one just to answer.
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    panel.setProcessEnvironment(environment);
    panel.start(QStringLiteral(VORELIN_PANEL), {QString::fromLatin1(c.arg)});
    // Also false when the executable could not be started at all, so the exit status is read only
    // from a process that ran and ended.
    ASSERT_TRUE(panel.waitForFinished(30'000));
    // Checked apart from the status, since the exit code means nothing after a crash.
    EXPECT_EQ(panel.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(panel.exitCode(), c.status);
    const QString out = QString::fromUtf8(panel.readAllStandardOutput());
    const QString err = QString::fromUtf8(panel.readAllStandardError());
    EXPECT_TRUE(out.contains(QString::fromUtf8(c.out))) << out.toStdString();
    EXPECT_TRUE(err.contains(QString::fromUtf8(c.err))) << err.toStdString();
}

// Answers that were asked for end with 0 on standard output, a refusal with 2 on standard error.
// The Version row looks for the name alone, because the built program reports its own version.
INSTANTIATE_TEST_SUITE_P(Cases, RunWithoutDisplay,
    ::testing::Values(RunCase{"Help", "--help", 0, "--simulated-board", ""},
        RunCase{"Version", "--version", 0, "vorelin ", ""},
        RunCase{"Unknown", "--no-such-option", 2, "", "'--no-such-option'"}),
    vorelin::testing::RowName());

} // namespace
} // namespace vorelin
