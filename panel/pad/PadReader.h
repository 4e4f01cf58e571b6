// The system's gamepads through SDL's game-controller layout, handed to the pad rules as they report.
#pragma once

#include "PadRules.h"

#include <QObject>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

class QTimer;
struct _SDL_GameController;
union SDL_Event;

namespace vorelin {

class DeviceWatch;
class NodeWake;
struct SdlLibrary;

class PadReader : public QObject {
    Q_OBJECT

public:
    // A pad whose device node the panel can read is read when it reports, but not more often than the
    // timer below; one without (a virtual pad; every pad on Windows) on the timer. Its reports are read
    // this often while a pad holds LB, when any report may mean a byte: the bytes a pad sends leave at
    // most this much later than its report.
    static constexpr std::chrono::milliseconds kReadEvery{2};
    // And this often while a pad is attached but none holds LB, when only B sends (a stop, which
    // nothing is driving from the pad to need): a tenth of the wake-ups. Never while no pad is attached.
    static constexpr std::chrono::milliseconds kReadAtRest{20};

    explicit PadReader(PadRules& rules, QObject* parent = nullptr);
    ~PadReader() override;

    // Watches for pads coming and, as soon as one may be there, loads and starts SDL's game controllers
    // and takes the pads already attached; before it the reader does nothing.
    void Start();

    // Start() has run: the reader waits for a pad, or reads.
    [[nodiscard]] bool Watching() const { return devices_ != nullptr; }
    // SDL's game controllers are started: pads are read.
    [[nodiscard]] bool Started() const { return started_; }
    [[nodiscard]] int PadCount() const { return static_cast<int>(pads_.size()); }
    // How many reads have been done: one more than before a change means the rules have seen it.
    [[nodiscard]] std::uint64_t Reads() const { return reads_; }

    // Everything the pads have reported since the last read, the sticks' motion as its latest state.
    void Read();

private:
    struct Open {
        PadId id;
        _SDL_GameController* controller;
        std::unique_ptr<NodeWake> wake; // none: read on the timer
    };
    struct Motion {
        PadId id;
        PadAxis axis;
        int value;
    };

    // SDL loaded and started, or started already; false where it cannot be.
    bool StartSdl();
    void DevicesChanged();
    static int Watch(void* reader, SDL_Event* event);
    // Everything SDL has queued; none when there was nothing.
    [[nodiscard]] std::vector<SDL_Event> TakeQueue() const;
    // The pads that SDL let go of in this batch: their removal is in it, or they are detached already.
    [[nodiscard]] std::vector<PadId> Gone(const std::vector<SDL_Event>& batch) const;
    void Handle(const SDL_Event& event, const std::vector<PadId>& gone);
    // A let-go (a button up, any stick motion) of a pad gone in this batch: its removal instead, so that
    // it is a removal while driving, which stops everything, and not a let-go and then a removal.
    [[nodiscard]] bool DroppedAsGone(PadId id, const std::vector<PadId>& gone);
    // Reports left in SDL's queue by a pad that went before this reader took it are not the rules' business.
    [[nodiscard]] bool IsOpen(PadId id) const;
    void Take(int deviceIndex);
    void Drop(PadId id);
    [[nodiscard]] std::chrono::milliseconds Spacing() const;
    // The stick motion held back so far, in the order its pads last moved: before a button of the same
    // pad, so that the rules see the two in the order they happened.
    void Flush(PadId id);
    void FlushAll();

    PadRules& rules_;
    std::unique_ptr<SdlLibrary> sdl_; // none until a pad may be there
    QTimer* readTimer_ = nullptr;
    std::unique_ptr<DeviceWatch> devices_;
    std::vector<Open> pads_;
    std::vector<Motion> motion_;
    std::atomic<bool> readQueued_{false};
    std::uint64_t reads_ = 0;
    bool started_ = false;
    std::atomic<bool> reading_{false};
};

} // namespace vorelin
