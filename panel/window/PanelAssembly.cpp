// The whole panel, put together in one place.
#include "PanelAssembly.h"

#include "BoardLink.h"
#include "Controls.h"
#include "DriveCore.h"
#include "DriveJournal.h"
#include "JournalWindow.h"
#include "KeyRepeat.h"
#include "OpenFailure.h"
#include "PanelSettings.h"
#include "Messages.h"
#include "MainWindow.h"
#include "PadReader.h"
#include "PadRules.h"
#include "PanelController.h"
#include "PortRouter.h"
#include "PortText.h"
#include "SerialControl.h"

#include <QLabel>
#include <QObject>
#include <QTimer>

#include <utility>

namespace vorelin {

PanelAssembly::PanelAssembly(Front front, std::function<DriveClock::time_point()> clock)
    : serialControl_(std::make_unique<SerialControl>())
{
    serialControl_->setObjectName(QStringLiteral("MSComm1"));
    if (front) {
        front_ = front(*serialControl_);
    }
    link_ = std::make_unique<BoardLink>(front_ ? *front_ : static_cast<CommControl&>(*serialControl_));
    window_ = std::make_unique<MainWindow>();
    controller_ = std::make_unique<PanelController>(*window_, *link_);
    journal_ = std::make_unique<DriveJournal>();
    outlet_ = std::make_unique<DriveOutlet>(
        [this](const Does& does) {
            bool sent = false;
            switch (does.role) {
            case Role::Connect:
                window_->RunBusy([&] { controller_->Perform(does); });
                // A stick held through a (re)connect counts only after neutral and a new LB press.
                padRules_->Disarm();
                connected_ = 0;
                if (link_->IsOpen()) {
                    connected_ = ParsePortNumber(window_->PortText()).number;
                    journal_->recordConnected(connected_, DriveClock::now(), BoardNow());
                    JournalGrew();
                }
                ShowBoard();
                break;
            case Role::Speed:
                sent = controller_->Perform(does);
                if (sent) {
                    // What the label was set to at the instant of the read; the journal has the true reply.
                    journal_->recordLabel(
                        window_->findChild<QLabel*>(QStringLiteral("PWM_Value"))->text(), DriveClock::now());
                    JournalGrew();
                }
                ShowBoard();
                break;
            default:
                sent = controller_->Perform(does);
                break;
            }
            return sent;
        },
        clock);
    // The journal has a byte once it is written, and before the reply a speed press reads next.
    controller_->SetSentListener([outlet = outlet_.get()] { outlet->Wrote(); });
    outlet_->SetBacklog({[link = link_.get()] { return link->Backlog(); }, [link = link_.get()] { return link->DropBacklog(); }});
    outlet_->SetListener([this](const SentCommand& sent) {
        journal_->recordSent(sent.command, sent.cause, sent.at);
        JournalGrew();
    });
    link_->SetArrivalListener([this](char byte, DriveClock::time_point at) {
        journal_->recordReceived(byte, at);
        JournalGrew();
    });
    controller_->SetLineListener([this](PanelController::LineChange change, PortNumber number) {
        if (change == PanelController::LineChange::Lost) {
            journal_->recordLost(number, DriveClock::now());
        } else {
            journal_->recordReconnected(number, DriveClock::now(), BoardNow());
            padRules_->Disarm();
        }
        ShowBoard();
        JournalGrew();
    });
    core_ = std::make_unique<DriveCore>(
        *outlet_, [window = window_.get()](const Control& control, bool down) { window->ShowDown(control, down); });
    // Where the window system reports a held key's repeats as presses alone, a release is a release
    // and the stop goes out at once; elsewhere it waits out X's release-and-press pairs.
    core_->SetReleaseGrace(AskForDetectableAutoRepeat() ? std::chrono::milliseconds::zero() : DriveCore::kRepeatGrace);
    // Should the panel die during a hold, whoever outlives it holding the port sends the stop.
    core_->SetHoldListener([link = link_.get()](bool holding) { link->SetHolding(holding); });
    padRules_ = std::make_unique<PadRules>(*core_, std::move(clock));
    padRules_->SetListener([window = window_.get()](PadShown shown) { window->ShowPad(shown.present, shown.armed); });
    padReader_ = std::make_unique<PadReader>(*padRules_);
    window_->SetInputLostListener([rules = padRules_.get()] { rules->Disarm(); });
    core_->SetReplayListener([this](const ReplaySchedule& replay) {
        if (journalWindow_) {
            journalWindow_->ShowReplayReport(replay);
        }
    });
    // The panel was frozen during a hold and its watcher stopped the board: everything lets go, and the
    // journal has the stop with its cause.
    link_->SetWatcherStopHandler([this] {
        core_->StoppedByWatcher();
        padRules_->Disarm();
    });
    link_->SetWatchLostHandler([this] { window_->ShowWarning(WatchLostWarning()); });
    window_->Attach(*core_);
    QObject::connect(window_.get(), &MainWindow::journalAsked, window_.get(), [this] { ShowJournal(); });
    core_->SetWithheldListener([this](BoardCommand command, SendCause cause) {
        journal_->recordNote(WithheldNote(command, cause, core_->speedCap().Limit().value_or(0)), DriveClock::now());
        JournalGrew();
        ShowBoard();
    });
    QObject::connect(window_.get(), &MainWindow::identifyAsked, window_.get(), [this] { core_->Identify(DriveClock::now()); });
    QObject::connect(window_.get(), &MainWindow::backToStartAsked, window_.get(), [this] { BackToStart(); });
}

void PanelAssembly::ApplySettings(const PanelSettings& settings)
{
    if (const auto port = settings[SettingKey::Port].number) {
        window_->SetPortText(QString::number(*port));
    }
    window_->LockPortText(settings.On(SettingKey::PortLocked));
    core_->SetTopSpeedSteps(settings[SettingKey::TopSpeedSteps].number);
    core_->SetReplayAllowed(settings.On(SettingKey::Replay));
    padAllowed_ = settings.On(SettingKey::Gamepad);
    connectAtStart_ = settings.On(SettingKey::Connect);
    // One PC, one board: the port the system gives this PC is its board's, and after a replug no
    // neighbour's board on that number is taken instead.
    const QString& named = settings[SettingKey::Board].text;
    if (settings[SettingKey::Port].origin == SettingOrigin::System || !named.isEmpty()) {
        serialControl_->KeepToOneBoard(named);
    }
    ShowBoard();
}

void PanelAssembly::ConnectAtStart()
{
    core_->Click(kConnects);
}

void PanelAssembly::BackToStart()
{
    core_->BackToStart();
    journal_->clear();
    JournalGrew();
    if (backToStartListener_) {
        backToStartListener_();
    }
    window_->SetCaption(PanelLabel::LEDNumber, QString());
    ShowBoard();
}

QString PanelAssembly::BoardNow() const
{
    if (!link_->IsOpen()) {
        return {};
    }
    if (serialControl_->OpenDevice().isEmpty()) {
        // The link is open past the serial control: the board inside this process.
        return BoardLine({connected_, {}, {}, PortKind::Registered}, kThisPlatform);
    }
    const QString device = serialControl_->OpenDevice();
    const DeviceIdentity& identity = serialControl_->OpenIdentity();
    return BoardLine(
        {connected_, device, identity, PortKindOf(kThisPlatform, device, serialControl_->OpenRegistered(), identity)},
        kThisPlatform);
}

void PanelAssembly::ShowBoard()
{
    const SpeedCap& cap = core_->speedCap();
    window_->findChild<QLabel*>(QStringLiteral("Label12"))->setToolTip(BoardTip(BoardNow(), cap.Limit(), cap.Steps()));
}

JournalWindow& PanelAssembly::ShowJournal()
{
    if (!journalWindow_) {
        journalWindow_ = std::make_unique<JournalWindow>(*journal_, *core_, [this] {
            // The drawn vehicle may be driven without holding 再生: nothing real can run away.
            return front_ && connected_ == kInProcessPort ? ReplayMode::Free : ReplayMode::WhileHeld;
        });
    }
    journalWindow_->show();
    journalWindow_->raise();
    journalWindow_->activateWindow();
    return *journalWindow_;
}

void PanelAssembly::JournalGrew()
{
    if (journalWindow_) {
        journalWindow_->RowsAdded();
    }
}

PanelAssembly::~PanelAssembly()
{
    // The window first: while it goes it may still tell the core that the keys are gone, and nothing
    // after it may reach it. The serial control last, as everything above writes to it.
    journalWindow_.reset();
    // The pads first: what they report goes to the core through the rules.
    padReader_.reset();
    window_->Detach();
    window_.reset();
    padRules_.reset();
    core_.reset();
    outlet_.reset();
    controller_.reset();
    link_.reset();
    front_.reset();
    serialControl_.reset();
}

void PanelAssembly::StartUp()
{
    controller_->StartUp();
    if (padAllowed_) {
        QObject::connect(window_.get(), &MainWindow::firstFrameShown, padReader_.get(), &PadReader::Start);
    }
}

void PanelAssembly::EndNow()
{
    window_->Detach();
    if (core_->Holding()) {
        try {
            link_->Send(BoardCommand::Halt);
        } catch (const LinkError&) {
            // The port is gone with the display, say: nothing more can reach the board from here.
        }
    }
    link_->SetHolding(false);
    link_->ClosePort();
}

} // namespace vorelin
