// 「走行記録」: the session's bytes as they happen, saved and opened, and a drive replayed.
#pragma once

#include "DriveCore.h"
#include "FileChooser.h"

#include <QWidget>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QTableView;
class QTimer;

namespace vorelin {

class DriveJournal;
class DriveTimer;
class DriveModel;
class JournalModel;

class JournalWindow : public QWidget {
    Q_OBJECT

public:
    // At each 再生, `ready` is given the board's speed as the drive began, where the file says it; it
    // says whether the line is a real port (replay only while held) or the simulated board in this
    // process, which it has put back where the drive began.
    using ReadyForReplay = std::function<ReplayMode(std::optional<int> startSpeed)>;
    // `timer` tells when the core is next due, so that a repaint never stands in front of a byte.
    JournalWindow(DriveJournal& journal, DriveCore& core, const DriveTimer& timer, ReadyForReplay ready,
        QWidget* parent = nullptr);
    ~JournalWindow() override;

    // New rows are shown in batches, a few times a second at most, never a repaint a byte.
    void RowsAdded();
    // Opens a saved drive for 再生; a file that is not one is refused with its line and why, and nothing
    // of it is kept. Returns whether it was opened.
    bool OpenDrive(const QString& path);
    bool SaveTo(const QString& path);
    // A replay ended: each replayed byte's lateness, and the middle and the worst.
    void ShowReplayReport(const ReplaySchedule& replay);

    // Where refusals and failures go; a modal warning unless replaced (tests capture them here).
    void SetMessageSink(std::function<void(const QString& message)> sink);

    [[nodiscard]] int ShownRows() const;
    [[nodiscard]] std::size_t DriveLength() const { return drive_.size(); }

protected:
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void StartReplay();
    void Tell(const QString& message);

    DriveJournal& journal_;
    DriveCore& core_;
    const DriveTimer& timer_;
    ReadyForReplay ready_;
    std::function<void(const QString&)> messageSink_;
    JournalModel* model_;
    QTableView* table_;
    QPushButton* replay_;
    QLabel* driveLine_;
    QLabel* savedLine_;
    QLabel* report_;
    DriveModel* driveModel_;
    QTableView* driveTable_;
    QTimer* refresh_;
    FileChooser files_;
    std::vector<ReplayStep> drive_;
    std::optional<int> driveStartSpeed_;
    std::uint64_t replayFirstRow_ = 0; // the journal's number of the first row of the replay under way
};

} // namespace vorelin
