// The panel's one window, built in code from the control table, implementing PanelView.
#pragma once

#include "PanelView.h"

#include <QWidget>

#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QHideEvent;
class QKeyEvent;
class QLabel;
class QPaintEvent;
class QLineEdit;
class QPushButton;
class QTimer;

namespace vorelin {

struct Control;
struct Does;
class PanelController;
class SerialControl;

class MainWindow : public QWidget, public PanelView {
    Q_OBJECT

public:
    // How long a key let go waits before it counts: see ApplyReleases.
    static constexpr std::chrono::milliseconds kReleaseGrace{30};

    using FailureSink = std::function<void(const QString& title, const QString& message)>;

    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // The serial control lives exactly as long as the window.
    [[nodiscard]] SerialControl& serialControl() const { return *serialControl_; }

    // Hands every button click and the keys that press buttons to the controller; the port box's key
    // rule needs no controller.
    void Attach(PanelController& controller);

    // Where failures go; a modal warning unless replaced (tests capture them here), and again once
    // given an empty sink.
    void SetFailureSink(FailureSink sink);

    void SetCaption(PanelLabel label, const QString& text) override;
    [[nodiscard]] QString ButtonCaption(int led) const override;
    [[nodiscard]] QString PortText() const override;
    void EndProgram() override;
    void ShowFailure(const QString& message) override;
    void WithdrawFailure() override;

Q_SIGNALS:
    // The operator pressed 終了; the application should quit now.
    void programEnded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void EndBusyCursor();
    void ShowFailureBox(const QString& message);
    struct KeyDown {
        int key;
        const Control* control;
        std::optional<quint64> releasedAt; // let go, and not yet taken as let go (see ApplyReleases)
    };

    // What a click on the control does; a key press does the same.
    void Run(const Does& does);
    // Returns whether the key was the panel's.
    bool HandleKey(const QKeyEvent& key);
    // A key let go is taken as let go only after a short grace, unless it comes down again with the
    // release's own time stamp: that pair is X repeating the key.
    void ApplyReleases();
    // Sends Halt if a drive key is held, and forgets every held key.
    void StopHeldDrive();
    void ReleaseKeys();
    void ShowUp(const Control& control);
    [[nodiscard]] QPushButton* ButtonOf(const Control& control) const;

    SerialControl* serialControl_;
    PanelController* controller_ = nullptr;
    QLineEdit* portBox_ = nullptr;
    std::array<QLabel*, 4> labels_{};
    std::array<QPushButton*, 8> ledButtons_{};
    std::vector<std::pair<const Control*, QPushButton*>> buttons_;
    // In the order they went down; the last drive key held is the one that drives.
    std::vector<KeyDown> keysDown_;
    QTimer* releaseGrace_ = nullptr;
    FailureSink failureSink_;
    bool refilteringInput_ = false;
    bool busyCursor_ = false; // the wait cursor of a connect is showing
    bool iconSet_ = false;
};

} // namespace vorelin
