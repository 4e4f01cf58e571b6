// Start-up: the window, the link over its serial control, the controller, and the event loop; with
// --simulated-board also a simulated board in this process and its window.
#include "BoardLink.h"
#include "BoardList.h"
#include "CommandLine.h"
#include "DriveCore.h"
#include "FontsAhead.h"
#include "InProcessBoard.h"
#include "JournalWindow.h"
#include "MainWindow.h"
#include "Messages.h"
#include "NoDisplay.h"
#include "PanelAssembly.h"
#include "PanelSettings.h"
#include "PrintText.h"
#include "ProgramEnd.h"
#include "SerialControl.h"
#include "SessionEnd.h"
#include "Startup.h"
#include "StartupWords.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTimer>

#include <memory>
#include <optional>
#include <utility>

namespace {

// Before QApplication, which needs a display: --help and --version must work without one.
[[nodiscard]] QStringList RawArguments(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    return arguments;
}

// --settings and --list-boards need no display, only Qt's core (the runtime folder, the registry).
[[nodiscard]] QString ListingOf(vorelin::CommandLineOutcome outcome, int argc, char* argv[])
{
    const QCoreApplication core(argc, argv);
    if (outcome == vorelin::CommandLineOutcome::ListBoards) {
        return vorelin::BoardsListing(vorelin::ListBoardsHere(), vorelin::kThisPlatform);
    }
    const vorelin::SettingsSources sources = vorelin::DefaultSettingsSources(vorelin::kThisPlatform);
    return vorelin::SettingsListing(vorelin::ReadPanelSettings(sources), sources);
}

} // namespace

int main(int argc, char* argv[])
{
    const vorelin::CommandLine commandLine =
        vorelin::ParseCommandLine(RawArguments(argc, argv), QStringLiteral(VORELIN_VERSION));
    switch (commandLine.outcome) {
    case vorelin::CommandLineOutcome::ShowHelp:
    case vorelin::CommandLineOutcome::ShowVersion:
        return vorelin::PrintText(commandLine.text, vorelin::TextStream::Out) ? 0 : 1;
    case vorelin::CommandLineOutcome::Refused:
        static_cast<void>(vorelin::PrintText(commandLine.text, vorelin::TextStream::Err));
        return vorelin::kExitBadArguments;
    case vorelin::CommandLineOutcome::ShowSettings:
    case vorelin::CommandLineOutcome::ListBoards:
        return vorelin::PrintText(ListingOf(commandLine.outcome, argc, argv), vorelin::TextStream::Out) ? 0 : 1;
    case vorelin::CommandLineOutcome::Run:
        break;
    }

    vorelin::ExitUnlessDisplay(argc, argv);
    vorelin::FontsAhead fontsAhead;
    QApplication app(argc, argv);
    vorelin::EndDisplayWatch();
    fontsAhead.Wait();
    QApplication::setApplicationName(QStringLiteral("vorelin"));
    QApplication::setApplicationVersion(QStringLiteral(VORELIN_VERSION));
    const QStringList translationFolders = vorelin::QtTranslationFolders(
        QCoreApplication::applicationDirPath(), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    for (const char* file : vorelin::kQtTranslations) {
        vorelin::InstallQtTranslations(app, translationFolders, file);
    }

    // The in-process board stands between the serial control and the link, and routes number 4 to itself.
    vorelin::board::InProcessBoard* simulated = nullptr;
    vorelin::PanelAssembly::Front front;
    if (commandLine.simulatedBoard) {
        front = [&simulated, &commandLine](vorelin::SerialControl& ports) {
            auto board = std::make_shared<vorelin::board::InProcessBoard>(ports, true);
            board->live.SetCommandTimeout(commandLine.commandTimeout);
            simulated = board.get();
            return std::shared_ptr<vorelin::CommControl>(board, &board->router);
        };
    }
    vorelin::PanelAssembly panel(std::move(front));
    if (simulated != nullptr) {
        panel.SetBoardStartOver([simulated](std::optional<int> speed) { simulated->live.StartOver(speed); });
    }
    vorelin::MainWindow& window = panel.window();
    // The room's settings, read once: what is wrong in them goes to standard error, one line each.
    const vorelin::PanelSettings settings = vorelin::ReadPanelSettings(
        vorelin::DefaultSettingsSources(vorelin::kThisPlatform), {commandLine.port, commandLine.connect});
    // In one piece: on Windows with no console it is one message box, not one a line.
    QString problems;
    for (const vorelin::SettingsProblem& problem : settings.problems) {
        problems += vorelin::SettingsProblemLine(problem) + QLatin1Char('\n');
    }
    if (!problems.isEmpty()) {
        static_cast<void>(vorelin::PrintText(problems, vorelin::TextStream::Err));
    }
    panel.ApplySettings(settings);
    // The keep-alive from the command line, else from the settings; the system's file decides it alone.
    std::chrono::milliseconds keepAlive = commandLine.keepAlive;
    if (const auto& setting = settings[vorelin::SettingKey::KeepAliveMs]; setting.number
        && (keepAlive == std::chrono::milliseconds::zero() || setting.origin == vorelin::SettingOrigin::System)) {
        keepAlive = std::chrono::milliseconds(*setting.number);
    }
    panel.core().SetKeepAlive(keepAlive);
    QObject::connect(&window, &vorelin::MainWindow::programEnded, &app, vorelin::EndAfterProgram);
    QObject::connect(&panel.serialControl(), &vorelin::SerialControl::lockWatchNotStarted, &window,
        [](const QString& lockFile, const QString& reason) {
            qWarning("%s", qPrintable(vorelin::LockWatchWarning(lockFile, reason)));
        });

    // A signal or a window taken away by another client ends the panel as 終了 does: a stop first if a
    // drive key is held, then the port is closed (its lock file removed); the exit status is 0, as for 終了.
    vorelin::SessionEnd sessionEnd(window);
    QObject::connect(&sessionEnd, &vorelin::SessionEnd::endRequested, &window, [&panel] { panel.core().End(); });
    const vorelin::CloseAtExit closeAtExit([&panel] { panel.EndNow(); });

    panel.StartUp();
    if (simulated != nullptr) {
        panel.SetBoardWindow(simulated->window);
        panel.SetBackToStartListener([simulated] { simulated->live.ClearTrail(); });
    }
    if (panel.ConnectsAtStart()) {
        // From inside the event loop: a failure's message box runs its own loop, and an end asked for
        // meanwhile (a signal, the session ending) must find the main one running to end it.
        QTimer::singleShot(0, &window, [&panel] { panel.ConnectAtStart(); });
    }
    window.show();
    // The other windows go into the room the panel leaves, which is known once the window manager has
    // put the panel up: by its first frame.
    QObject::connect(
        &window, &vorelin::MainWindow::firstFrameShown, &window,
        [&panel, &commandLine, simulated] {
            if (simulated != nullptr) {
                panel.ShowBoardWindow();
            }
            if (commandLine.journal) {
                vorelin::JournalWindow& journal = panel.ShowJournal();
                // Inside the event loop: a refusal's message box waits in a loop of its own, and a signal
                // that ends the panel then ends both; before the main loop, it would end only the box's.
                if (!commandLine.journalFile.isEmpty()) {
                    journal.OpenDrive(commandLine.journalFile);
                }
            }
        },
        Qt::SingleShotConnection);
    return QApplication::exec();
}
