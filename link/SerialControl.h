// The serial control: line settings, port number, open flag, output and input, over QSerialPort.
#pragma once

#include "CommControl.h"
#include "LinkError.h"
#include "ReturnWatch.h"

#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QStringDecoder>

#include <cstdint>
#include <functional>

namespace vorelin {

class HangupWatch;
class LockWatch;
class ReturnWatch;

class SerialControl : public QObject, public CommControl {
    Q_OBJECT

public:
    // Received bytes beyond this many are dropped, oldest first, so that a board that floods the
    // line between reads cannot grow the panel's memory without bound.
    static constexpr qint64 kMaxPendingBytes = 64 * 1024;

    explicit SerialControl(QObject* parent = nullptr);
    ~SerialControl() override;

    // Form "baud,parity,data,stop", e.g. "9600,n,8,1"; applied whenever the port opens.
    void SetSettings(const QString& settings) override;
    [[nodiscard]] QString Settings() const { return settings_; }

    void SetRThreshold(std::int16_t threshold) override { rThreshold_ = threshold; }
    [[nodiscard]] std::int16_t RThreshold() const { return rThreshold_; }
    void SetSThreshold(std::int16_t threshold) override { sThreshold_ = threshold; }
    [[nodiscard]] std::int16_t SThreshold() const { return sThreshold_; }

    // Accepts 1..255; takes effect at the next open.
    void SetCommPort(int number) override;
    [[nodiscard]] int CommPort() const { return commPort_; }

    void SetPortOpen(bool open) override;
    [[nodiscard]] bool PortOpen() const override;

    // Every character is one byte, handed to the driver at once where it has room and never waited
    // for: what the driver cannot take yet stays in the backlog, written as the line moves.
    void SetOutput(const QString& text) override;
    [[nodiscard]] std::size_t Backlog() const override;
    std::size_t DropBacklog() override;

    // Everything received so far, including what is still in the kernel; never waits for more.
    [[nodiscard]] QString Input() override;

    // Called once when an open port is lost because the device went away, after the port is closed.
    void SetPortLostHandler(std::function<void(const LinkError&)> handler) override;
    // Called when, after a loss, the same board came back and its port was opened again by itself,
    // with the number it is open under. Nothing is sent. Any open or close asked for meanwhile, or a
    // new number, ends the waiting.
    void SetPortBackHandler(std::function<void(int number)> handler) override;

    // Told when a hold starts and ends: a panel that dies meanwhile (SIGKILL, a crash, Qt's _exit) has
    // the Halt byte sent by the lock watcher, as has a panel frozen meanwhile. Cheap, and never waits;
    // kept across opens.
    void SetHolding(bool holding) override;
    // The lock watcher stopped the board while the panel was frozen during a hold: told once, when the
    // event loop runs again.
    void SetWatcherStopHandler(std::function<void()> handler) override;
    // The lock watcher died and no other would start; lockWatchNotStarted has the system's reason.
    void SetWatchLostHandler(std::function<void()> handler) override;

    void SetArrivalListener(ArrivalListener listener) override;

    // One PC, one board: from the next open on, only the board named (or, with no name, the first
    // board opened) is kept open; any other is closed at once, nothing sent, with OtherBoard.
    void KeepToOneBoard(const QString& named);
    // What the link read of the open port's device, and the device; empty while closed.
    [[nodiscard]] const DeviceIdentity& OpenIdentity() const { return openIdentity_; }
    [[nodiscard]] QString OpenDevice() const { return port_->isOpen() ? device_ : QString(); }
    [[nodiscard]] bool OpenRegistered() const { return openRegistered_; }

Q_SIGNALS:
    // The open port's lock file has no watcher, so a panel killed now leaves it behind (LockWatch).
    void lockWatchNotStarted(const QString& lockFile, const QString& reason);

private:
    // Tells the arrival listener of the bytes come into Qt's buffer since it was last told.
    void ReportArrivals();
    // The three steps of an open; each raises LinkError with the facts of its failure.
    struct Resolved {
        QString device;
        bool registered;
    };
    [[nodiscard]] Resolved ResolveDevice() const;
    void ConfigurePort(const QString& device);
    void OpenConfiguredPort();
    // What Qt's failed open means, with what the message will need.
    [[nodiscard]] LinkError OpenFailure() const;

    void OnPortError(QSerialPort::SerialPortError error);
    void SettleOpenedPort(std::optional<UsbId> usb);
    void DropOldestPending();
    [[nodiscard]] LinkError CloseAfterLoss(const QString& reason);
    // The lost board's port, open again; false when it would not open (yet).
    bool ReopenReturned(const QString& device);
    // The number and the device it resolved to, which every failure of an open port names.
    [[nodiscard]] LinkFacts PortFacts() const;

    QSerialPort* port_;
    HangupWatch* hangupWatch_;
    LockWatch* lockWatch_; // made after port_, so destroyed after the port has closed and unlocked
    ReturnWatch* returnWatch_;
    QStringDecoder decoder_{QStringDecoder::Utf8};
    QString settings_;
    qint32 baudRate_ = 9600;
    QSerialPort::Parity parity_ = QSerialPort::NoParity;
    QSerialPort::DataBits dataBits_ = QSerialPort::Data8;
    QSerialPort::StopBits stopBits_ = QSerialPort::OneStop;
    std::int16_t rThreshold_ = 0;
    std::int16_t sThreshold_ = 0;
    int commPort_ = 1;
    QString device_; // what commPort_ resolved to at the last open
    BoardIdentity identity_; // of the board at the last open, to know it again after a loss
    std::function<void(const LinkError&)> lostHandler_;
    std::function<void(int)> backHandler_;
    std::function<void()> watcherStopHandler_;
    std::function<void()> watchLostHandler_;
    ArrivalListener arrivalListener_;
    qint64 reported_ = 0; // of the bytes in Qt's buffer, the ones the arrival listener has been told of
    // Closes the port again when it holds another board than the one kept to.
    void CheckKeptBoard();
    DeviceIdentity openIdentity_;
    bool openRegistered_ = false;
    bool keepToOne_ = false;
    QString namedBoard_; // as the settings name it
    QString keptMark_; // the first board's mark, where none was named
};

} // namespace vorelin
