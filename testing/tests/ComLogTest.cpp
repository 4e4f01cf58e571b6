// The Wine runner's port log read back: the real pty logger (tools/windows/pty-ports.py) behind ports
// of a folder standing in for a prefix's dosdevices, bytes written on the ports' slaves.
#include "ComLog.h"
#include "Errno.h"
#include "UniqueFd.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <string_view>

namespace vorelin::testing {
namespace {

using namespace std::chrono_literals;

TEST(ComLogBytes, TakesOnlyWholeLinesOfItsPort)
{
    constexpr std::string_view kLog = "COM4 -> /dev/pts/3\nCOM12 -> /dev/pts/4\n"
                                      "COM4 0x78\nCOM12 0x77\nCOM40 0x41\nCOM4 0x00\nCOM4 0xff\nCOM4 0x7";
    EXPECT_EQ(ComLogBytes(kLog, 4), std::string("x\0\xff", 3));
    EXPECT_EQ(ComLogBytes(kLog, 12), "w");
    EXPECT_EQ(ComLogBytes(kLog, 1), "");
}

class PortLog : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        const QString log = dir_.filePath(QStringLiteral("ports.log"));
        qputenv("VORELIN_COM_LOG", QFile::encodeName(log));
        logger_.start(QStringLiteral("python3"),
            {QStringLiteral(VORELIN_PTY_PORTS), dir_.path(), log, QStringLiteral("4"), QStringLiteral("12")});
        ASSERT_TRUE(logger_.waitForStarted());
        ASSERT_TRUE(logger_.waitForReadyRead(5000)) << logger_.readAllStandardError().toStdString();
        ASSERT_EQ(logger_.readAllStandardOutput().trimmed(), "ready");
    }
    void TearDown() override
    {
        logger_.terminate();
        logger_.waitForFinished();
        qunsetenv("VORELIN_COM_LOG");
    }

    // Written as the program under Wine writes: on the port's device, through the prefix's link.
    void Send(int port, std::string_view bytes) const
    {
        const pty::UniqueFd slave(::open(
            QFile::encodeName(dir_.filePath(QStringLiteral("com%1").arg(port))).constData(), O_WRONLY | O_NOCTTY));
        if (!slave || ::write(slave.Get(), bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
            pty::ThrowErrno("write to COM" + std::to_string(port));
        }
    }

private:
    QTemporaryDir dir_;
    QProcess logger_;
};

TEST_F(PortLog, EachPortReadsItsOwnBytesInOrder)
{
    ComLog com4(4);
    ComLog com12(12);
    Send(4, std::string("x\0\xff\n", 4));
    Send(12, "ww");
    Send(4, "s");
    EXPECT_EQ(com4.Read(2), std::string("x\0", 2));
    EXPECT_EQ(com4.Read(3), "\xff\ns");
    EXPECT_EQ(com12.Read(5, 200ms), "ww");
    EXPECT_EQ(com4.ReadRest(), "");
}

// A reader made later is a new user of the port: what earlier ones were sent is not its.
TEST_F(PortLog, ALaterReaderSeesOnlyWhatCameAfterIt)
{
    ComLog first(4);
    Send(4, "a");
    EXPECT_EQ(first.Read(1), "a");
    Send(4, "b");
    ComLog later(4);
    Send(4, "c");
    EXPECT_EQ(later.Read(1), "c");
    EXPECT_EQ(later.ReadRest(), "");
}

} // namespace
} // namespace vorelin::testing
