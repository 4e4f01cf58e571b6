// The panel's one window, built in code from the control table, implementing PanelView.
#pragma once

#include "DriveOutlet.h"
#include "PanelView.h"

#include <QWidget>

#include <array>
#include <deque>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QContextMenuEvent;
class QHideEvent;
class QKeyEvent;
class QLabel;
class QPaintEvent;
class QLineEdit;
class QPushButton;

namespace vorelin {

struct Control;
struct Does;
class DriveCore;

class MainWindow : public QWidget, public PanelView {
    Q_OBJECT

public:
    using FailureSink = std::function<void(const QString& title, const QString& message)>;

    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Hands every button click, every key and every loss of the keys to the drive core; the port box's
    // key rule needs none.
    void Attach(DriveCore& core);
    // From here on nothing reaches the core: what is about to go may not be told of the window going.
    void Detach();

    // Shows a button pressed or up for an input held, as the core says.
    void ShowDown(const Control& control, bool down);
    // The connect's open can block; the operator sees that the panel is busy while `run` runs.
    void RunBusy(const std::function<void()>& run);

    // Told whenever the window loses the keys (and has told the core), so that the pad is disarmed too.
    void SetInputLostListener(std::function<void()> listener);
    // Whether F4 and the background menu offer the simulated board's window: only where there is one.
    void OfferBoardWindow(bool offered);
    // The gamepad's mark: hidden while no pad is attached, so that the window is as without one.
    void ShowPad(bool present, bool armed);

    // Where failures go; a modal warning unless replaced (tests capture them here), and again once
    // given an empty sink.
    void SetFailureSink(FailureSink sink);

    void SetCaption(PanelLabel label, const QString& text) override;
    [[nodiscard]] QString ButtonCaption(int led) const override;
    [[nodiscard]] QString PortText() const override;
    void EndProgram() override;
    void ShowFailure(const QString& message) override;
    // A warning about the panel itself while the line works: what drives stops first, as for any
    // message that takes the keys, and the stop goes out.
    void ShowWarning(const QString& message);
    void WithdrawFailure() override;

    // The room's settings: the port box filled, and kept from being changed.
    void SetPortText(const QString& text);
    void LockPortText(bool locked);

Q_SIGNALS:
    // The operator pressed 終了; the application should quit now.
    void programEnded();
    // F2, or 「走行記録を開く」 from the menu on the window's background.
    void journalAsked();
    // F4, or 「模擬ボードを開く」 from the same menu, while the board's window is offered.
    void boardWindowAsked();
    // The window's first frame is up: what the operator does not see at once may start now.
    void firstFrameShown();
    // F3, or 「識別」 from the background's menu.
    void identifyAsked();
    // 「初期状態に戻す」 from the background's menu.
    void backToStartAsked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void EndBusyCursor();
    void ShowFailureBox(const QString& message);
    void ShowPendingFailures();
    void OpenFailureBox(const QString& message);
    // Returns whether the key was the panel's.
    bool HandleKey(const QKeyEvent& key);
    // A button's own repaints, held back from its press and release to the next turn of the event loop.
    static void PaintAfterward(QWidget& button);
    void LoseKeys();
    // The keys are the window's again (activated, a popup gone): which are down tells which may be repeats.
    void KeysBack();
    [[nodiscard]] QPushButton* ButtonOf(const Control& control) const;
    [[nodiscard]] const Control* ControlOf(const QWidget* widget) const;

    DriveCore* core_ = nullptr;
    QLineEdit* portBox_ = nullptr;
    std::array<QLabel*, 4> labels_{};
    std::array<QPushButton*, 8> ledButtons_{};
    std::vector<std::pair<const Control*, QPushButton*>> buttons_;
    QLabel* padMark_ = nullptr;
    std::function<void()> inputLost_;
    FailureSink failureSink_;
    std::deque<QString> pendingFailures_; // told, not yet shown: each opens once the failing action is done
    bool showingFailure_ = false;
    bool refilteringInput_ = false;
    bool busyCursor_ = false; // the wait cursor of a connect is showing
    bool iconSet_ = false;
    bool boardWindowOffered_ = false;
};

} // namespace vorelin
