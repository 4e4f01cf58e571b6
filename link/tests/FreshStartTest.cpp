// Each connect starts clean: nothing received before it shows, and a line without modem lines opens.
#include "LinkError.h"
#include "PtyFixture.h"
#include "QtPrinting.h"
#include "SerialControl.h"
#include "TestTables.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSerialPort>

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>

namespace vorelin {
namespace {

using vorelin::testing::PrintTo;

using namespace std::chrono_literals;

constexpr int kPort = 6;

enum class Moment {
    BeforeTheFirstConnect,
    WhileClosedBeforeAReconnect,
    WhileOpenBeforeAReconnect, // left unread, in Qt's buffer or the driver's
};

struct StaleCase {
    const char* name;
    Moment moment;
};

constexpr StaleCase kStaleCases[] = {
    {"BeforeTheFirstConnect", Moment::BeforeTheFirstConnect},
    {"WhileClosedBeforeAReconnect", Moment::WhileClosedBeforeAReconnect},
    {"WhileOpenBeforeAReconnect", Moment::WhileOpenBeforeAReconnect},
};

class FreshStart : public ::testing::TestWithParam<StaleCase> {
protected:
    FreshStart()
    {
        testing::TestApp();
        registry_.Register(kPort, pty_.slavePath());
        control_.SetSettings(QStringLiteral("9600,n,8,1"));
        control_.SetCommPort(kPort);
    }

    // Reads until `count` characters came or two seconds passed.
    QString Receive(qsizetype count)
    {
        QString received;
        QElapsedTimer clock;
        clock.start();
        while (received.size() < count && clock.elapsed() < 2000) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            received += control_.Input();
        }
        return received;
    }

    testing::Registry registry_;
    testing::Pty pty_;
    SerialControl control_;
};

TEST_P(FreshStart, BytesFromBeforeTheConnectNeverAppear)
{
    switch (GetParam().moment) {
    case Moment::BeforeTheFirstConnect:
        pty_.Write("150");
        break;
    case Moment::WhileClosedBeforeAReconnect:
        control_.SetPortOpen(true);
        control_.SetPortOpen(false);
        pty_.Write("150");
        break;
    case Moment::WhileOpenBeforeAReconnect:
        control_.SetPortOpen(true);
        pty_.Write("150");
        // Let Qt fetch part or all of it into its own buffer, as the event loop would.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        control_.SetPortOpen(false);
        break;
    }
    control_.SetPortOpen(true);
    pty_.Write("160");
    EXPECT_EQ(Receive(3), QStringLiteral("160"));
    // And nothing of the old reply trails behind.
    pty_.Write("!");
    EXPECT_EQ(Receive(1), QStringLiteral("!"));
}

INSTANTIATE_TEST_SUITE_P(StaleReply, FreshStart, ::testing::ValuesIn(kStaleCases), vorelin::testing::RowName());

TEST_F(FreshStart, ALineWithoutModemLinesOpensWithoutComplaint)
{
    // A pty has no DTR or RTS and refuses to set them; that must not fail the open, leave an error
    // behind, or be taken for a lost device.
    int lost = 0;
    control_.SetPortLostHandler([&](const LinkError&) { ++lost; });
    ASSERT_NO_THROW(control_.SetPortOpen(true));
    EXPECT_TRUE(control_.PortOpen());
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(lost, 0);
    ASSERT_NO_THROW(control_.SetOutput(QStringLiteral("8")));
    EXPECT_EQ(pty_.Read(1), "8");
    // The refusal really happens on this line, so the test above covers it.
    QSerialPort direct(QString::fromStdString(pty_.slavePath()));
    control_.SetPortOpen(false);
    ASSERT_TRUE(direct.open(QIODevice::ReadWrite));
    EXPECT_FALSE(direct.setDataTerminalReady(false));
}

} // namespace
} // namespace vorelin
