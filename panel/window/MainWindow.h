// The panel's one window, built in code from the control table, implementing PanelView.
#pragma once

#include "PanelView.h"

#include <QWidget>

#include <array>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vorelin {

class PanelController;
class SerialControl;

class MainWindow : public QWidget, public PanelView {
    Q_OBJECT

public:
    using FailureSink = std::function<void(const QString& title, const QString& message)>;

    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // The serial control lives exactly as long as the window.
    [[nodiscard]] SerialControl& serialControl() const { return *serialControl_; }

    // Hands every button click to the controller; the key rule needs no controller.
    void Attach(PanelController& controller);

    // Where failures go; a modal warning unless replaced (tests capture them here).
    void SetFailureSink(FailureSink sink);

    void SetCaption(PanelLabel label, const QString& text) override;
    [[nodiscard]] QString ButtonCaption(int led) const override;
    [[nodiscard]] QString PortText() const override;
    void EndProgram() override;
    void ShowFailure(const QString& message) override;

Q_SIGNALS:
    // The operator pressed 終了; the application should quit now.
    void programEnded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    [[nodiscard]] QPushButton* Button(const char* name) const;
    void EndBusyCursor();

    SerialControl* serialControl_;
    QLineEdit* portBox_ = nullptr;
    std::array<QLabel*, 4> labels_{};
    std::array<QPushButton*, 8> ledButtons_{};
    FailureSink failureSink_;
    bool refilteringInput_ = false;
    bool busyCursor_ = false; // the wait cursor of a connect is showing
};

} // namespace vorelin
