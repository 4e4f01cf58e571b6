// The whole panel, put together in one place and in the one order that is safe to take apart.
#pragma once

#include "BoardCommand.h"
#include "DriveOutlet.h"
#include "WindowLayout.h"

#include <QSize>

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace vorelin {

class BoardLink;
class CommControl;
class DriveCore;
class DriveJournal;
class DriveTimer;
class JournalWindow;
class MainWindow;
class PadReader;
class PadRules;
class PanelController;
class SerialControl;
struct PanelSettings;

class PanelAssembly {
public:
    // What stands between the serial control and the link, if anything: the in-process board's router,
    // say, whose pointer owns the board it routes to.
    using Front = std::function<std::shared_ptr<CommControl>(SerialControl& ports)>;

    explicit PanelAssembly(Front front = {}, std::function<DriveClock::time_point()> clock = &DriveClock::now);
    ~PanelAssembly();
    PanelAssembly(const PanelAssembly&) = delete;
    PanelAssembly& operator=(const PanelAssembly&) = delete;

    // The controller's start-up; the window is not shown yet. The pads are looked for once the
    // window's first frame is up (SDL takes a few milliseconds to start), which it does not wait for.
    void StartUp();
    // The process is ending under the panel (Qt calls exit() when the display goes): no window can
    // show anything any more, so a stop for a held drive goes straight to the line, then the port closes.
    void EndNow();

    [[nodiscard]] SerialControl& serialControl() const { return *serialControl_; }
    [[nodiscard]] BoardLink& link() const { return *link_; }
    [[nodiscard]] PanelController& controller() const { return *controller_; }
    [[nodiscard]] DriveOutlet& outlet() const { return *outlet_; }
    [[nodiscard]] DriveCore& core() const { return *core_; }
    [[nodiscard]] MainWindow& window() const { return *window_; }
    // Everything of the session since the first connect, kept until the panel ends.
    [[nodiscard]] DriveJournal& journal() const { return *journal_; }
    // 「走行記録」, made when first asked for, shown in the room the panel leaves and brought forward;
    // the panel keeps the keys, and a click gives them to the journal.
    JournalWindow& ShowJournal();
    // The simulated board's window, offered by F4 and the background menu from here on. Before the
    // panel shows: the panel then opens at the top left of its screen, leaving the room in one piece.
    void SetBoardWindow(QWidget& window);
    // The board's window shown where it leaves the panel whole, the panel keeping the keys.
    void ShowBoardWindow();
    [[nodiscard]] JournalWindow* journalWindow() const { return journalWindow_.get(); }
    // How the in-process board is put back where a drive began (its vehicle at the start, its speed as
    // the drive's) before the drive is replayed on it.
    void SetBoardStartOver(std::function<void(std::optional<int> speed)> startOver);
    [[nodiscard]] PadRules& padRules() const { return *padRules_; }
    [[nodiscard]] PadReader& padReader() const { return *padReader_; }

    // The room's settings, before StartUp: the port box, its lock, the top speed, the pad and 再生
    // allowed or not, and a port the system set kept to one board.
    void ApplySettings(const PanelSettings& settings);
    // Whether the settings ask for 通信開始 at the start; ConnectAtStart does it once the window shows.
    [[nodiscard]] bool ConnectsAtStart() const { return connectAtStart_; }
    void ConnectAtStart();
    // 「初期状態に戻す」: the stop, the speed back down, the journal cleared, and whatever else the
    // owner adds (the in-process board's trail).
    void BackToStart();
    void SetBackToStartListener(std::function<void()> listener) { backToStartListener_ = std::move(listener); }
    // Which board this panel has, as the status line's tooltip and the journal name it; empty for none.
    [[nodiscard]] QString BoardNow() const;

private:
    void JournalGrew();
    [[nodiscard]] WindowLayout LayOut(bool board, bool journal) const;
    void ShowBeside(QWidget& other);
    void ShowBoard();

    std::function<DriveClock::time_point()> clock_; // every row's time, and the rules'
    std::unique_ptr<SerialControl> serialControl_;
    std::shared_ptr<CommControl> front_;
    std::unique_ptr<BoardLink> link_;
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<PanelController> controller_;
    std::unique_ptr<DriveOutlet> outlet_;
    std::unique_ptr<DriveCore> core_;
    std::unique_ptr<DriveTimer> driveTimer_;
    std::unique_ptr<DriveJournal> journal_;
    std::unique_ptr<JournalWindow> journalWindow_;
    QSize journalWanted_;
    QWidget* boardWindow_ = nullptr;
    QSize boardWanted_;
    PortNumber connected_ = 0; // the number the last connect opened, 0 for none
    std::function<void(std::optional<int>)> boardStartOver_;
    std::unique_ptr<PadRules> padRules_;
    std::unique_ptr<PadReader> padReader_;
    bool padAllowed_ = true;
    bool connectAtStart_ = false;
    std::function<void()> backToStartListener_;
};

} // namespace vorelin
