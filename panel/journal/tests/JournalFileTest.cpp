// The journal's file: what it keeps, what it writes, and every way an outside file is refused.
#include "JournalFile.h"
#include "DriveJournal.h"
#include "JournalWords.h"
#include "Messages.h"
#include "QtPrinting.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorelin {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Checks the journal from recording to file and back, and the messages for files that are refused.
// The first tests record events and look at rows, times and replay steps; the later ones write
// them with JournalText or SaveJournal and read them with ReadJournal or OpenJournal. Tables of
// good and bad files then feed the reader bytes that the panel did not write. The times given to
// the record calls are offsets from this fixed point, so no test depends on the clock or has to
// wait.
const Clock::time_point kOpened = Clock::time_point{} + 1000h;

QString Q(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

const std::string kBom = "\xEF\xBB\xBF";
// Spelled out instead of taken from kJournalHeader, so that changing the constant makes the byte
// comparisons fail: files already saved start with this line.
const std::string kHeader = "time_ms,event,cause,byte,command,port,text\r\n";

// A file as the panel writes it: BOM, header, then the given lines.
QByteArray File(const std::string& rows)
{
    // The conversion goes by the string's length, so a row with a NUL byte in it reaches the
    // reader whole.
    return QByteArray::fromStdString(kBom + kHeader + rows);
}

// --- What the journal keeps ---

TEST(DriveJournal, TimesCountFromTheFirstConnectAndStayThereAfterAClear)
{
    DriveJournal journal;
    // This first connect sets the journal's zero. The later loss and reconnect do not move it,
    // which is why the reconnect row reads 5 s.
    journal.recordConnected(4, kOpened);
    journal.recordSent(BoardCommand::Forward, SendCause::Click, kOpened + 1500us);
    journal.recordLost(4, kOpened + 2s);
    journal.recordReconnected(4, kOpened + 5s);
    ASSERT_EQ(journal.size(), 4u);
    EXPECT_EQ(journal.at(0).time, 0us);
    EXPECT_EQ(journal.at(1).time, 1500us);
    EXPECT_EQ(journal.at(3).time, 5s);

    journal.clear();
    EXPECT_TRUE(journal.empty());
    // Clearing removes the rows but not the zero: a byte sent 7 s after the first connect is at 7
    // s, though it is now row 0.
    journal.recordSent(BoardCommand::Halt, SendCause::Key, kOpened + 7s);
    EXPECT_EQ(journal.at(0).time, 7s);
}

TEST(DriveJournal, ARowStampedBeforeTheOneBeforeTakesThatOnesTime)
{
    DriveJournal journal;
    journal.recordConnected(4, kOpened);
    journal.recordSent(BoardCommand::SpeedUp, SendCause::Click, kOpened + 10ms);
    // The stamp is 1 ms older than the row before, so the journal raises it from 9 ms to 10 ms.
    // Times in a journal thus never go down from row to row.
    journal.recordReceived("1", kOpened + 9ms);
    EXPECT_EQ(journal.at(2).time, 10ms);
    // Without that raise the saved file would be refused with TimeBackwards, and the session could
    // not be opened again.
    EXPECT_FALSE(ReadJournal(JournalText(journal)).refusal);
}

TEST(DriveJournal, KeepsEachEventsFields)
{
    DriveJournal journal;
    journal.recordConnected(7, kOpened);
    journal.recordSent(BoardCommand::RightSmall, SendCause::StopOnLoss, kOpened + 1ms);
    // A byte above 0x7f is neither ASCII nor UTF-8 on its own, so this shows that received bytes
    // are kept raw and not decoded as text.
    journal.recordReceived("\xff", kOpened + 2ms);
    journal.recordLabel(Q("スピード 150"), kOpened + 3ms);

    EXPECT_EQ(journal.at(0).event, JournalEvent::Connected);
    EXPECT_EQ(journal.at(0).port, 7);
    const JournalRow sent = journal.at(1);
    EXPECT_EQ(sent.event, JournalEvent::Sent);
    EXPECT_EQ(sent.command, BoardCommand::RightSmall);
    EXPECT_EQ(sent.cause, SendCause::StopOnLoss);
    // The row holds the byte that goes to the board beside the command: 'd' is 0x64, the code the
    // files below have for RightSmall.
    EXPECT_EQ(sent.byte, 'd');
    EXPECT_EQ(journal.at(2).bytes, QByteArray("\xff"));
    EXPECT_EQ(journal.at(3).text, Q("スピード 150"));
}

TEST(DriveJournal, EveryRowUpToTheCapIsKept)
{
    // One less than the cap, as the connect row takes a place too. The journal ends exactly full,
    // with letGo() still 0 and the connect row, not a LetGo row, at the front.
    constexpr int kClicks = static_cast<int>(kJournalRowsKept) - 1;
    DriveJournal journal;
    journal.recordConnected(4, kOpened);
    for (int i = 0; i < kClicks; ++i) {
        journal.recordSent(i % 2 ? BoardCommand::Halt : BoardCommand::Forward, SendCause::Click,
            kOpened + std::chrono::microseconds{i * 50});
    }
    ASSERT_EQ(journal.size(), kJournalRowsKept);
    EXPECT_EQ(journal.letGo(), 0u);
    EXPECT_EQ(journal.at(0).event, JournalEvent::Connected);
    // The last click has i = kJournalRowsKept - 2, and odd values of i send Halt, so this line
    // holds for an odd cap. A change of the cap to an even number would make the last command
    // Forward.
    EXPECT_EQ(journal.at(kJournalRowsKept - 1).command, BoardCommand::Halt);
    EXPECT_EQ(journal.at(kJournalRowsKept - 1).time, (kClicks - 1) * 50us);
    // Each click is one replay step; the connect row adds none.
    EXPECT_EQ(ReplayStepsOf(journal).size(), static_cast<std::size_t>(kClicks));
}

// What arrived together is one row, and a run longer than a row holds goes on over the next rows.
TEST(DriveJournal, ARunOfReceivedBytesIsOneRowOfAtMostARowsBytes)
{
    std::string run;
    for (int i = 0; i < 150; ++i) {
        run += static_cast<char>('0' + i % 10);
    }
    DriveJournal journal;
    journal.recordReceived("150\r\n", kOpened);
    journal.recordReceived(run, kOpened + 1ms);
    // One row for the short run and three for the long one. Three rows need kReceivedRowBytes to
    // be from 50 to 74, as two full rows must leave between 1 byte and one row's worth of the 150.
    ASSERT_EQ(journal.size(), 4u);
    EXPECT_EQ(journal.at(0).bytes, QByteArray("150\r\n"));
    EXPECT_EQ(journal.at(1).bytes.size(), static_cast<qsizetype>(kReceivedRowBytes));
    EXPECT_EQ(journal.at(3).bytes.size(), static_cast<qsizetype>(150 - 2 * kReceivedRowBytes));
    // Joined again, the pieces give the run back: no byte is lost or doubled where one row ends
    // and the next begins.
    EXPECT_EQ(journal.at(1).bytes + journal.at(2).bytes + journal.at(3).bytes, QByteArray::fromStdString(run));
    // The rows of one run share the time of the call that brought it.
    EXPECT_EQ(journal.at(3).time, 1ms);
}

// A board that floods the line (a native USB one ignores the baud rate): the journal keeps the
// newest rows, and its first row says how many older ones went; saved, it opens as the same rows.
TEST(DriveJournal, AFloodKeepsTheNewestRowsAndSaysHowManyWentBefore)
{
    constexpr std::size_t kRun = 4096; // about what one read of a flooded port brings
    constexpr std::size_t kRuns = 4000; // 16 MiB: some 2.6 times what the journal keeps
    // A whole division: the row counts below are right as long as kReceivedRowBytes divides 4096
    // evenly. Otherwise each run would end in a shorter row of its own.
    constexpr std::size_t kRowsARun = kRun / kReceivedRowBytes;
    DriveJournal journal;
    journal.recordConnected(4, kOpened);
    std::string run(kRun, '\0');
    auto at = kOpened;
    for (std::size_t i = 0; i < kRuns; ++i) {
        for (std::size_t k = 0; k < kRun; ++k) {
            // The values repeat every 251 bytes and start one further on in each run, so rows
            // close together differ and a row lost or out of place shows up. They also include
            // control characters, quotes and bytes above 0x7f, which the saved file has to carry.
            run[k] = static_cast<char>((i + k) % 251);
        }
        at += 4ms;
        journal.recordReceived(run, at);
        // Both commands are sent within the last ten runs, so their rows are among the newest and
        // survive although most of the flood does not.
        if (i == kRuns - 10) {
            journal.recordSent(BoardCommand::Forward, SendCause::Key, at);
        } else if (i == kRuns - 5) {
            journal.recordSent(BoardCommand::Halt, SendCause::StopOnRelease, at);
        }
    }
    // One connect, the rows of every run, and the two sent bytes. Rows are numbered from 0 as they
    // are recorded, so this total is also the next number.
    const std::uint64_t recorded = 1 + kRuns * kRowsARun + 2;
    // The extra row is the LetGo row at the front, which is not counted against the cap.
    ASSERT_EQ(journal.size(), kJournalRowsKept + 1);
    EXPECT_EQ(journal.letGo(), recorded - kJournalRowsKept);
    EXPECT_EQ(journal.nextNumber(), recorded);
    const JournalRow first = journal.at(0);
    EXPECT_EQ(first.event, JournalEvent::LetGo);
    EXPECT_EQ(first.count, journal.letGo());
    // The LetGo row must not be later than the oldest row kept, or the reader would refuse the
    // saved file with TimeBackwards.
    EXPECT_LE(first.time, journal.at(1).time);
    // The newest rows are whole and in order: the last run's bytes, after the stop.
    EXPECT_EQ(journal.at(journal.size() - 1).bytes, QByteArray::fromStdString(run.substr(kRun - kReceivedRowBytes)));
    EXPECT_EQ(journal.indexOf(recorded - 1), journal.size() - 1);
    // Numbers stay with their rows while indexes shift. The last row let go has number letGo() - 1
    // and no index any more; the oldest one kept has number letGo() and index 1, behind the LetGo
    // row.
    EXPECT_FALSE(journal.indexOf(journal.letGo() - 1));
    EXPECT_EQ(journal.indexOf(journal.letGo()), 1u);
    // Five runs of 4 ms lie between the two sent bytes, hence 20 ms. The replay counts from the
    // first of them, not from the connect.
    const std::vector<ReplayStep> drive{{0us, BoardCommand::Forward}, {20ms, BoardCommand::Halt}};
    EXPECT_EQ(ReplayStepsOf(journal), drive);

    const JournalReading back = ReadJournal(JournalText(journal));
    ASSERT_FALSE(back.refusal) << JournalRefusalMessage(*back.refusal).toStdString();
    ASSERT_EQ(back.journal.size(), journal.size());
    // Looks at one row in 997 instead of comparing the whole journal.
    for (std::size_t i = 0; i < journal.size(); i += 997) {
        EXPECT_EQ(back.journal.at(i), journal.at(i)) << "row " << i;
    }
    EXPECT_EQ(back.journal.at(0), journal.at(0));
    EXPECT_EQ(ReplayStepsOf(back.journal), drive);
    EXPECT_TRUE(JournalLetGoText(first.count).contains(QString::number(first.count)));

    // Clearing also forgets how many rows went before, so the next byte is row 0 with no LetGo row
    // in front of it.
    journal.clear();
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(journal.letGo(), 0u);
    journal.recordReceived("1", at + 1s);
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal.at(0).bytes, QByteArray("1"));
}

TEST(DriveJournal, TheReplayStartsAtTheFirstSentByte)
{
    DriveJournal journal;
    journal.recordConnected(4, kOpened);
    journal.recordReceived("x", kOpened + 4s);
    journal.recordSent(BoardCommand::Forward, SendCause::Key, kOpened + 5s);
    journal.recordLabel(Q("100"), kOpened + 5200ms);
    journal.recordSent(BoardCommand::Halt, SendCause::StopOnRelease, kOpened + 6250ms);
    // Steps come from sent rows alone and count from the first: 6250 - 5000 = 1250 ms. The reply
    // at 4 s and the label between the two bytes leave no trace in the drive.
    const std::vector<ReplayStep> expected{{0us, BoardCommand::Forward}, {1250ms, BoardCommand::Halt}};
    EXPECT_EQ(ReplayStepsOf(journal), expected);
}

// How a session's rows tell the board's speed as the drive began: a step of input at a time, the
// journal's own clock running on.
struct SpeedStep {
    // The kind decides which other member Play reads: command for Send, bytes for Receive and
    // Label, neither for the rest.
    enum Kind { Connect, Lose, Send, Receive, Clear, Label } kind;
    BoardCommand command = BoardCommand::Halt;
    const char* bytes = "";
};

struct StartSpeedCase {
    // Becomes the end of the test's name in googletest, so it must be unique within its table and
    // made of letters and digits only. The other tables below use their names in the same way.
    const char* name;
    std::vector<SpeedStep> steps;
    // Empty means the session does not tell the speed, which is different from a speed of 0.
    std::optional<int> start;
};

// Googletest finds this by the type's namespace and prints the case's name when a test fails,
// where it would otherwise dump the bytes of the struct.
void PrintTo(const StartSpeedCase& row, std::ostream* out)
{
    *out << row.name;
}

class StartSpeed : public ::testing::TestWithParam<StartSpeedCase> { };

SpeedStep Send(BoardCommand command)
{
    return {SpeedStep::Send, command};
}

SpeedStep Answer(const char* bytes)
{
    return {SpeedStep::Receive, BoardCommand::Halt, bytes};
}

const SpeedStep kConnect{SpeedStep::Connect};
const SpeedStep kLose{SpeedStep::Lose};
const SpeedStep kClear{SpeedStep::Clear};

void Play(DriveJournal& journal, const std::vector<SpeedStep>& steps)
{
    auto at = kOpened;
    for (const SpeedStep& step : steps) {
        // The time moves on before each step, so the first is at 100 ms and every step, a Clear
        // too, takes 100 ms. No two recorded steps share a time.
        at += 100ms;
        switch (step.kind) {
        case SpeedStep::Connect:
            journal.recordConnected(4, at);
            break;
        case SpeedStep::Lose:
            journal.recordLost(4, at);
            break;
        case SpeedStep::Send:
            journal.recordSent(step.command, SendCause::Click, at);
            break;
        case SpeedStep::Receive:
            // The bytes are a C string and end at the first NUL, so a case in this table cannot
            // hold a reply with a NUL in it.
            journal.recordReceived(step.bytes, at);
            break;
        case SpeedStep::Clear:
            journal.clear();
            break;
        case SpeedStep::Label:
            journal.recordLabel(QString::fromLatin1(step.bytes), at);
            break;
        }
    }
}

// Kept as the journal goes, and written on the first sent row, so that it opens again with the drive.
TEST_P(StartSpeed, IsToldByTheAnswersAndOpensAgain)
{
    DriveJournal journal;
    Play(journal, GetParam().steps);
    // The speed is asked for twice, from the journal as recorded and from the one read back, so a
    // speed that was known but not written, or written but not read, fails here. The replay steps
    // must match as well: the speed in the sent row's text column adds no step.
    EXPECT_EQ(journal.startSpeed(), GetParam().start);
    const JournalReading reading = ReadJournal(JournalText(journal));
    ASSERT_FALSE(reading.refusal);
    EXPECT_EQ(reading.journal.startSpeed(), GetParam().start);
    EXPECT_EQ(ReplayStepsOf(reading.journal), ReplayStepsOf(journal));
}

constexpr auto kUp = BoardCommand::SpeedUp;
constexpr auto kDown = BoardCommand::SpeedDown;
constexpr auto kGo = BoardCommand::Forward;
constexpr auto kStop = BoardCommand::Halt;

// The start is the first complete answer with its own press undone, a press being worth 10. Up
// answered by 110 gives 100; down answered by "9", "0\r" and "\n" is 90 and gives 100; "1" and
// "50" around a label are 150 and give 140. Up answered by 5 would give -5 and is held at 0, and
// 999999999 is held at 99,999. A clear keeps a speed already known, while a connect or a loss
// forgets it.
INSTANTIATE_TEST_SUITE_P(Sessions, StartSpeed,
    ::testing::Values(StartSpeedCase{"NoSpeedPress", {kConnect, Send(kGo), Send(kStop)}, std::nullopt},
        StartSpeedCase{"TheFirstAnswerLessItsPress", {kConnect, Send(kGo), Send(kUp), Answer("110"), Send(kStop)}, 100},
        // As the README's example: the label read the first character alone, the rest came after it.
        StartSpeedCase{"AnswerInPiecesAroundTheLabel",
            {kConnect, Send(kUp), Answer("1"), {SpeedStep::Label, kUp, "1"}, Answer("50"), Send(kGo)}, 140},
        StartSpeedCase{
            "AnswerInPiecesWithALineEnd", {kConnect, Send(kDown), Answer("9"), Answer("0\r"), Answer("\n")}, 100},
        StartSpeedCase{"PressesBeforeTheFirstAnswerCount",
            {kConnect, Send(kUp), Answer("130\r\n"), Send(kUp), Answer("140\r\n")}, 120},
        // The answer to the first press alone; the second was pressed before the first was answered.
        StartSpeedCase{"TheSecondPressBeforeTheFirstAnswerWithLineEnds",
            {kConnect, Send(kUp), Send(kUp), Answer("110\r\n120\r\n")}, 100},
        // Without line ends, two answers run together are one number that is neither.
        StartSpeedCase{
            "AnswersRunTogether", {kConnect, Send(kUp), Send(kUp), Answer("110120"), Send(kStop)}, std::nullopt},
        StartSpeedCase{"KnownBeforeTheDriveThatFollowsAClear",
            {kConnect, Send(kUp), Answer("110"), Send(kUp), Answer("120"), kClear, Send(kGo), Send(kDown),
                Answer("110")},
            120},
        // A board reset by the connect is at its own setting again, which no answer has said yet.
        StartSpeedCase{"AReconnectForgetsTheSpeed", {kConnect, Send(kUp), Answer("110"), kClear, kConnect, Send(kGo)},
            std::nullopt},
        StartSpeedCase{
            "ALossBeforeTheFirstAnswer", {kConnect, Send(kGo), Send(kUp), kLose, Answer("110")}, std::nullopt},
        StartSpeedCase{"BytesNoPressAskedFor", {kConnect, Answer("77"), Send(kGo), Send(kStop)}, std::nullopt},
        StartSpeedCase{"NeverBelowNothing", {kConnect, Send(kUp), Answer("5")}, 0},
        // A speed down answered with the most digits an answer may have: no start beyond what a file holds.
        StartSpeedCase{"NeverAboveTheHighest", {kConnect, Send(kDown), Answer("999999999")}, 99'999}),
    [](const auto& row) { return std::string(row.param.name); });

// Rows let go under a flood take what they said of the speed with them into the journal's front.
TEST(DriveJournal, TheStartSpeedOutlivesTheRowsThatToldIt)
{
    DriveJournal journal;
    Play(journal, {kConnect, Send(kUp), Answer("110"), Send(kDown), Answer("100")});
    // As many labels as the journal keeps rows, which pushes out all five rows of the session
    // above, the two answers among them.
    for (std::size_t i = 0; i < kJournalRowsKept; ++i) {
        journal.recordLabel(Q("100"), kOpened + 1s);
    }
    journal.recordSent(kGo, SendCause::Key, kOpened + 2s);
    ASSERT_GT(journal.letGo(), 0u);
    // The presses took the board from 100 to 110 and back to 100, so it stands at 100 when this
    // Forward becomes the first sent row still in the journal.
    EXPECT_EQ(journal.startSpeed(), 100);
    const QByteArray text = JournalText(journal);
    // The speed goes into the text column of the first sent row, without quotes. Where no speed is
    // known that column stays empty.
    EXPECT_TRUE(text.contains(",sent,key,0x78,前進,,100\r\n")) << text.right(200).toStdString();
}

// --- What the file says ---

TEST(JournalFile, StartsWithTheBomAndTheHeaderAndEndsEachRowWithCrLf)
{
    DriveJournal journal;
    journal.recordConnected(4, kOpened);
    journal.recordSent(BoardCommand::Forward, SendCause::Click, kOpened + 1234567us);
    journal.recordReceived("A", kOpened + 1300ms);
    journal.recordReceived("\r", kOpened + 1301ms);
    journal.recordReceived("50\r\n", kOpened + 1301500us);
    journal.recordLabel(Q("速度 150"), kOpened + 1302ms);
    // Times have three decimals, the microseconds: 1234567 becomes 1234.567. A received row says
    // the same thing twice, as hex codes in the byte column and as quoted, escaped text in the
    // last column. The port column is filled for the connect row alone.
    const QByteArray expected = File("0.000,connected,,,,4,\r\n"
                                     "1234.567,sent,click,0x78,前進,,\r\n"
                                     "1300.000,received,,0x41,,,\"A\"\r\n"
                                     "1301.000,received,,0x0d,,,\"\\r\"\r\n"
                                     "1301.500,received,,0x35 0x30 0x0d 0x0a,,,\"50\\r\\n\"\r\n"
                                     "1302.000,label,,,,,\"速度 150\"\r\n");
    EXPECT_EQ(JournalText(journal), expected);
}

// A text a spreadsheet would take for a formula gets an apostrophe in front, inside its quotes.
struct TextCase {
    const char* name;
    const char* text;
    const char* field; // as the file has it
};

void PrintTo(const TextCase& row, std::ostream* out)
{
    *out << row.name;
}

class JournalText_ : public ::testing::TestWithParam<TextCase> { };

TEST_P(JournalText_, IsWrittenSafelyAndReadBackAsItWas)
{
    DriveJournal journal;
    journal.recordLabel(Q(GetParam().text), kOpened);
    const QByteArray file = JournalText(journal);
    // Compares the end of the file, from the event on, so the expected field is checked byte for
    // byte with its quotes and the line ending behind it.
    EXPECT_TRUE(file.endsWith(QByteArray(",label,,,,,") + GetParam().field + "\r\n")) << file.toStdString();
    const JournalReading reading = ReadJournal(file);
    ASSERT_FALSE(reading.refusal);
    ASSERT_EQ(reading.journal.size(), 1u);
    // Reading takes off the apostrophe that writing put in front and undoes the escapes, so the
    // label is again what was recorded.
    EXPECT_EQ(reading.journal.at(0).text, Q(GetParam().text));
}

// The apostrophe goes in when the first character that a spreadsheet would look at is = + - @ or a
// full-width ＝ or ＋. A text that starts with an apostrophe gets a second one, or reading would
// take its own away. A tab is written as \t, so "\t=1" starts with a backslash and needs none.
// Backslashes are doubled so that C:\x41 does not come back as C:A.
INSTANTIATE_TEST_SUITE_P(Texts, JournalText_,
    ::testing::Values(TextCase{"Plain", "150", "\"150\""}, TextCase{"Japanese", "スピード150", "\"スピード150\""},
        TextCase{"Empty", "", "\"\""}, TextCase{"Formula", "=1+1", "\"'=1+1\""},
        TextCase{"Hyperlink", "=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\""},
        TextCase{"Plus", "+81", "\"'+81\""}, TextCase{"Minus", "-5", "\"'-5\""},
        TextCase{"At", "@SUM(A1)", "\"'@SUM(A1)\""}, TextCase{"FullWidthEquals", "＝1+1", "\"'＝1+1\""},
        TextCase{"FullWidthPlus", "＋1", "\"'＋1\""}, TextCase{"Apostrophe", "'quoted", "\"''quoted\""},
        TextCase{"EqualsLater", "a=1", "\"a=1\""}, TextCase{"TabFirst", "\t=1", "\"\\t=1\""},
        TextCase{"LineEnds", "150\r\n", "\"150\\r\\n\""}, TextCase{"Backslash", "C:\\x41", "\"C:\\\\x41\""},
        TextCase{"Comma", "1,2", "\"1,2\""}, TextCase{"Bell", "a\x07z", "\"a\\x07z\""},
        TextCase{"C1Control", "a\xC2\x85z", "\"a\\x85z\""}, TextCase{"Emoji", "🚗 150", "\"🚗 150\""},
        // An editor or a spreadsheet breaks a line at these as at a line feed.
        TextCase{"LineSeparator", "150\u2028x", "\"150\\u2028x\""},
        TextCase{"ParagraphSeparator", "\u2029", "\"\\u2029\""},
        // A spreadsheet trims spaces and shows no zero-width characters before it looks for a formula.
        TextCase{"SpaceThenEquals", " =1+1", "\"' =1+1\""}, TextCase{"SpacesThenAt", "  @SUM(A1)", "\"'  @SUM(A1)\""},
        TextCase{"IdeographicSpaceThenMinus", "\u3000-5", "\"'\u3000-5\""},
        TextCase{"NoBreakSpaceThenPlus", "\u00A0+1", "\"'\u00A0+1\""},
        TextCase{"ZeroWidthSpaceThenEquals", "\u200B=1", "\"'\u200B=1\""},
        TextCase{"ZeroWidthSpaceAndBomThenPlus", "\u200B\uFEFF+81", "\"'\u200B\uFEFF+81\""},
        TextCase{"WordJoinerAndSpaceThenFullWidthEquals", "\u2060 ＝1", "\"'\u2060 ＝1\""},
        TextCase{"SpaceThenApostrophe", " 'x", "\"' 'x\""}, TextCase{"SpacesAlone", "  ", "\"  \""},
        TextCase{"ZeroWidthSpaceThenText", "\u200B150", "\"\u200B150\""}),
    [](const auto& row) { return std::string(row.param.name); });

// Text as the board gave it need not be proper UTF-16: half a surrogate pair must not carry the
// character after it into the file unescaped.
TEST(JournalFile, HalfASurrogatePairLeavesTheNextCharacterEscaped)
{
    // The control character follows a high half and the line feed follows a low half. Code that
    // took 0xD800 and the unit after it for a pair would pass 0x01 on without looking at it.
    const QChar units[]{QChar(0xD800), QChar(0x01), QChar(0xDC00), QChar(u'\n')};
    const QString text(units, 4);
    DriveJournal journal;
    journal.recordLabel(text, kOpened);
    const QByteArray file = JournalText(journal);
    EXPECT_TRUE(file.contains("\\x01")) << file.toHex(' ').toStdString();
    EXPECT_TRUE(file.contains("\\n")) << file.toHex(' ').toStdString();
    const JournalReading reading = ReadJournal(file);
    ASSERT_FALSE(reading.refusal) << JournalRefusalMessage(*reading.refusal).toStdString();
    // Only the control character is compared, as UTF-8 has no form for half a pair and the halves
    // cannot come back as they were.
    EXPECT_EQ(reading.journal.at(0).text.mid(1, 1), QString(QChar(0x01)));
}

TEST(JournalFile, AReplyByteThatLooksLikeAFormulaIsNeutralised)
{
    DriveJournal journal;
    for (const char byte : {'=', '+', '-', '@', '"'}) {
        // Each call makes a row of its own, so every character stands first in its text field,
        // where it would start a formula.
        journal.recordReceived(std::string_view(&byte, 1), kOpened);
    }
    const QByteArray file = JournalText(journal);
    EXPECT_TRUE(file.contains(",0x3d,,,\"'=\"\r\n"));
    EXPECT_TRUE(file.contains(",0x2b,,,\"'+\"\r\n"));
    EXPECT_TRUE(file.contains(",0x2d,,,\"'-\"\r\n"));
    EXPECT_TRUE(file.contains(",0x40,,,\"'@\"\r\n"));
    // A quotation mark starts no formula, so it gets no apostrophe and is only doubled as CSV
    // asks: two outer quotes around two inner ones.
    EXPECT_TRUE(file.contains(",0x22,,,\"\"\"\"\r\n"));
}

TEST(JournalFile, ALongLabelIsCutToFitTheLineAndStillOpens)
{
    QString longText;
    for (int i = 0; i < 843; ++i) {
        // Each round of three characters takes 9 bytes in the file: a doubled quote 2, 速 3 and 🚗
        // 4. The 281 rounds make 2529 bytes, well past the limit, and the cut can fall inside any
        // of the three if it is made by bytes.
        longText += i % 3 == 0 ? Q("\"") : i % 3 == 1 ? Q("速") : Q("🚗");
    }
    DriveJournal journal;
    // The large time makes the first column longer, and the room left for the text has to shrink
    // with it.
    journal.recordLabel(longText, kOpened + 123456789ms);
    const QByteArray file = JournalText(journal);
    // Skips the header line, which the byte order mark is part of, and drops the last CRLF, as the
    // limit does not count line endings.
    const QByteArray line = file.mid(file.indexOf("\r\n") + 2).chopped(2);
    EXPECT_LE(line.size(), kJournalMaxLineBytes);
    // The cut must not waste room either: at most 7 of the 1024 bytes may stay unused.
    EXPECT_GT(line.size(), kJournalMaxLineBytes - 8);
    EXPECT_TRUE(line.endsWith("…\""));

    const JournalReading reading = ReadJournal(file);
    ASSERT_FALSE(reading.refusal) << JournalRefusalMessage(*reading.refusal).toStdString();
    const QString text = reading.journal.at(0).text;
    ASSERT_TRUE(text.endsWith(Q("…")));
    // Without its "…" the text must be the exact beginning of the original, so no doubled quote or
    // half character is left at the cut.
    EXPECT_TRUE(longText.startsWith(text.chopped(1)));
    // 🚗 is two units in UTF-16, and the cut must not leave the first of them alone at the end.
    EXPECT_FALSE(text.chopped(1).back().isHighSurrogate());
}

TEST(JournalFile, EveryRowComesBackFromSaveAndOpen)
{
    DriveJournal journal;
    journal.recordConnected(1, kOpened);
    Clock::time_point at = kOpened;
    for (const CommandEntry& entry : kCommandTable) {
        for (const SendCause cause : {SendCause::Click, SendCause::Key, SendCause::Pad, SendCause::StopOnRelease,
                 SendCause::StopOnLoss, SendCause::Replay, SendCause::Ending, SendCause::StopOnStall,
                 SendCause::StopByWatcher, SendCause::KeepAlive}) {
            // The extra microsecond puts a different last digit on most rows, so times rounded to
            // whole milliseconds on the way through the file would not compare equal.
            at += 1001us;
            journal.recordSent(entry.command, cause, at);
        }
    }
    // Every byte value as a reply of its own, all at the same time: equal times are in order, and
    // only a smaller one would be refused.
    for (int byte = 0; byte < 256; ++byte) {
        const char each = static_cast<char>(byte);
        journal.recordReceived(std::string_view(&each, 1), at);
    }
    // One label with everything the writer has to treat: a formula's first character, a line
    // ending, quotation marks and a backslash.
    journal.recordLabel(Q("=スピード\r\n\"150\"\\"), at + 1us);
    journal.recordLost(255, at + 2us);
    journal.recordReconnected(255, at + 3us);
    journal.recordUnsent(5'759, at + 4us);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(Q("走行記録.csv"));
    // Saving returns the error, so an empty result means that the file was written.
    ASSERT_FALSE(SaveJournal(journal, path));
    const JournalOpening opening = OpenJournal(path);
    ASSERT_FALSE(opening.error);
    ASSERT_FALSE(opening.reading.refusal) << JournalRefusalMessage(*opening.reading.refusal).toStdString();
    const DriveJournal& back = opening.reading.journal;
    ASSERT_EQ(back.size(), journal.size());
    for (std::size_t i = 0; i < journal.size(); ++i) {
        EXPECT_EQ(back.at(i), journal.at(i)) << "row " << i;
    }
    EXPECT_EQ(ReplayStepsOf(back), ReplayStepsOf(journal));
}

TEST(JournalFile, AFileThatCannotBeOpenedOrWrittenSaysWhereAndWhy)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString missing = dir.filePath(Q("ない.csv"));
    const JournalOpening opening = OpenJournal(missing);
    ASSERT_TRUE(opening.error);
    EXPECT_EQ(opening.error->path, missing);
    // The reason is the system's own text and differs between platforms, so the test asks only
    // that there is one.
    EXPECT_FALSE(opening.error->reason.isEmpty());
    EXPECT_TRUE(JournalOpenFailedMessage(*opening.error).contains(missing));

    // The parent folder does not exist and saving does not create it, so the result holds an error
    // that names the path.
    const QString inMissingFolder = dir.filePath(Q("ないフォルダー/走行記録.csv"));
    const auto saved = SaveJournal(DriveJournal{}, inMissingFolder);
    ASSERT_TRUE(saved);
    EXPECT_TRUE(JournalSaveFailedMessage(*saved).contains(inMissingFolder));
}

// --- Files from outside ---

struct GoodFile {
    const char* name;
    QByteArray bytes;
    std::vector<ReplayStep> steps;
    // Counts every row of the file, while steps has the sent ones alone. A file with labels,
    // replies or a LetGo row has more rows than steps.
    std::size_t rows;
};

void PrintTo(const GoodFile& row, std::ostream* out)
{
    *out << row.name;
}

class GoodJournalFile : public ::testing::TestWithParam<GoodFile> { };

TEST_P(GoodJournalFile, OpensWithItsDrive)
{
    const JournalReading reading = ReadJournal(GetParam().bytes);
    ASSERT_FALSE(reading.refusal) << JournalRefusalMessage(*reading.refusal).toStdString();
    EXPECT_EQ(reading.journal.size(), GetParam().rows);
    EXPECT_EQ(ReplayStepsOf(reading.journal), GetParam().steps);
}

// In most files below the two bytes are at 1 ms and 501.5 ms, and 501.5 - 1 = 500.5 ms. The first
// step is at 0 whatever its row says.
const std::vector<ReplayStep> kForwardThenHalt{{0us, BoardCommand::Forward}, {500500us, BoardCommand::Halt}};

// A label whose line is exactly the limit: 11 bytes of "0.000,label" and ",,,,," then the quoted text.
QByteArray LineOfExactlyTheLimit(const char* ending)
{
    const std::string prefix = "0.000,label,,,,,\"";
    // The prefix is 17 bytes and the closing quote 1, so 1024 - 17 - 1 = 1006 letters fill the
    // line to its last allowed byte. The ending comes on top and must not count, whichever it is.
    return File(prefix + std::string(kJournalMaxLineBytes - prefix.size() - 1, 'a') + "\"" + ending);
}

// What the reader lets pass because editors and spreadsheets change it on saving: no byte order
// mark, LF or CR endings or a mix, blank lines at the very end, times without decimals, 0X and
// capital hex digits, lost quotes, and spaces around a command word. The longest gap is 24 * 24
// hours, which is 2,073,600,000 ms, and is still accepted.
INSTANTIATE_TEST_SUITE_P(Files, GoodJournalFile,
    ::testing::Values(GoodFile{"AsThePanelWritesIt",
                          File("0.000,connected,,,,4,\r\n1.000,sent,click,0x78,前進,,\r\n501.500,sent,stop-on-release,"
                               "0x73,停止,,\r\n"),
                          kForwardThenHalt, 3},
        GoodFile{"WithoutBomAndWithBareLineFeeds",
            QByteArray(
                "time_ms,event,cause,byte,command,port,text\n1,sent,key,0x78,前進,,\n501.5,sent,key,0x73,停止,,\n"),
            kForwardThenHalt, 2},
        GoodFile{"LastLineWithoutItsEnding", File("1.000,sent,pad,0x78,前進,,\r\n501.500,sent,pad,0x73,停止,,"),
            kForwardThenHalt, 2},
        GoodFile{"ResavedBySpreadsheet",
            File("1,sent,click,0X78,\"前進\",,\r\n501.5,sent,click,0x73, 停止 ,,\r\n502,label,,,,,スピード\r\n"),
            kForwardThenHalt, 3},
        GoodFile{"TheCommandWordWithItsTrailingSpace", File("0,sent,click,0x64,小さく右 ,,\r\n"),
            {{0us, BoardCommand::RightSmall}}, 1},
        GoodFile{"EveryLedAndSpeedByte",
            File("0,sent,click,0x30,LED 1,,\r\n0,sent,click,0x37,LED 8,,\r\n10,sent,click,0x72,スピードを上げる,,\r\n"
                 "20,sent,click,0x76,スピードを下げる,,\r\n"),
            {{0us, BoardCommand::Led0}, {0us, BoardCommand::Led7}, {10ms, BoardCommand::SpeedUp},
                {20ms, BoardCommand::SpeedDown}},
            4},
        GoodFile{"HeaderOnly", File(""), {}, 0},
        GoodFile{"LineOfTheLimitWithCrLf", LineOfExactlyTheLimit("\r\n"), {}, 1},
        GoodFile{"LineOfTheLimitWithLf", LineOfExactlyTheLimit("\n"), {}, 1},
        GoodFile{"LineOfTheLimitAtTheEnd", LineOfExactlyTheLimit(""), {}, 1},
        // Saved again by an editor that ends the file with a blank line, or a few.
        GoodFile{"ResavedWithAFinalBlankLine",
            File("1.000,sent,key,0x78,前進,,\r\n501.500,sent,key,0x73,停止,,\r\n\r\n"), kForwardThenHalt, 2},
        GoodFile{"ResavedWithFinalBlankLinesAndLf",
            QByteArray(
                "time_ms,event,cause,byte,command,port,text\n1,sent,key,0x78,前進,,\n501.5,sent,key,0x73,停止,,\n\n\n"),
            kForwardThenHalt, 2},
        // Saved again with the old Mac line ends, a CR alone.
        GoodFile{"CrOnlyLineEnds",
            QByteArray::fromStdString(kBom + "time_ms,event,cause,byte,command,port,text\r1,sent,key,0x78,前進,,\r"
                + "501.5,sent,key,0x73,停止,,\r"),
            kForwardThenHalt, 2},
        GoodFile{"CrOnlyLineEndsWithAFinalBlankLine",
            QByteArray(
                "time_ms,event,cause,byte,command,port,text\r1,sent,key,0x78,前進,,\r501.5,sent,key,0x73,停止,,\r\r"),
            kForwardThenHalt, 2},
        GoodFile{"MixedLineEnds",
            QByteArray(
                "time_ms,event,cause,byte,command,port,text\r\n1,sent,key,0x78,前進,,\r501.5,sent,key,0x73,停止,,\n"),
            kForwardThenHalt, 2},
        // The reply as an older panel saved it, a byte a row; and as a run that came together.
        GoodFile{"ReceivedAByteARowAndAsARun",
            File("1,sent,click,0x72,スピードを上げる,,\r\n2,received,,0x31,,,\"1\"\r\n3,received,,0x0d,,,\r\n"
                 "4,received,,0x35 0x30 0x0D 0x0a,,,\"50\\r\\n\"\r\n"),
            {{0us, BoardCommand::SpeedUp}}, 4},
        GoodFile{"AfterRowsWereLetGo", File("5000,dropped,,,,,123456\r\n5000,sent,key,0x78,前進,,\r\n"),
            {{0us, BoardCommand::Forward}}, 2},
        GoodFile{"AGapOfExactlyWhatAReplayCanWait",
            File("0,sent,key,0x78,前進,,\r\n2073600000,sent,key,0x73,停止,,\r\n"),
            {{0us, BoardCommand::Forward}, {std::chrono::hours(24 * 24), BoardCommand::Halt}}, 2}),
    [](const auto& row) { return std::string(row.param.name); });

struct BadFile {
    const char* name;
    QByteArray bytes;
    JournalFault fault;
    qint64 line;
    const char* found = ""; // a fact the message must carry, where there is one
};

void PrintTo(const BadFile& row, std::ostream* out)
{
    *out << row.name;
}

class BadJournalFile : public ::testing::TestWithParam<BadFile> { };

TEST_P(BadJournalFile, IsRefusedAtItsLineWithNothingKept)
{
    const JournalReading reading = ReadJournal(GetParam().bytes);
    ASSERT_TRUE(reading.refusal);
    EXPECT_EQ(reading.refusal->fault, GetParam().fault);
    EXPECT_EQ(reading.refusal->line, GetParam().line);
    // The good row in front of the bad one was already read by then, so this shows that rows
    // accepted before the fault are thrown away too.
    EXPECT_TRUE(reading.journal.empty());
    EXPECT_TRUE(ReplayStepsOf(reading.journal).empty());

    // The message is checked as well as the fault, as the operator sees only the sentence: it must
    // name the line and say that nothing is sent.
    const QString message = JournalRefusalMessage(*reading.refusal);
    EXPECT_TRUE(message.contains(QString::number(GetParam().line) + Q(" 行目"))) << message.toStdString();
    EXPECT_TRUE(message.contains(Q("何も送りません"))) << message.toStdString();
    EXPECT_TRUE(message.contains(Q(GetParam().found))) << message.toStdString();
}

const std::string kGoodRow = "1.000,sent,click,0x78,前進,,\r\n";

QByteArray WithRow(const std::string& row)
{
    return File(kGoodRow + row + "\r\n" + kGoodRow);
}

INSTANTIATE_TEST_SUITE_P(Files, BadJournalFile,
    ::testing::Values(BadFile{"Empty", QByteArray(), JournalFault::Empty, 1},
        BadFile{"OnlyABom", QByteArray::fromStdString(kBom), JournalFault::Empty, 1},
        BadFile{"ShiftJis", WithRow("2,label,,,,,\"\x83\x58\x83\x73\x81\x5b\x83\x68\""), JournalFault::NotUtf8, 3},
        BadFile{"Latin1", WithRow("2,label,,,,,caf\xE9"), JournalFault::NotUtf8, 3},
        BadFile{"OverlongSlash", WithRow("2,label,,,,,\xC0\xAF"), JournalFault::NotUtf8, 3},
        BadFile{"Surrogate", WithRow("2,label,,,,,\xED\xA0\x80"), JournalFault::NotUtf8, 3},
        BadFile{"BeyondUnicode", WithRow("2,label,,,,,\xF4\x90\x80\x80"), JournalFault::NotUtf8, 3},
        BadFile{"CutSequence", WithRow("2,label,,,,,\xE9\x80"), JournalFault::NotUtf8, 3},
        BadFile{"Utf16", QByteArray("\xFF\xFEt\0i\0m\0e\0", 10), JournalFault::NotUtf8, 1},
        BadFile{"RawTab", WithRow("2,label,,,,,\"a\tb\""), JournalFault::ControlCharacter, 3},
        // A CR alone ends a line, as in a file of the old Mac line ends: the quote is then left open.
        BadFile{"RawCarriageReturn", WithRow("2,label,,,,,\"a\rb\""), JournalFault::BadQuotes, 3},
        BadFile{"NulByte", WithRow(std::string("2,label,,,,,\"a\0b\"", 17)), JournalFault::ControlCharacter, 3},
        BadFile{"LineOverTheLimit",
            File(kGoodRow + "0.000,label,,,,,\"" + std::string(kJournalMaxLineBytes - 17, 'a') + "\"\r\n"),
            JournalFault::LineTooLong, 3, "1024"},
        BadFile{"LineOverTheLimitAtTheEnd",
            File("0.000,label,,,,,\"" + std::string(kJournalMaxLineBytes - 17, 'a') + "\""), JournalFault::LineTooLong,
            2},
        BadFile{"HugeLine", File(kGoodRow + std::string(1 << 20, 'x')), JournalFault::LineTooLong, 3},
        BadFile{"HugeHeader", QByteArray(1 << 20, ','), JournalFault::LineTooLong, 1},
        BadFile{"OtherProgramsCsv", QByteArray("date,value\r\n2024-01-01,3\r\n"), JournalFault::WrongHeader, 1},
        BadFile{"HeaderInAnotherOrder", QByteArray("event,time_ms,cause,byte,command,port,text\r\n"),
            JournalFault::WrongHeader, 1, "time_ms,event,cause,byte,command,port,text"},
        BadFile{"NoHeader", QByteArray::fromStdString(kGoodRow), JournalFault::WrongHeader, 1},
        BadFile{"UnclosedQuote", WithRow("2,label,,,,,\"abc"), JournalFault::BadQuotes, 3},
        BadFile{"QuoteInsideAField", WithRow("2,label,,,,,ab\"c"), JournalFault::BadQuotes, 3},
        BadFile{"TextAfterTheClosingQuote", WithRow("2,label,,,,,\"ab\"c"), JournalFault::BadQuotes, 3},
        BadFile{"SixColumns", WithRow("2,sent,click,0x78,前進,"), JournalFault::WrongColumnCount, 3, "6"},
        BadFile{"EightColumns", WithRow("2,sent,click,0x78,前進,,,"), JournalFault::WrongColumnCount, 3, "8"},
        BadFile{"CommaInsideQuotesIsOneColumn", WithRow("2,label,,,,,\"a,b\",x"), JournalFault::WrongColumnCount, 3},
        BadFile{"BlankLine", WithRow(""), JournalFault::WrongColumnCount, 3, "空の行"},
        BadFile{"BlankLinesBeforeTheLast", File(kGoodRow + "\r\n\r\n" + kGoodRow + "\r\n"),
            JournalFault::WrongColumnCount, 3, "空の行"},
        BadFile{"CrOnlyBlankLineBeforeTheLast",
            QByteArray::fromStdString(kBom + std::string(kJournalHeader) + "\r\r" + "1,sent,click,0x78,前進,,\r"),
            JournalFault::WrongColumnCount, 2},
        BadFile{"UnknownEvent", WithRow("2,send,click,0x78,前進,,"), JournalFault::UnknownEvent, 3, "send"},
        BadFile{"JapaneseEvent", WithRow("2,送信,click,0x78,前進,,"), JournalFault::UnknownEvent, 3, "送信"},
        BadFile{"NegativeTime", WithRow("-2,sent,click,0x78,前進,,"), JournalFault::BadTime, 3, "-2"},
        BadFile{"FourDecimals", WithRow("2.0001,sent,click,0x78,前進,,"), JournalFault::BadTime, 3},
        BadFile{"Exponent", WithRow("1e3,sent,click,0x78,前進,,"), JournalFault::BadTime, 3},
        BadFile{"NoTime", WithRow(",sent,click,0x78,前進,,"), JournalFault::BadTime, 3},
        BadFile{"BarePoint", WithRow("2.,sent,click,0x78,前進,,"), JournalFault::BadTime, 3},
        BadFile{"FullWidthDigits", WithRow("２,sent,click,0x78,前進,,"), JournalFault::BadTime, 3},
        BadFile{"ThirteenDigits", WithRow("1000000000000,sent,click,0x78,前進,,"), JournalFault::BadTime, 3},
        BadFile{"TimeGoesBack", WithRow("0.999,sent,click,0x73,停止,,"), JournalFault::TimeBackwards, 3, "0.999"},
        BadFile{"TimeGoesBackOnALaterRow",
            File(kGoodRow + "5,received,,0x31,,,\r\n6,label,,,,,1\r\n4.5,sent,key,0x73,停止,,\r\n"),
            JournalFault::TimeBackwards, 5, "4.5"},
        BadFile{"NoCause", WithRow("2,sent,,0x78,前進,,"), JournalFault::UnknownCause, 3},
        BadFile{"UnknownCause", WithRow("2,sent,mouse,0x78,前進,,"), JournalFault::UnknownCause, 3, "mouse"},
        BadFile{"ByteOfNoCommand", WithRow("2,sent,click,0x7a,前進,,"), JournalFault::NotACommand, 3, "0x7a"},
        BadFile{"NulCommand", WithRow("2,sent,click,0x00,前進,,"), JournalFault::NotACommand, 3},
        BadFile{"LedNine", WithRow("2,sent,click,0x38,LED 9,,"), JournalFault::NotACommand, 3, "0x38"},
        BadFile{"CharacterInsteadOfCode", WithRow("2,sent,click,x,前進,,"), JournalFault::NotACommand, 3},
        BadFile{"ThreeHexDigits", WithRow("2,sent,click,0x078,前進,,"), JournalFault::NotACommand, 3},
        BadFile{"SignedHex", WithRow("2,sent,click,0x+7,前進,,"), JournalFault::NotACommand, 3},
        BadFile{"WordOfAnotherCommand", WithRow("2,sent,click,0x78,後進,,"), JournalFault::CommandMismatch, 3, "前進"},
        BadFile{"NoWord", WithRow("2,sent,click,0x73,,,"), JournalFault::CommandMismatch, 3, "停止"},
        BadFile{"ReceivedNotHex", WithRow("2,received,,0xzz,,,"), JournalFault::BadByte, 3, "0xzz"},
        BadFile{"ReceivedBare", WithRow("2,received,,41,,,"), JournalFault::BadByte, 3},
        BadFile{"PortZero", WithRow("2,connected,,,,0,"), JournalFault::BadPort, 3, "0"},
        BadFile{"PortTooBig", WithRow("2,lost,,,,256,"), JournalFault::BadPort, 3, "256"},
        BadFile{"PortByName", WithRow("2,reconnected,,,,COM4,"), JournalFault::BadPort, 3, "COM4"},
        BadFile{"NoPort", WithRow("2,connected,,,,,"), JournalFault::BadPort, 3},
        BadFile{"ReceivedRunWithTwoSpaces", WithRow("2,received,,0x31  0x32,,,"), JournalFault::BadByte, 3},
        BadFile{"ReceivedRunEndingInASpace", WithRow("2,received,,0x31 ,,,"), JournalFault::BadByte, 3},
        // Qt's timers count milliseconds in an int: a wait past 24.8 days would never end.
        BadFile{"GapBeyondWhatAReplayCanWait",
            File(kGoodRow + "2000000000,received,,0x31,,,\r\n2073600001.001,sent,key,0x73,停止,,\r\n"),
            JournalFault::GapTooLong, 4, "2073600001.001"},
        BadFile{"GapFarBeyondTheTimersRange", File(kGoodRow + "999999999999,sent,key,0x73,停止,,\r\n"),
            JournalFault::GapTooLong, 3, "1.000"},
        BadFile{"DroppedAfterARow", File(kGoodRow + "2,dropped,,,,,5\r\n"), JournalFault::LetGoNotFirst, 3},
        BadFile{"DroppedWithoutACount", File("0,dropped,,,,,\r\n"), JournalFault::BadCount, 2},
        BadFile{"DroppedWithAWord", File("0,dropped,,,,,many\r\n"), JournalFault::BadCount, 2, "many"},
        BadFile{"DroppedNone", File("0,dropped,,,,,0\r\n"), JournalFault::BadCount, 2},
        BadFile{"StartSpeedAWord", File("1,sent,click,0x78,前進,,fast\r\n"), JournalFault::BadSpeed, 2, "fast"},
        BadFile{"StartSpeedNegative", File("1,sent,click,0x78,前進,,-10\r\n"), JournalFault::BadSpeed, 2, "-10"},
        BadFile{"SpeedOnTheSecondSentRow", File(kGoodRow + "2,sent,click,0x73,停止,,120\r\n"),
            JournalFault::SpeedNotFirst, 3, "120"}),
    [](const auto& row) { return std::string(row.param.name); });

QByteArray Rows(int count)
{
    std::string rows;
    // The final size is known, so the string is allocated once and not grown over a hundred
    // thousand appends.
    rows.reserve(static_cast<std::size_t>(count) * kGoodRow.size());
    for (int i = 0; i < count; ++i) {
        rows += kGoodRow;
    }
    return File(rows);
}

TEST(JournalFile, HoldsAHundredThousandRowsAndRefusesTheNext)
{
    // All rows carry the same time, so order is no obstacle and the row limit is the only thing
    // under test.
    const JournalReading full = ReadJournal(Rows(kJournalMaxRows));
    ASSERT_FALSE(full.refusal);
    EXPECT_EQ(full.journal.size(), static_cast<std::size_t>(kJournalMaxRows));

    const JournalReading over = ReadJournal(Rows(kJournalMaxRows + 1));
    ASSERT_TRUE(over.refusal);
    EXPECT_EQ(over.refusal->fault, JournalFault::TooManyRows);
    EXPECT_EQ(over.refusal->line, kJournalMaxRows + 2);
    EXPECT_TRUE(over.journal.empty());
    EXPECT_TRUE(JournalRefusalMessage(*over.refusal).contains(Q("100002 行目")));
}

TEST(JournalFile, WordsEveryEventAndCause)
{
    for (const JournalEvent event : {JournalEvent::Sent, JournalEvent::Received, JournalEvent::Label,
             JournalEvent::Connected, JournalEvent::Lost, JournalEvent::Reconnected, JournalEvent::LetGo}) {
        EXPECT_FALSE(JournalEventWord(event).isEmpty());
        // Compares the characters; a plain != on two C strings would compare their addresses and
        // could pass for a token with nothing in it.
        EXPECT_STRNE(EventToken(event), "");
    }
    for (const SendCause cause : {SendCause::Click, SendCause::Key, SendCause::Pad, SendCause::StopOnRelease,
             SendCause::StopOnLoss, SendCause::Replay, SendCause::Ending}) {
        EXPECT_FALSE(SendCauseWord(cause).isEmpty());
        EXPECT_STRNE(CauseToken(cause), "");
    }
}

} // namespace
} // namespace vorelin
