// Test support: the built panel run as a process under an X server of the test's own, pressed with
// xdotool as a hand would, and its lock watcher found among its children.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace vorelin::testing {

inline constexpr int kTimeoutMs = 20000;

// An X server of this test's own, on the first free display.
class XServer {
public:
    XServer()
    {
        process_.start(QStringLiteral("Xvfb"),
            {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                QStringLiteral("1024x768x24"), QStringLiteral("-dpi"), QStringLiteral("96"),
                QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (process_.waitForStarted(kTimeoutMs) && process_.waitForReadyRead(kTimeoutMs)) {
            display_ = QLatin1Char(':') + QString::fromLatin1(process_.readLine().trimmed());
        }
    }
    ~XServer() { Stop(); }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    [[nodiscard]] const QString& display() const { return display_; }
    void Stop()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            process_.waitForFinished(kTimeoutMs);
        }
    }

private:
    QProcess process_;
    QString display_;
};

inline QString Xdotool(const QString& display, const QStringList& arguments)
{
    QProcess xdotool;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    xdotool.setProcessEnvironment(environment);
    xdotool.start(QStringLiteral("xdotool"), arguments);
    xdotool.waitForFinished(kTimeoutMs);
    return QString::fromLocal8Bit(xdotool.readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0).trimmed();
}

// The panel's lock watcher: its child that shows under the watcher's name; 0 when there is none.
inline pid_t WatcherOf(pid_t panel)
{
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string pid = entry.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        QFile stat(QString::fromStdString(entry.path().string() + "/stat"));
        if (!stat.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QByteArray line = stat.readAll();
        const auto close = line.lastIndexOf(')');
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (close > 0 && fields.size() > 1 && fields[0] != "Z" && fields[1].toInt() == panel
            && line.contains("(vorelin-lock)")) {
            return static_cast<pid_t>(std::stoi(pid));
        }
    }
    return 0;
}

} // namespace vorelin::testing
