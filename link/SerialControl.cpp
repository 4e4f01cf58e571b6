// The serial control over QSerialPort, with the Qt 6.4 behaviours that a one-byte protocol trips over.
#include "SerialControl.h"

#include "BoardMark.h"
#include "HangupWatch.h"
#include "LockFile.h"
#include "LockWatch.h"
#include "ModemLines.h"
#include "OpenFailure.h"
#include "OutputQueue.h"
#include "PortNaming.h"
#include "ReturnWatch.h"

#include <QFileInfo>
#include <QMap>
#include <QSignalBlocker>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <utility>

namespace vorelin {
namespace {

// Where a write only starts an overlapped one (Windows), how long to give it to reach the driver: a
// driver with room takes it at once, and a line that has stopped is the backlog's to tell.
constexpr int kWriteStartMs = 20;

// A line that takes nothing for now (its far end stopped, a driver with no room) answers a write
// with EAGAIN, which Qt reports as a lost resource: the bytes stay in its buffer for the line to take.
bool MeansLineFull(QSerialPort::SerialPortError error, const QString& reason)
{
    return (error == QSerialPort::ResourceError || error == QSerialPort::WriteError) && SystemErrorOf(reason) == EAGAIN;
}

// QSerialPort reports a vanished device (USB adapter pulled, pty master closed) as one of these.
bool MeansDeviceGone(QSerialPort::SerialPortError error, const QString& reason)
{
    return (error == QSerialPort::ResourceError || error == QSerialPort::ReadError || error == QSerialPort::WriteError)
        && !MeansLineFull(error, reason);
}

// The system's reason as facts: its own text, what it means, and its number where it is the C library's.
void NoteReason(LinkFacts& facts, QSerialPort::SerialPortError error, const QString& reason)
{
    facts.reason = reason;
    facts.cause = CauseOf(error, reason);
    facts.systemError = SystemErrorOf(reason);
}

LinkError NotOpen()
{
    return LinkError(LinkFailure::NotOpen);
}

// The ports that a missing-port message may offer, each with what the system knows of it.
std::vector<ExistingPort> PortsToOffer(const QString& missing)
{
    const auto registrations = ReadRegistrations();
    const auto numbered =
        PortsThatWouldOpen(kThisPlatform, NumberPorts(kThisPlatform, registrations, ListSystemPorts()), missing,
            [](const QString& device) { return ReadOfferFacts(kThisPlatform, device); });
    std::vector<ExistingPort> ports;
    ports.reserve(numbered.size());
    for (const auto& port : numbered) {
        const QString& device = port.device;
        const bool registered = std::any_of(registrations.begin(), registrations.end(),
            [&](const PortRegistration& each) { return each.number == port.number && each.device == port.device; });
        DeviceIdentity identity = ReadDeviceIdentity(device);
        const PortKind kind = PortKindOf(kThisPlatform, device, registered, identity);
        ports.push_back({port.number, device, std::move(identity), kind});
    }
    return ports;
}

// Qt removes a stale lock itself when it may, so a lock it still reports, whose owner no longer
// runs, is one that this user cannot remove.
bool NoteStaleLock(LinkFacts& facts)
{
    if (kThisPlatform != Platform::Linux || facts.cause != SystemCause::Locked) {
        return false;
    }
    const QString lockFile = LockFilePath(facts.device);
    const auto owner = DeadLockOwner(lockFile);
    if (!owner) {
        return false;
    }
    facts.lockFile = lockFile;
    facts.lockOwner = *owner;
    return true;
}

} // namespace

SerialControl::SerialControl(QObject* parent)
    : QObject(parent)
    , port_(new QSerialPort(this))
    , hangupWatch_(new HangupWatch(
          kThisPlatform,
          [this] {
              if (!port_->isOpen()) {
                  return;
              }
              // Qt saw nothing, so it has no reason to give; a hung-up line answers every read
              // and write with this.
              const LinkError lost = CloseAfterLoss(QString::fromLocal8Bit(std::strerror(EIO)));
              if (lostHandler_) {
                  lostHandler_(lost);
              }
          },
          this))
    , lockWatch_(new LockWatch(this))
    , returnWatch_(new ReturnWatch(
          kThisPlatform, [this](const QString& device) { return ReopenReturned(device); }, this))
{
    connect(port_, &QSerialPort::errorOccurred, this, &SerialControl::OnPortError);
    connect(port_, &QSerialPort::readyRead, this, [this] {
        DropOldestPending();
        ReportArrivals();
    });
    connect(lockWatch_, &LockWatch::watcherNotStarted, this, &SerialControl::lockWatchNotStarted);
    connect(lockWatch_, &LockWatch::boardStoppedByWatcher, this, [this] {
        if (watcherStopHandler_) {
            watcherStopHandler_();
        }
    });
    connect(lockWatch_, &LockWatch::watcherLost, this, [this] {
        if (watchLostHandler_) {
            watchLostHandler_();
        }
    });
}

SerialControl::~SerialControl() = default;

void SerialControl::SetSettings(const QString& settings)
{
    const QStringList fields = settings.split(QLatin1Char(','));
    bool baudOk = false;
    const qint32 baud = fields.value(0).toInt(&baudOk);
    const QString parity = fields.value(1).toLower();
    const QString data = fields.value(2);
    const QString stop = fields.value(3);

    static const QMap<QString, QSerialPort::Parity> kParities{{QStringLiteral("n"), QSerialPort::NoParity},
        {QStringLiteral("e"), QSerialPort::EvenParity}, {QStringLiteral("o"), QSerialPort::OddParity},
        {QStringLiteral("m"), QSerialPort::MarkParity}, {QStringLiteral("s"), QSerialPort::SpaceParity}};
    static const QMap<QString, QSerialPort::DataBits> kDataBits{{QStringLiteral("5"), QSerialPort::Data5},
        {QStringLiteral("6"), QSerialPort::Data6}, {QStringLiteral("7"), QSerialPort::Data7},
        {QStringLiteral("8"), QSerialPort::Data8}};
    static const QMap<QString, QSerialPort::StopBits> kStopBits{{QStringLiteral("1"), QSerialPort::OneStop},
        {QStringLiteral("1.5"), QSerialPort::OneAndHalfStop}, {QStringLiteral("2"), QSerialPort::TwoStop}};

    if (fields.size() != 4 || !baudOk || baud <= 0 || !kParities.contains(parity) || !kDataBits.contains(data)
        || !kStopBits.contains(stop)) {
        LinkFacts facts;
        facts.entered = settings;
        throw LinkError(LinkFailure::SettingsRefused, std::move(facts));
    }
    settings_ = settings;
    baudRate_ = baud;
    parity_ = kParities.value(parity);
    dataBits_ = kDataBits.value(data);
    stopBits_ = kStopBits.value(stop);
}

void SerialControl::SetCommPort(int number)
{
    returnWatch_->Stop();
    if (number < kLowestPortNumber || number > kHighestPortNumber) {
        LinkFacts facts;
        facts.port = number;
        throw LinkError(LinkFailure::NumberRefused, std::move(facts));
    }
    commPort_ = number;
}

bool SerialControl::PortOpen() const
{
    return port_->isOpen();
}

void SerialControl::SetPortOpen(bool open)
{
    // The operator's own open or close takes over from waiting for a lost board.
    returnWatch_->Stop();
    if (open == port_->isOpen()) {
        return;
    }
    if (!open) {
        hangupWatch_->Stop();
        port_->close();
        port_->clearError();
        lockWatch_->Stop();
        return;
    }

    const Resolved resolved = ResolveDevice();
    ConfigurePort(resolved.device);
    OpenConfiguredPort();
    // Read while the port is open: after a loss sysfs has nothing left to say.
    const DeviceIdentity found = resolved.registered ? DeviceIdentity{} : ReadDeviceIdentity(device_);
    SettleOpenedPort(found.usb);
    identity_ = BoardIdentityOf(found, resolved.registered);
    openIdentity_ = found;
    openRegistered_ = resolved.registered;
    CheckKeptBoard();
}

void SerialControl::KeepToOneBoard(const QString& named)
{
    keepToOne_ = true;
    namedBoard_ = named.trimmed();
}

void SerialControl::CheckKeptBoard()
{
    if (!keepToOne_) {
        return;
    }
    const QString mark = BoardMarkOf(openIdentity_, device_);
    const bool kept = namedBoard_.isEmpty() ? keptMark_.isEmpty() || keptMark_ == mark
                                            : BoardAnswersTo(namedBoard_, openIdentity_, device_);
    if (kept) {
        keptMark_ = mark;
        return;
    }
    LinkFacts facts = PortFacts();
    facts.boardFound = mark;
    facts.boardWanted = namedBoard_.isEmpty() ? keptMark_ : namedBoard_;
    SetPortOpen(false);
    openIdentity_ = {};
    throw LinkError(LinkFailure::OtherBoard, std::move(facts));
}

SerialControl::Resolved SerialControl::ResolveDevice() const
{
    const auto registrations = ReadRegistrations();
    const auto device = ResolvePort(kThisPlatform, commPort_, registrations, [] { return ListSystemPorts(); });
    if (!device) {
        LinkFacts facts;
        facts.port = commPort_;
        facts.ports = PortsToOffer({});
        facts.trap = DiagnoseMissing(kThisPlatform);
        throw LinkError(LinkFailure::DeviceMissing, std::move(facts));
    }
    const bool registered = kThisPlatform == Platform::Linux
        && std::any_of(registrations.begin(), registrations.end(),
            [&](const PortRegistration& each) { return each.number == commPort_; });
    return {*device, registered};
}

void SerialControl::ConfigurePort(const QString& device)
{
    device_ = device;
    // A registration may point at anything; Qt would lock and open a plain file and then fail
    // with a terminal call's errno, which tells the operator nothing.
    const QFileInfo info(device);
    if (info.isFile() || info.isDir()) {
        throw LinkError(LinkFailure::NotATerminal, PortFacts());
    }
    port_->setPortName(device);
    port_->setBaudRate(baudRate_);
    port_->setParity(parity_);
    port_->setDataBits(dataBits_);
    port_->setStopBits(stopBits_);
    port_->setFlowControl(QSerialPort::NoFlowControl);
}

void SerialControl::OpenConfiguredPort()
{
    if (!port_->open(QIODevice::ReadWrite)) {
        const LinkError failure = OpenFailure();
        port_->clearError();
        throw failure;
    }
}

LinkError SerialControl::OpenFailure() const
{
    const QSerialPort::SerialPortError error = port_->error();
    LinkFacts facts = PortFacts();
    NoteReason(facts, error, port_->errorString());
    LinkFailure failure = ClassifyOpenError(kThisPlatform, error, facts.reason);
    switch (failure) {
    case LinkFailure::DeviceMissing:
        facts.ports = PortsToOffer(device_);
        facts.trap = DiagnoseMissing(kThisPlatform);
        break;
    case LinkFailure::PermissionDenied:
        facts.trap = DiagnosePermission(kThisPlatform, device_);
        if (const auto access = ReadDeviceAccess(kThisPlatform, device_)) {
            facts.deviceGroup = access->group;
            facts.groupMayOpen = access->groupMayOpen;
            facts.userName = access->userName;
        }
        break;
    case LinkFailure::Busy:
        if (NoteStaleLock(facts)) {
            failure = LinkFailure::StaleLock;
        } else {
            facts.trap = DiagnoseBusy(kThisPlatform);
        }
        break;
    default:
        break;
    }
    return LinkError(failure, std::move(facts));
}

void SerialControl::SetOutput(const QString& text)
{
    if (!port_->isOpen()) {
        throw NotOpen();
    }
    const QByteArray bytes = text.toLatin1();
    {
        // Errors raised while we write are answered here, not by the loss notification.
        const QSignalBlocker blocker(port_);
        if (port_->write(bytes) == bytes.size()) {
            // write() only buffers; flush() hands the byte to the driver as far as it has room, and
            // never waits. A line that does not move keeps the rest in the backlog, which the panel
            // watches: a stop lets it go and goes alone.
            port_->flush();
            if (WaitsForWriteStart(kThisPlatform) && port_->bytesToWrite() > 0) {
                (void)port_->waitForBytesWritten(kWriteStartMs);
            }
        }
    }
    const QSerialPort::SerialPortError error = port_->error();
    const QString reason = port_->errorString();
    if (MeansDeviceGone(error, reason)) {
        throw CloseAfterLoss(reason);
    }
    if (error != QSerialPort::NoError && error != QSerialPort::TimeoutError && !MeansLineFull(error, reason)) {
        LinkFacts facts = PortFacts();
        NoteReason(facts, error, port_->errorString());
        // Drop what did not leave, so that it cannot go out later as a byte nobody pressed for.
        port_->clear(QSerialPort::Output);
        port_->clearError();
        throw LinkError(LinkFailure::SendFailed, std::move(facts));
    }
    port_->clearError();
}

std::size_t SerialControl::Backlog() const
{
    if (!port_->isOpen()) {
        return 0;
    }
    return static_cast<std::size_t>(port_->bytesToWrite()) + DriverOutputQueue(port_->handle());
}

std::size_t SerialControl::DropBacklog()
{
    const std::size_t waiting = Backlog();
    if (waiting > 0) {
        const QSignalBlocker blocker(port_);
        // Qt's buffer and the driver's queue both (tcflush, PurgeComm).
        (void)port_->clear(QSerialPort::Output);
        port_->clearError();
    }
    return waiting;
}

QString SerialControl::Input()
{
    if (!port_->isOpen()) {
        throw NotOpen();
    }
    {
        // readAll() returns only what the event loop has already fetched; pull the rest out of
        // the kernel. A timeout here only means that nothing more has arrived.
        // A board that writes faster than we drain could keep this loop going forever; past a
        // few times the bound everything older is dropped anyway.
        const QSignalBlocker blocker(port_);
        qint64 pulled = 0;
        while (pulled < 4 * kMaxPendingBytes) {
            const qint64 before = port_->bytesAvailable();
            if (!port_->waitForReadyRead(0)) {
                break;
            }
            pulled += port_->bytesAvailable() - before;
            DropOldestPending();
        }
    }
    ReportArrivals();
    const QByteArray bytes = port_->readAll();
    reported_ = 0;
    const QSerialPort::SerialPortError error = port_->error();
    const QString reason = port_->errorString();
    port_->clearError();
    if (MeansDeviceGone(error, reason) && bytes.isEmpty()) {
        throw CloseAfterLoss(reason);
    }
    // With bytes in hand the loss, if any, is noticed on the event loop's next turn.
    return decoder_.decode(bytes);
}

void SerialControl::SetPortLostHandler(std::function<void(const LinkError&)> handler)
{
    lostHandler_ = std::move(handler);
}

void SerialControl::SetPortBackHandler(std::function<void(int)> handler)
{
    backHandler_ = std::move(handler);
}

void SerialControl::SetHolding(bool holding)
{
    lockWatch_->SetHolding(holding);
}

void SerialControl::SetWatcherStopHandler(std::function<void()> handler)
{
    watcherStopHandler_ = std::move(handler);
}

void SerialControl::SetWatchLostHandler(std::function<void()> handler)
{
    watchLostHandler_ = std::move(handler);
}

bool SerialControl::ReopenReturned(const QString& device)
{
    if (port_->isOpen()) {
        return true;
    }
    try {
        ConfigurePort(device);
        OpenConfiguredPort();
        SettleOpenedPort(ReadDeviceIdentity(device).usb);
    } catch (const LinkError& error) {
        // A new node is busy (ModemManager) or not yet ours (udev sets its group) for a moment.
        if (error.failure() == LinkFailure::Busy || error.failure() == LinkFailure::PermissionDenied) {
            returnWatch_->RetrySoon();
        }
        return false;
    }
    if (backHandler_) {
        backHandler_(commPort_);
    }
    return true;
}

void SerialControl::OnPortError(QSerialPort::SerialPortError error)
{
    // Qt keeps a vanished device "open" and repeats the error as fast as the event loop turns;
    // close on the first one.
    if (MeansLineFull(error, port_->errorString())) {
        port_->clearError();
        return;
    }
    if (!MeansDeviceGone(error, port_->errorString()) || !port_->isOpen()) {
        return;
    }
    const LinkError lost = CloseAfterLoss(port_->errorString());
    if (lostHandler_) {
        lostHandler_(lost);
    }
}

void SerialControl::SettleOpenedPort(std::optional<UsbId> usb)
{
    {
        const QSignalBlocker blocker(port_);
        // Linux raises DTR and RTS on every open, before we can act, and a board with an auto-reset
        // circuit behind an adapter reboots on DTR; lower both at once, as the line is meant to idle.
        // A board whose own USB is the port sends nothing while DTR is low: there both stay high.
        // A pty or an adapter without modem lines refuses, which costs nothing and is not worth a message.
        if (ModemLinesAfterOpen(usb) == ModemLines::Lower) {
            (void)port_->setDataTerminalReady(false);
            (void)port_->setRequestToSend(false);
        } else {
            (void)port_->setDataTerminalReady(true);
            (void)port_->setRequestToSend(true);
        }
        port_->clearError();
        // Whatever arrived before this connect (or while the port was closed) answers a press that
        // is not this session's: empty both the driver's queue and Qt's buffer.
        (void)port_->clear(QSerialPort::Input);
        port_->clearError();
    }
    decoder_.resetState();
    hangupWatch_->Watch(WatchableHandle(port_->handle()), device_);
    lockWatch_->Watch(HeldLockFile(device_, LockDirectories(kThisPlatform)), WatchedPort(port_->handle()));
}

void SerialControl::DropOldestPending()
{
    const qint64 excess = port_->bytesAvailable() - kMaxPendingBytes;
    if (excess > 0) {
        port_->skip(excess);
        reported_ = std::max<qint64>(0, reported_ - excess);
    }
}

void SerialControl::SetArrivalListener(ArrivalListener listener)
{
    arrivalListener_ = std::move(listener);
}

void SerialControl::ReportArrivals()
{
    const qint64 available = port_->bytesAvailable();
    if (!arrivalListener_) {
        reported_ = available;
        return;
    }
    if (available <= reported_) {
        reported_ = available;
        return;
    }
    const auto at = std::chrono::steady_clock::now();
    const QByteArray buffered = port_->peek(available);
    const qint64 told = std::exchange(reported_, buffered.size());
    if (told < buffered.size()) {
        arrivalListener_(
            std::string_view(buffered.constData() + told, static_cast<std::size_t>(buffered.size() - told)), at);
    }
}

LinkError SerialControl::CloseAfterLoss(const QString& reason)
{
    hangupWatch_->Stop();
    {
        const QSignalBlocker blocker(port_);
        port_->close();
    }
    port_->clearError();
    lockWatch_->Stop();
    // On a hang-up Qt's text is whatever errno last held (often "Inappropriate ioctl for
    // device"), so the message says first what can be seen: whether the device node is still there.
    LinkFacts facts = PortFacts();
    NoteReason(facts, QSerialPort::ResourceError, reason);
    facts.deviceGone = kThisPlatform == Platform::Linux && !QFileInfo::exists(device_);
    facts.awaitingReturn = CanKnowAgain(kThisPlatform, identity_);
    if (facts.awaitingReturn) {
        returnWatch_->Start(commPort_, device_, identity_);
    }
    return LinkError(LinkFailure::Lost, std::move(facts));
}

LinkFacts SerialControl::PortFacts() const
{
    LinkFacts facts;
    facts.port = commPort_;
    facts.device = device_;
    if (const auto bluetooth = ReadBluetoothPort(kThisPlatform, device_)) {
        facts.bluetoothPort = true;
        facts.bluetoothAddress = bluetooth->address;
        facts.bluetoothIncoming = bluetooth->direction == BluetoothDirection::Incoming;
    }
    return facts;
}

} // namespace vorelin
