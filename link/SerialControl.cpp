// The serial control over QSerialPort, with the Qt 6.4 behaviours that a one-byte protocol trips over.
#include "SerialControl.h"

#include "PortNaming.h"

#include <QMap>
#include <QSignalBlocker>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace vorelin {
namespace {

constexpr int kWriteTimeoutMs = 2000;

std::string Utf8(const QString& text)
{
    return text.toStdString();
}

// QSerialPort reports a vanished device (USB adapter pulled, pty master closed) as one of these.
bool MeansDeviceGone(QSerialPort::SerialPortError error)
{
    return error == QSerialPort::ResourceError || error == QSerialPort::ReadError || error == QSerialPort::WriteError;
}

LinkError NotOpen()
{
    return LinkError(
        LinkFailure::NotOpen, "ポートが開いていません。ポート番号を確かめて「通信開始」を押してください。");
}

std::string ListOfPorts()
{
    const auto ports = NumberPorts(kThisPlatform, ReadRegistrations(), ListSystemPorts());
    if (ports.empty()) {
        return "このコンピューターにはシリアルポートが見つかりません。";
    }
    std::string list = "使えるポート:";
    for (const auto& port : ports) {
        list += "\n  COM" + std::to_string(port.number) + " = " + port.device;
    }
    return list;
}

} // namespace

LinkFailure ClassifyOpenError(QSerialPort::SerialPortError error, const QString& reason)
{
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        return LinkFailure::DeviceMissing;
    case QSerialPort::OpenError:
        return LinkFailure::Busy;
    case QSerialPort::PermissionError:
        // Qt files a lock held by another program, and an exclusively opened tty, under the
        // same error as a refused permission; only the reason tells them apart.
        if (reason.contains(QStringLiteral("locking")) || reason == QString::fromLocal8Bit(std::strerror(EBUSY))) {
            return LinkFailure::Busy;
        }
        return LinkFailure::PermissionDenied;
    default:
        return LinkFailure::Other;
    }
}

SerialControl::SerialControl(QObject* parent)
    : QObject(parent)
    , port_(new QSerialPort(this))
{
    connect(port_, &QSerialPort::errorOccurred, this, &SerialControl::OnPortError);
    connect(port_, &QSerialPort::readyRead, this, &SerialControl::DropOldestPending);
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
        throw LinkError(LinkFailure::Other, "回線の設定「" + Utf8(settings) + "」は正しくありません。");
    }
    settings_ = settings;
    baudRate_ = baud;
    parity_ = kParities.value(parity);
    dataBits_ = kDataBits.value(data);
    stopBits_ = kStopBits.value(stop);
}

void SerialControl::SetCommPort(int number)
{
    if (number < kLowestPortNumber || number > kHighestPortNumber) {
        throw LinkError(LinkFailure::NumberRefused,
            "ポート番号 " + std::to_string(number) + " は使えません。" + std::to_string(kLowestPortNumber) + " から "
                + std::to_string(kHighestPortNumber) + " までの番号を入れて「通信開始」を押してください。");
    }
    commPort_ = number;
}

bool SerialControl::PortOpen() const
{
    return port_->isOpen();
}

void SerialControl::SetPortOpen(bool open)
{
    if (open == port_->isOpen()) {
        return;
    }
    if (!open) {
        port_->close();
        port_->clearError();
        return;
    }

    const auto registrations = ReadRegistrations();
    const auto device = ResolvePort(kThisPlatform, commPort_, registrations, ListSystemPorts());
    if (!device) {
        throw LinkError(LinkFailure::DeviceMissing,
            "COM" + std::to_string(commPort_) + " に当たるシリアルポートがありません。\n" + ListOfPorts());
    }

    device_ = *device;
    port_->setPortName(QString::fromStdString(device_));
    port_->setBaudRate(baudRate_);
    port_->setParity(parity_);
    port_->setDataBits(dataBits_);
    port_->setStopBits(stopBits_);
    port_->setFlowControl(QSerialPort::NoFlowControl);
    if (port_->open(QIODevice::ReadWrite)) {
        decoder_.resetState();
        return;
    }

    const QString reason = port_->errorString();
    const LinkFailure failure = ClassifyOpenError(port_->error(), reason);
    port_->clearError();
    const std::string where = PortDescription();
    const std::string why = "\n理由: " + Utf8(reason);
    switch (failure) {
    case LinkFailure::DeviceMissing:
        throw LinkError(failure,
            where + " が見つかりません。ボードがつながっているか確かめてください。" + why + "\n" + ListOfPorts());
    case LinkFailure::PermissionDenied:
        throw LinkError(failure,
            where + " を開く権限がありません。Linux では、デバイスの持ち主のグループ"
                + "（ふつうは dialout）にユーザーを加え、ログインし直してください。" + why);
    case LinkFailure::Busy:
        throw LinkError(failure,
            where + " は他のプログラムが使っています。そのプログラムを終えてから" + "「通信開始」を押してください。"
                + why);
    default:
        throw LinkError(failure, where + " を開けません。" + why);
    }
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
            // write() only buffers; flush() hands the byte to the kernel. A slow line may leave
            // some behind, so wait a bounded time for the rest.
            port_->flush();
            while (port_->bytesToWrite() > 0 && port_->waitForBytesWritten(kWriteTimeoutMs)) { }
        }
    }
    const QSerialPort::SerialPortError error = port_->error();
    if (MeansDeviceGone(error)) {
        throw CloseAfterLoss(port_->errorString());
    }
    if (port_->bytesToWrite() > 0 || error != QSerialPort::NoError) {
        const std::string reason = error == QSerialPort::NoError ? std::string("時間切れ") : Utf8(port_->errorString());
        // Drop what did not leave, so that it cannot go out later as a byte nobody pressed for.
        port_->clear(QSerialPort::Output);
        port_->clearError();
        throw LinkError(LinkFailure::Other, PortDescription() + " に送れませんでした。\n理由: " + reason);
    }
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
    const QByteArray bytes = port_->readAll();
    const QSerialPort::SerialPortError error = port_->error();
    const QString reason = port_->errorString();
    port_->clearError();
    if (MeansDeviceGone(error) && bytes.isEmpty()) {
        throw CloseAfterLoss(reason);
    }
    // With bytes in hand the loss, if any, is noticed on the event loop's next turn.
    return decoder_.decode(bytes);
}

void SerialControl::SetPortLostHandler(std::function<void(const LinkError&)> handler)
{
    lostHandler_ = std::move(handler);
}

void SerialControl::OnPortError(QSerialPort::SerialPortError error)
{
    // Qt keeps a vanished device "open" and repeats the error as fast as the event loop turns;
    // close on the first one.
    if (!MeansDeviceGone(error) || !port_->isOpen()) {
        return;
    }
    const LinkError lost = CloseAfterLoss(port_->errorString());
    if (lostHandler_) {
        lostHandler_(lost);
    }
}

void SerialControl::DropOldestPending()
{
    const qint64 excess = port_->bytesAvailable() - kMaxPendingBytes;
    if (excess > 0) {
        port_->skip(excess);
    }
}

LinkError SerialControl::CloseAfterLoss(const QString& reason)
{
    const std::string where = PortDescription();
    {
        const QSignalBlocker blocker(port_);
        port_->close();
    }
    port_->clearError();
    // On a hang-up Qt's text is whatever errno last held (often "Inappropriate ioctl for
    // device"), so say first what can be seen: whether the device node is still there.
    const std::string seen = std::filesystem::exists(device_) ? "回線が切れました（相手側が閉じました）"
                                                              : "デバイス " + device_ + " がなくなりました";
    return LinkError(LinkFailure::Lost,
        where + " との接続が切れました。ケーブルとボードを確かめてから"
            + "「通信開始」を押してください。\n理由: " + seen + "（" + Utf8(reason) + "）");
}

std::string SerialControl::PortDescription() const
{
    return "COM" + std::to_string(commPort_) + "（" + device_ + "）";
}

} // namespace vorelin
