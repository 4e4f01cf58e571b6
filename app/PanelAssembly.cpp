// The whole panel, put together in one place.
#include "PanelAssembly.h"

#include "BoardLink.h"
#include "Controls.h"
#include "DriveCore.h"
#include "DriveJournal.h"
#include "DriveTimer.h"
#include "JournalWindow.h"
#include "JournalWords.h"
#include "KeyRepeat.h"
#include "MainWindow.h"
#include "Messages.h"
#include "OpenFailure.h"
#include "PadReader.h"
#include "PadRules.h"
#include "PanelController.h"
#include "PanelSettings.h"
#include "PortRouter.h"
#include "SerialControl.h"

#include <QGuiApplication>
#include <QLabel>
#include <QObject>
#include <QScreen>
#include <QTimer>

#include <string_view>
#include <utility>

namespace vorelin {
namespace {

[[nodiscard]] Box BoxOf(const QRect& rect)
{
    return {rect.x(), rect.y(), rect.width(), rect.height()};
}

// What the window manager puts round a window, taken from the panel's, which is up already: the
// others' frames are not known before they show, and they must be placed before, for the window
// managers that place a window only once, as it maps.
[[nodiscard]] QSize Decoration(const QWidget& panel)
{
    return panel.frameGeometry().size() - panel.geometry().size();
}

[[nodiscard]] FrameWish WishOf(const QSize& wanted, const QWidget& window, const QSize& decoration)
{
    const QSize least = window.minimumSizeHint().expandedTo(window.minimumSize()).boundedTo(wanted) + decoration;
    return {
        {wanted.width() + decoration.width(), wanted.height() + decoration.height()}, {least.width(), least.height()}};
}

void Place(QWidget& window, const Box& frame, const QSize& decoration)
{
    window.move(frame.x, frame.y);
    window.resize(QSize(frame.width, frame.height) - decoration);
}

} // namespace

// The in-process board answers on the number the port box opens with, so that 通信開始 alone reaches it.
static_assert(
    ControlNamed("Port_No_box").caption.size() == 1 && ControlNamed("Port_No_box").caption[0] - '0' == kInProcessPort);

PanelAssembly::PanelAssembly(Front front, std::function<DriveClock::time_point()> clock)
    : clock_(std::move(clock))
    , serialControl_(std::make_unique<SerialControl>())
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
                connected_ = 0; // until the controller says which number it opened
                window_->RunBusy([&] { controller_->Perform(does); });
                // A stick held through a (re)connect counts only after neutral and a new LB press.
                padRules_->Disarm();
                break;
            default:
                sent = controller_->Perform(does);
                break;
            }
            return sent;
        },
        clock_);
    // The journal has a byte once it is written, and before the reply a speed press reads next.
    controller_->SetSentListener([outlet = outlet_.get()] { outlet->Wrote(); });
    outlet_->SetDropListener([this](std::size_t bytes, DriveClock::time_point at) {
        journal_->recordUnsent(bytes, at);
        JournalGrew();
    });
    outlet_->SetBacklog(
        {[link = link_.get()] { return link->Backlog(); }, [link = link_.get()] { return link->DropBacklog(); }});
    outlet_->SetListener([this](const SentCommand& sent) {
        journal_->recordSent(sent.command, sent.cause, sent.at);
        JournalGrew();
    });
    link_->SetArrivalListener([this](std::string_view bytes, DriveClock::time_point at) {
        journal_->recordReceived(bytes, at);
        JournalGrew();
    });
    // What the label was set to at the instant of the read; the journal has the true reply.
    controller_->SetSpeedShownListener([this](const QString& shown) {
        journal_->recordLabel(shown, clock_());
        JournalGrew();
        ShowBoard();
    });
    controller_->SetLineListener([this](PanelController::LineChange change, PortNumber number) {
        switch (change) {
        case PanelController::LineChange::Connected:
            connected_ = number;
            journal_->recordConnected(number, clock_(), BoardNow());
            break;
        case PanelController::LineChange::Lost:
            journal_->recordLost(number, clock_());
            break;
        case PanelController::LineChange::Back:
            journal_->recordReconnected(number, clock_(), BoardNow());
            padRules_->Disarm();
            break;
        }
        ShowBoard();
        JournalGrew();
    });
    core_ = std::make_unique<DriveCore>(
        *outlet_, [window = window_.get()](const Control& control, bool down) { window->ShowDown(control, down); });
    driveTimer_ = std::make_unique<DriveTimer>(*core_);
    // Where the window system reports a held key's repeats as presses alone, a release is a release
    // and the stop goes out at once; elsewhere it waits out X's release-and-press pairs.
    core_->SetReleaseGrace(AskForDetectableAutoRepeat() ? std::chrono::milliseconds::zero() : DriveCore::kRepeatGrace);
    // Should the panel die during a hold, whoever outlives it holding the port sends the stop.
    core_->SetHoldListener([link = link_.get()](bool holding) { link->SetHolding(holding); });
    padRules_ = std::make_unique<PadRules>(*core_, clock_);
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
        journal_->recordNote(WithheldNote(command, cause, core_->speedCap().Limit().value_or(0)), clock_());
        JournalGrew();
        ShowBoard();
    });
    QObject::connect(window_.get(), &MainWindow::identifyAsked, window_.get(), [this] { core_->Identify(clock_()); });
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
    window_->SetCaption(PanelLabel::Led, QString());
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
        journalWindow_ =
            std::make_unique<JournalWindow>(*journal_, *core_, *driveTimer_, [this](std::optional<int> startSpeed) {
                // The drawn vehicle may be driven without holding 再生: nothing real can run away. A real
                // board is where the operator put it, at whatever speed it was left.
                if (!front_ || connected_ != kInProcessPort) {
                    return ReplayMode::WhileHeld;
                }
                if (boardStartOver_) {
                    boardStartOver_(startSpeed);
                }
                return ReplayMode::Free;
            });
        journalWanted_ = journalWindow_->size();
    }
    if (!journalWindow_->isVisible()) {
        const bool board = boardWindow_ != nullptr && boardWindow_->isVisible();
        Place(*journalWindow_, *LayOut(board, true).journal, Decoration(*window_));
    }
    ShowBeside(*journalWindow_);
    return *journalWindow_;
}

void PanelAssembly::SetBoardWindow(QWidget& window)
{
    boardWindow_ = &window;
    boardWanted_ = window.size();
    // A panel in the middle of the screen, where window managers put one, cuts the room in pieces
    // the board's window fits in none of.
    window_->move(window_->screen()->availableGeometry().topLeft());
    window_->OfferBoardWindow(true);
    QObject::connect(window_.get(), &MainWindow::boardWindowAsked, window_.get(), [this] { ShowBoardWindow(); });
}

void PanelAssembly::ShowBoardWindow()
{
    if (boardWindow_ == nullptr) {
        return;
    }
    if (!boardWindow_->isVisible()) {
        // The journal, when open, stays where it is: it is the operator's to move.
        Place(*boardWindow_, *LayOut(true, false).board, Decoration(*window_));
    }
    ShowBeside(*boardWindow_);
}

WindowLayout PanelAssembly::LayOut(bool board, bool journal) const
{
    QScreen* home = window_->screen();
    std::vector<Box> screens{BoxOf(home->availableGeometry())};
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen != home) {
            screens.push_back(BoxOf(screen->availableGeometry()));
        }
    }
    const QSize decoration = Decoration(*window_);
    std::optional<FrameWish> boardWish;
    if (board) {
        boardWish = WishOf(boardWanted_, *boardWindow_, decoration);
    }
    std::optional<FrameWish> journalWish;
    if (journal) {
        journalWish = WishOf(journalWanted_, *journalWindow_, decoration);
    }
    return LayOutWindows(screens, BoxOf(window_->frameGeometry()), boardWish, journalWish);
}

void PanelAssembly::ShowBeside(QWidget& other)
{
    // Shown without the keys: what the operator was driving with must not stop because a window came.
    // Without a window manager no one else would give them back to the panel.
    other.setAttribute(Qt::WA_ShowWithoutActivating);
    other.show();
    other.raise();
    window_->activateWindow();
}

void PanelAssembly::SetBoardStartOver(std::function<void(std::optional<int> speed)> startOver)
{
    boardStartOver_ = std::move(startOver);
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
    driveTimer_.reset();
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
    driveTimer_->Stop();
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
