// One port number served by a line of our own, every other number by the real serial ports.
#pragma once

#include "CommControl.h"

namespace vorelin {

// The number the panel reaches its in-process board on: the port box's default text.
inline constexpr int kInProcessPort = 4;

// The panel's `--simulated-board`: number `routed` reaches `line`, the rest reach `ports` as usual.
// Both get every setting, so that either opens with the line settings the link configured.
class PortRouter : public CommControl {
public:
    PortRouter(CommControl& ports, int routed, CommControl& line);

    void SetSettings(const QString& settings) override;
    void SetRThreshold(std::int16_t threshold) override;
    void SetSThreshold(std::int16_t threshold) override;
    void SetCommPort(int number) override;
    void SetPortOpen(bool open) override;
    [[nodiscard]] bool PortOpen() const override;
    void SetOutput(const QString& text) override;
    [[nodiscard]] QString Input() override;
    void SetPortLostHandler(std::function<void(const LinkError&)> handler) override;
    void SetPortBackHandler(std::function<void(int number)> handler) override;
    void SetHolding(bool holding) override;
    [[nodiscard]] std::size_t Backlog() const override;
    std::size_t DropBacklog() override;
    void SetWatcherStopHandler(std::function<void()> handler) override;
    void SetWatchLostHandler(std::function<void()> handler) override;
    void SetArrivalListener(ArrivalListener listener) override;

private:
    // The open one, or else the one the number selects, whose own checks then answer.
    [[nodiscard]] CommControl& Current() const;

    CommControl& ports_;
    int routed_;
    CommControl& line_;
    int number_ = 1;
};

} // namespace vorelin
