// The pad reader over SDL's own virtual controllers, on Linux and (built for Windows) under Wine: what
// reaches the drive core, byte by byte, from a pad as SDL reports it.
#include "PadReader.h"
#include "Controls.h"
#include "DriveCore.h"
#include "DriveOutlet.h"
#include "PadRules.h"
#include "VirtualPad.h"

#include <QCoreApplication>
#include <QTest>

#include <SDL.h>

#include <array>
#include <memory>
#include <string>
#include <utility>

namespace {

using vorelin::testing::VirtualPad;

constexpr Sint16 kFull = VirtualPad::kFull;

// The drive core as the panel has it, its bytes written down instead of sent.
struct Panel {
    std::string sent;
    vorelin::DriveOutlet outlet{[this](const vorelin::Does& does) {
        sent += vorelin::CommandByte(does.command);
        return true;
    }};
    vorelin::DriveCore core{outlet, [](const vorelin::Control&, bool) {}};
    vorelin::PadRules rules{core};
    vorelin::PadReader reader{rules};

    // What the reader made of every change made before the call.
    std::string Taken()
    {
        const auto reads = reader.Reads();
        if (!QTest::qWaitFor([&] { return reader.Reads() > reads; })) {
            qWarning("the reader did not read");
        }
        return std::exchange(sent, {});
    }
    bool Wait(bool present, bool armed)
    {
        return QTest::qWaitFor([&] { return rules.Shown() == vorelin::PadShown{present, armed}; });
    }
};

} // namespace

class PadReaderTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void drivesOnlyWhileArmedAndStopsWhenLetGo();
    void removedWhileDrivingStopsAndBackHoldingDrivesNothing();
    void removedOverAHeldKeyStopsBoth_data();
    void removedOverAHeldKeyStopsBoth();
    void stickMotionBetweenReadsCountsAsItsLatest();
    void eastStopsUnarmed();
    void readsNothingWithoutAPad();

private:
    std::unique_ptr<Panel> panel_;
};

void PadReaderTest::initTestCase()
{
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    QVERIFY2(SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0, SDL_GetError());
}

void PadReaderTest::cleanupTestCase()
{
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

void PadReaderTest::init()
{
    panel_ = std::make_unique<Panel>();
    panel_->reader.Start();
    QVERIFY(panel_->reader.Started());
}

void PadReaderTest::cleanup()
{
    panel_.reset();
}

void PadReaderTest::drivesOnlyWhileArmedAndStopsWhenLetGo()
{
    VirtualPad pad;
    QVERIFY(panel_->Wait(true, false));
    pad.Stick(0, -kFull);
    QCOMPARE(panel_->Taken(), std::string());
    pad.Stick(0, 0);
    QCOMPARE(panel_->Taken(), std::string());
    pad.Button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true);
    QVERIFY(panel_->Wait(true, true));
    pad.Stick(0, -kFull);
    QCOMPARE(panel_->Taken(), std::string("x"));
    pad.Button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, false);
    QCOMPARE(panel_->Taken(), std::string("s"));
    pad.Button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true);
    pad.Stick(-kFull, 0);
    QCOMPARE(panel_->Taken(), std::string());
}

void PadReaderTest::removedWhileDrivingStopsAndBackHoldingDrivesNothing()
{
    auto pad = std::make_unique<VirtualPad>();
    QVERIFY(panel_->Wait(true, false));
    pad->Button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true);
    QVERIFY(panel_->Wait(true, true));
    pad->Stick(kFull, 0);
    QCOMPARE(panel_->Taken(), std::string("d"));
    pad->Detach();
    QVERIFY(panel_->Wait(false, false));
    QCOMPARE(panel_->sent, std::string("s"));
    panel_->sent.clear();

    pad = std::make_unique<VirtualPad>();
    pad->Stick(kFull, 0);
    pad->Button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true);
    QVERIFY(panel_->Wait(true, false));
    QCOMPARE(panel_->Taken(), std::string());
    pad->Stick(0, 0);
    QCOMPARE(panel_->Taken(), std::string());
    pad->Button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, false);
    QCOMPARE(panel_->Taken(), std::string());
    pad->Button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true);
    QVERIFY(panel_->Wait(true, true));
    pad->Stick(kFull, 0);
    QCOMPARE(panel_->Taken(), std::string("d"));
}

void PadReaderTest::removedOverAHeldKeyStopsBoth_data()
{
    QTest::addColumn<bool>("removalLater");
    QTest::newRow("removal in the same read") << false;
    QTest::newRow("removal told a read later") << true;
}

// SDL centres a pad and lets go of its buttons as it detaches it, then tells of the removal: however the
// two fall into reads, the centring is no let-go that hands the drive to the key.
void PadReaderTest::removedOverAHeldKeyStopsBoth()
{
    QFETCH(bool, removalLater);
    const vorelin::InputId key{vorelin::InputSource::Key, 111};
    panel_->core.Press({key, &vorelin::ControlNamed("GO"), 1, false}, vorelin::DriveClock::now());
    auto pad = std::make_unique<VirtualPad>();
    QVERIFY(panel_->Wait(true, false));
    pad->Button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true);
    QVERIFY(panel_->Wait(true, true));
    pad->Stick(kFull, 0);
    QCOMPARE(panel_->Taken(), std::string("xd"));

    pad->Detach();
    // Every copy: SDL tells each game-controller watcher's worth, one more for every panel this test
    // process has started.
    std::array<SDL_Event, 16> removals{};
    int removed = 0;
    if (removalLater) {
        removed = SDL_PeepEvents(removals.data(), static_cast<int>(removals.size()), SDL_GETEVENT,
            SDL_CONTROLLERDEVICEREMOVED, SDL_CONTROLLERDEVICEREMOVED);
        QVERIFY(removed > 0);
    }
    QVERIFY(panel_->Wait(false, false));
    QCOMPARE(panel_->sent, std::string("s"));
    QVERIFY(!panel_->core.Holding());
    for (int each = 0; each < removed; ++each) {
        QCOMPARE(SDL_PushEvent(&removals.at(static_cast<std::size_t>(each))), 1);
    }
    panel_->reader.Read();
    panel_->core.Release(key, 2, vorelin::DriveClock::now() + std::chrono::seconds(1));
    panel_->core.Expire(vorelin::DriveClock::now() + std::chrono::seconds(1));
    QCOMPARE(panel_->sent, std::string("s"));
}

// The stick swept up, left and down between two reads: one byte, for where it is now, not a queue of
// where it was.
void PadReaderTest::stickMotionBetweenReadsCountsAsItsLatest()
{
    VirtualPad pad;
    QVERIFY(panel_->Wait(true, false));
    pad.Button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true);
    QVERIFY(panel_->Wait(true, true));
    pad.Report(SDL_CONTROLLER_AXIS_LEFTY, -kFull);
    pad.Report(SDL_CONTROLLER_AXIS_LEFTX, -kFull);
    pad.Report(SDL_CONTROLLER_AXIS_LEFTX, 0);
    pad.Report(SDL_CONTROLLER_AXIS_LEFTY, kFull);
    QCOMPARE(panel_->Taken(), std::string("w"));
    // A button between them keeps its place: the motion before it counts before it.
    pad.Report(SDL_CONTROLLER_AXIS_LEFTY, 0);
    pad.Button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, false);
    QCOMPARE(panel_->Taken(), std::string("s"));
    QVERIFY(panel_->Wait(true, false));
}

void PadReaderTest::eastStopsUnarmed()
{
    VirtualPad pad;
    QVERIFY(panel_->Wait(true, false));
    pad.Button(SDL_CONTROLLER_BUTTON_B, true);
    QCOMPARE(panel_->Taken(), std::string("s"));
    pad.Button(SDL_CONTROLLER_BUTTON_B, false);
    QCOMPARE(panel_->Taken(), std::string());
}

void PadReaderTest::readsNothingWithoutAPad()
{
    const auto reads = panel_->reader.Reads();
    QVERIFY(!QTest::qWaitFor([&] { return panel_->reader.Reads() != reads; }, 100));
    QCOMPARE(panel_->reader.PadCount(), 0);
}

QTEST_GUILESS_MAIN(PadReaderTest)
#include "PadReaderTest.moc"
