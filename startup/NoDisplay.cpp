// The panel without a display: one sentence and status 1, never Qt's abort.
#include "NoDisplay.h"

#include "Messages.h"
#include "StartupWords.h"

#include <QByteArray>
#include <QtGlobal>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace vorelin {
namespace {

// Qt's platforms that draw without any display server.
constexpr std::array<std::string_view, 7> kHeadlessPlugins{
    "offscreen", "minimal", "minimalegl", "vnc", "linuxfb", "eglfs", "vkkhrdisplay"};

QtMessageHandler previousHandler = nullptr;
DisplayFacts watchedFacts;

// What Qt says while it looks for the display (its platform code, and the Wayland plugin's own
// "Failed to create wl_display", which has no category); shown only when it found one, so that a
// failure reads as our one sentence and not as Qt's advice to reinstall.
struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};
std::vector<HeldMessage>& Held()
{
    static std::vector<HeldMessage> held;
    return held;
}

void Print(const QString& message)
{
    std::fputs(message.toLocal8Bit().constData(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

// Qt ends with a fatal message (and an abort) when no platform plugin could start; a display that
// is named but gone is the usual reason.
void OnQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg && message.contains(QStringLiteral("platform plugin"))) {
        Print(UnreachableDisplayMessage(watchedFacts));
        std::_Exit(1);
    }
    if (type != QtFatalMsg) {
        const char* category = context.category != nullptr ? context.category : "default";
        Held().push_back({type, QByteArray(category), message});
        return;
    }
    if (previousHandler != nullptr) {
        previousHandler(type, context, message);
    }
}

} // namespace

std::optional<QString> NoDisplayMessage(Platform platform, const DisplayFacts& facts)
{
    if (platform == Platform::Windows) {
        return std::nullopt;
    }
    // "xcb:option=..." names its options after a colon.
    const QString plugin = facts.platformPlugin.section(QLatin1Char(':'), 0, 0).trimmed();
    for (const std::string_view headless : kHeadlessPlugins) {
        if (plugin == QLatin1String(headless.data(), static_cast<qsizetype>(headless.size()))) {
            return std::nullopt;
        }
    }
    const bool x11 = !facts.x11Display.isEmpty();
    const bool wayland = !facts.waylandDisplay.isEmpty();
    const bool none = plugin == QStringLiteral("xcb")  ? !x11
        : plugin.startsWith(QStringLiteral("wayland")) ? !wayland
                                                       : !x11 && !wayland;
    if (!none) {
        return std::nullopt;
    }
    return NoDisplayWarning();
}

QString UnreachableDisplayMessage(const DisplayFacts& facts)
{
    return UnreachableDisplayWarning(facts.platformPlugin, facts.x11Display, facts.waylandDisplay);
}

DisplayFacts ReadDisplayFacts(int argc, char* argv[])
{
    DisplayFacts facts;
    facts.platformPlugin = qEnvironmentVariable("QT_QPA_PLATFORM");
    facts.x11Display = qEnvironmentVariable("DISPLAY");
    facts.waylandDisplay = qEnvironmentVariable("WAYLAND_DISPLAY");
    // Qt takes "-platform NAME" (and "--platform NAME") over the environment.
    for (int i = 1; i + 1 < argc; ++i) {
        const std::string_view argument(argv[i]);
        if (argument == "-platform" || argument == "--platform") {
            facts.platformPlugin = QString::fromLocal8Bit(argv[i + 1]);
        }
    }
    return facts;
}

void ExitUnlessDisplay(int argc, char* argv[])
{
    watchedFacts = ReadDisplayFacts(argc, argv);
    if (const auto message = NoDisplayMessage(kThisPlatform, watchedFacts)) {
        Print(*message);
        std::exit(1);
    }
    previousHandler = qInstallMessageHandler(OnQtMessage);
}

void EndDisplayWatch()
{
    const QtMessageHandler handler = previousHandler;
    qInstallMessageHandler(handler);
    previousHandler = nullptr;
    for (const HeldMessage& held : Held()) {
        const QMessageLogContext context(nullptr, 0, nullptr, held.category.constData());
        handler(held.type, context, held.text);
    }
    Held().clear();
}

} // namespace vorelin
