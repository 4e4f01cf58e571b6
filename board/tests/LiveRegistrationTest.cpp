// The panel's view of the registrations while real simulators run, stop and die.
#include "BoardProcess.h"
#include "TestTables.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>

namespace vorelin::board::testing {
namespace {

using vorelin::testing::PrintTo;

namespace fs = std::filesystem;

[[nodiscard]] std::optional<std::string> Offered(int number)
{
    for (const auto& registration : ReadRegistrations()) {
        if (registration.number == number) {
            return registration.device.toStdString();
        }
    }
    return std::nullopt;
}

enum class Ending {
    StillRunning,
    Stopped, // by SIGTERM: the simulator cleans up itself
    Killed, // by SIGKILL: its link and lock stay behind
};

struct EndingCase {
    std::string_view name;
    Ending ending;
};

class SimulatorRegistration : public BoardProcess, public ::testing::WithParamInterface<EndingCase> { };

// A link whose simulator is gone could by now point at someone else's terminal; only a live owner counts.
TEST_P(SimulatorRegistration, CountsOnlyWhileTheSimulatorLives)
{
    const auto board = Launch({QStringLiteral("--port"), QStringLiteral("12")});
    const std::string device = Start(*board, 12);
    ASSERT_FALSE(device.empty());

    switch (GetParam().ending) {
    case Ending::StillRunning:
        // Asked twice: looking must not disturb a live registration.
        EXPECT_EQ(Offered(12), device);
        EXPECT_EQ(Offered(12), device);
        EXPECT_TRUE(fs::exists(LockPath(12)));
        return;
    case Ending::Stopped:
        board->Signal(SIGTERM);
        ASSERT_EQ(board->Wait(), 0);
        break;
    case Ending::Killed:
        board->Signal(SIGKILL);
        ASSERT_FALSE(board->Wait().has_value());
        ASSERT_TRUE(fs::is_symlink(LinkPath(12))) << "a killed simulator cannot have cleaned up";
        break;
    }
    EXPECT_EQ(Offered(12), std::nullopt);
    EXPECT_FALSE(fs::exists(fs::symlink_status(LinkPath(12))));
    EXPECT_FALSE(fs::exists(LockPath(12)));
}

INSTANTIATE_TEST_SUITE_P(Endings, SimulatorRegistration,
    ::testing::Values(EndingCase{"StillRunning", Ending::StillRunning}, EndingCase{"Stopped", Ending::Stopped},
        EndingCase{"Killed", Ending::Killed}),
    vorelin::testing::RowName());

// After a dead simulator's registration was cleared, the number is free for the next one at once.
TEST_F(BoardProcess, ANumberClearedByThePanelIsFreeForTheNextSimulator)
{
    const QStringList args{QStringLiteral("--port"), QStringLiteral("12")};
    const auto first = Launch(args);
    ASSERT_FALSE(Start(*first, 12).empty());
    first->Signal(SIGKILL);
    ASSERT_FALSE(first->Wait().has_value());
    ASSERT_EQ(Offered(12), std::nullopt);

    const auto second = Launch(args);
    const std::string device = Start(*second, 12);
    ASSERT_FALSE(device.empty());
    EXPECT_EQ(Offered(12), device);
    const std::string notes = second->Stderr();
    EXPECT_EQ(notes.find("置き換え"), std::string::npos) << "nothing stale should have been left: " << notes;
}

// A harness's link carries no owner and counts for as long as it exists, beside a simulator's.
TEST_F(BoardProcess, ABareLinkStillCounts)
{
    const auto board = Launch({QStringLiteral("--port"), QStringLiteral("12")});
    const std::string device = Start(*board, 12);
    ASSERT_FALSE(device.empty());
    const vorelin::testing::Pty harness;
    const QString link = QDir(registrations).filePath(RegistrationLinkName(3));
    ASSERT_TRUE(QFile::link(QString::fromStdString(harness.slavePath()), link));

    EXPECT_EQ(Offered(3), harness.slavePath());
    EXPECT_EQ(Offered(12), device);
    EXPECT_TRUE(fs::is_symlink(LinkPath(3)));
}

} // namespace
} // namespace vorelin::board::testing
