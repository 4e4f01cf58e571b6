// Start-up pieces in the test's own process: a signal asks to end, the exit-time close, and Qt's own
// texts in Japanese, found beside the program first, while the panel's own texts stay.
#include "Startup.h"
#include "FontsAhead.h"
#include "MainWindow.h"
#include "NoDisplay.h"
#include "OpenFailure.h"
#include "SessionEnd.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include <fontconfig/fontconfig.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <memory>

namespace {

// Both a source for copies and a search folder. The tests that load a file from here check for it
// first and skip when it is absent; translationFolders uses the path as text alone.
const QString kDebianTranslations = QStringLiteral("/usr/share/qt6/translations");

} // namespace

// Qt Test calls the slots in the order they are declared and feeds each row of an X_data() table
// to X(). They all share one process, so whatever a test changes there, such as signal handlers,
// installed translators or Qt's font database, is seen by the tests after it. That is why the font
// test stands first, and why translators and the signal watcher live in local objects that undo
// themselves at the end of a test.
class StartupTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // First, while nothing in this process has asked for a font yet.
    void qtUsesTheFontsReadAhead();
    void signalAsksToEndOnce_data();
    void signalAsksToEndOnce();
    void closeRunsAtExitOnlyWhileArmed_data();
    void closeRunsAtExitOnlyWhileArmed();
    void translationFolders_data();
    void translationFolders();
    void theFolderBesideTheProgramComesFirst();
    void missingTranslationLeavesQtEnglish();
    void messageBoxButtonsComeOutJapanese_data();
    void messageBoxButtonsComeOutJapanese();
    void portBoxMenuIsJapaneseAndPanelTextsStay();
    void serialPortReasonsComeOutJapaneseAndStillMeanBusy();
    void noDisplayIsToldBeforeQtLooks_data();
    void noDisplayIsToldBeforeQtLooks();
    void unreachableDisplayNamesTheOneQtTried_data();
    void unreachableDisplayNamesTheOneQtTried();

private:
    // Answers for qtbase_ja.qm alone; the serial port's texts are in a file of their own, which
    // its test looks for itself.
    [[nodiscard]] static bool HaveDebianTranslation()
    {
        return QFile::exists(kDebianTranslations + QStringLiteral("/qtbase_ja.qm"));
    }
    // Installed for one test only; gone (and uninstalled) when the pointer goes.
    [[nodiscard]] static std::unique_ptr<QTranslator> InstallFrom(const QStringList& folders)
    {
        // The raw pointer is owned from here on. QTranslator's destructor takes it out of the
        // application, so a caller must keep the result for as long as it wants Japanese texts;
        // null means that no folder had the file.
        return std::unique_ptr<QTranslator>(vorelin::InstallQtTranslations(*QCoreApplication::instance(), folders));
    }
};

// Compares fontconfig's current configuration before and after Qt builds its font database: the
// same pointer means that Qt took over the one already loaded.
void StartupTest::qtUsesTheFontsReadAhead()
{
    vorelin::FontsAhead ahead;
    ahead.Wait();
    ahead.Wait(); // a second wait is no wait
    // FcConfigReference(nullptr) answers the process's configuration, loading one if there is none.
    FcConfig* const read = FcConfigReference(nullptr);
    QVERIFY(read != nullptr);
    // Asking for the families is what makes Qt fill its font database, so it has to stand between
    // the two references. The font named here must be installed.
    QVERIFY(QFontDatabase::families().contains(QStringLiteral("IPAPGothic")));
    // The first reference is still held, so the old configuration cannot have been freed and its
    // address given to a new one; equal pointers really mean the same object.
    FcConfig* const used = FcConfigReference(nullptr);
    QCOMPARE(used, read); // Qt found ours, and read no configuration of its own
    // Each FcConfigReference added one to the count, so each needs its own FcConfigDestroy.
    FcConfigDestroy(used);
    FcConfigDestroy(read);
}

void StartupTest::signalAsksToEndOnce_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGHUP") << SIGHUP;
}

// Raises the signal in the test's own process, so without a handler in place the default action
// would end the whole run. The inner block sets the lifetime of the SessionEnd, and the handler is
// compared before and after it.
void StartupTest::signalAsksToEndOnce()
{
    QFETCH(int, signal);
    // With a null new action, sigaction changes nothing and just reports the present one.
    struct sigaction before { };
    QCOMPARE(::sigaction(signal, nullptr, &before), 0);
    {
        QWidget window;
        // Declared after the window it refers to, so it is destroyed first.
        vorelin::SessionEnd end(window);
        QSignalSpy asked(&end, &vorelin::SessionEnd::endRequested);
        QCOMPARE(::raise(signal), 0);
        QCOMPARE(::raise(signal), 0); // a second one while ending asks nothing more
        // The spy's wait() counts emissions made while it waits, so this also shows that
        // endRequested comes from the event loop and not from inside raise().
        QVERIFY(asked.wait(5000));
        // Gives a second request that might still be queued the chance to arrive; otherwise a
        // count of one could merely mean that it was too early to look.
        QCoreApplication::processEvents();
        QCOMPARE(asked.size(), 1);
    }
    struct sigaction after { };
    QCOMPARE(::sigaction(signal, nullptr, &after), 0);
    // The destructor at the end of the block must have put the earlier handler back.
    QVERIFY(after.sa_handler == before.sa_handler);
}

void StartupTest::closeRunsAtExitOnlyWhileArmed_data()
{
    QTest::addColumn<bool>("armed");
    QTest::addColumn<QByteArray>("closed");
    QTest::newRow("exit while the guard lives") << true << QByteArray("closed");
    QTest::newRow("exit after the guard went") << false << QByteArray();
}

// Ends a forked child with exit() and reads from a pipe what its exit-time close wrote, since the
// test process cannot exit itself and go on checking.
void StartupTest::closeRunsAtExitOnlyWhileArmed()
{
    QFETCH(bool, armed);
    QFETCH(QByteArray, closed);
    int ends[2];
    QCOMPARE(::pipe(ends), 0);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        ::close(ends[0]);
        // Copied into the lambda by value, because the lambda may run during exit().
        const int out = ends[1];
        // exit() does not unwind the stack, so this pointer's destructor does not run in the armed
        // row; the bytes can come only from what the guard arranged for process exit.
        auto guard = std::make_unique<vorelin::CloseAtExit>([out] { (void)!::write(out, "closed", 6); });
        if (!armed) {
            // Destroying the guard disarms it, and must not run the close either: this row expects
            // an empty pipe.
            guard.reset();
        }
        std::exit(0); // as Qt's X11 plugin does when the display goes: main's objects stay
    }
    ::close(ends[1]);
    QByteArray received;
    char buffer[16];
    // read() gives 0 once every write end is closed: the parent's own was closed above, the
    // child's goes when it exits. In the armed row one pass brings the 6 bytes of "closed" and the
    // next ends the loop.
    for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;) {
        received.append(buffer, n);
    }
    ::close(ends[0]);
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    // Tells a normal exit from death by a signal; in the unarmed row a crashed child would leave
    // the pipe just as empty.
    QVERIFY(WIFEXITED(status));
    QCOMPARE(received, closed);
}

void StartupTest::translationFolders_data()
{
    QTest::addColumn<QString>("applicationDir");
    QTest::addColumn<QString>("qtDir");
    QTest::addColumn<QStringList>("folders");
    QTest::newRow("installed on Debian") << QStringLiteral("/usr/bin") << kDebianTranslations
                                         << QStringList{QStringLiteral("/usr/bin/translations"), kDebianTranslations};
    QTest::newRow("unpacked on Windows") << QStringLiteral("C:/Vorelin") << QStringLiteral("C:/Qt/translations")
                                         << QStringList{QStringLiteral("C:/Vorelin/translations"),
                                                QStringLiteral("C:/Qt/translations")};
    // An empty Qt folder adds no entry, not even an empty one.
    QTest::newRow("Qt without translations")
        << QStringLiteral("/opt/vorelin") << QString() << QStringList{QStringLiteral("/opt/vorelin/translations")};
}

// Compares order as well as content. The paths are handled as text, so the Windows row runs on any
// system and no folder has to exist.
void StartupTest::translationFolders()
{
    QFETCH(QString, applicationDir);
    QFETCH(QString, qtDir);
    QFETCH(QStringList, folders);
    QCOMPARE(vorelin::QtTranslationFolders(applicationDir, qtDir), folders);
}

// Puts the same file in both folders, so that only the path of the loaded one tells which folder
// was asked first.
void StartupTest::theFolderBesideTheProgramComesFirst()
{
    if (!HaveDebianTranslation()) {
        QSKIP("qtbase_ja.qm is missing: apt-get install qt6-translations-l10n (tools/deps.sh)");
    }
    QTemporaryDir program;
    QVERIFY(program.isValid());
    QVERIFY(QDir(program.path()).mkdir(QStringLiteral("translations")));
    const QString shipped = program.filePath(QStringLiteral("translations/qtbase_ja.qm"));
    QVERIFY(QFile::copy(kDebianTranslations + QStringLiteral("/qtbase_ja.qm"), shipped));

    // Declared after the temporary folder, so the translator goes before its file is deleted.
    const auto translator = InstallFrom(vorelin::QtTranslationFolders(program.path(), kDebianTranslations));
    QVERIFY(translator);
    QCOMPARE(translator->filePath(), shipped);
    QCOMPARE(translator->language(), QStringLiteral("ja"));
}

// Also relies on the translators of earlier tests being gone: one left installed would turn the
// button Japanese.
void StartupTest::missingTranslationLeavesQtEnglish()
{
    QTemporaryDir empty;
    QVERIFY(empty.isValid());
    // Must be set before the call that warns. It makes the warning a requirement too, as Qt Test
    // fails a test whose expected message does not come.
    QTest::ignoreMessage(
        QtWarningMsg, QRegularExpression(QStringLiteral("qtbase_ja\\.qm が見つからない.*qt6-translations-l10n")));
    QVERIFY(!InstallFrom(vorelin::QtTranslationFolders(empty.path(), empty.path())));
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Cancel);
    QCOMPARE(box.button(QMessageBox::Cancel)->text(), QStringLiteral("Cancel"));
}

void StartupTest::messageBoxButtonsComeOutJapanese_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("text");
    QTest::newRow("Cancel") << int(QMessageBox::Cancel) << QStringLiteral("キャンセル");
    // The letter after & is the button's keyboard mnemonic and part of the translated text.
    QTest::newRow("Yes") << int(QMessageBox::Yes) << QStringLiteral("はい(&Y)");
    QTest::newRow("No") << int(QMessageBox::No) << QStringLiteral("いいえ(&N)");
}

void StartupTest::messageBoxButtonsComeOutJapanese()
{
    QFETCH(int, button);
    QFETCH(QString, text);
    if (!HaveDebianTranslation()) {
        QSKIP("qtbase_ja.qm is missing: apt-get install qt6-translations-l10n (tools/deps.sh)");
    }
    // Installed before the box is made, so that its button looks up its text with the translation
    // in place.
    const auto translator = InstallFrom({kDebianTranslations});
    QVERIFY(translator);
    QMessageBox box;
    box.setStandardButtons(QMessageBox::StandardButton(button));
    QCOMPARE(box.button(QMessageBox::StandardButton(button))->text(), text);
}

void StartupTest::portBoxMenuIsJapaneseAndPanelTextsStay()
{
    if (!HaveDebianTranslation()) {
        QSKIP("qtbase_ja.qm is missing: apt-get install qt6-translations-l10n (tools/deps.sh)");
    }
    const auto translator = InstallFrom({kDebianTranslations});
    QVERIFY(translator);
    vorelin::MainWindow window;
    auto* box = window.findChild<QLineEdit*>(QStringLiteral("Port_No_box"));
    QVERIFY(box);
    // createStandardContextMenu() hands the menu to the caller, who has to delete it.
    const std::unique_ptr<QMenu> menu(box->createStandardContextMenu());
    QStringList texts;
    for (const QAction* action : menu->actions()) {
        if (!action->isSeparator()) {
            // Qt may append the shortcut after a tab: "コピー(&C)\tCtrl+C" is cut to "コピー(&C)", so
            // the comparison does not depend on key bindings.
            texts << action->text().section(QLatin1Char('\t'), 0, 0);
        }
    }
    QCOMPARE(texts,
        QStringList({QStringLiteral("元に戻す(&U)"), QStringLiteral("やり直す(&R)"), QStringLiteral("切り取り(&T)"),
            QStringLiteral("コピー(&C)"), QStringLiteral("貼り付け(&P)"), QStringLiteral("削除"),
            QStringLiteral("すべてを選択")}));
    // The translator is still installed here, yet the panel's own button and title keep their
    // texts.
    QCOMPARE(window.findChild<QPushButton*>(QStringLiteral("Comm_Start"))->text(), QStringLiteral("通信開始"));
    QCOMPARE(window.windowTitle(), QStringLiteral("Vorelin Produced by Team Morvaine"));
}

void StartupTest::serialPortReasonsComeOutJapaneseAndStillMeanBusy()
{
    if (!QFile::exists(kDebianTranslations + QStringLiteral("/") + QLatin1String(vorelin::kQtSerialPortTranslation))) {
        QSKIP("qtserialport_ja.qm is missing: apt-get install qt6-translations-l10n (tools/deps.sh)");
    }
    const std::unique_ptr<QTranslator> translator(vorelin::InstallQtTranslations(
        *QCoreApplication::instance(), {kDebianTranslations}, vorelin::kQtSerialPortTranslation));
    QVERIFY(translator);
    // The same context and source text as Qt's serial port class uses, so this is the reason a
    // user would get, without needing a locked device.
    const QString lockText = QCoreApplication::translate("QSerialPort", "Permission error while locking the device");
    // Makes sure that the text really was translated; in English the two checks below would prove
    // nothing about Japanese.
    QVERIFY2(!lockText.contains(QStringLiteral("Permission")), qPrintable(lockText));
    // The panel tells a port another program holds by Qt's text, which now comes in Japanese.
    QCOMPARE(vorelin::ClassifyOpenError(vorelin::Platform::Linux, QSerialPort::PermissionError, lockText),
        vorelin::LinkFailure::Busy);
    // The error code alone is not enough, as QSerialPort also gives PermissionError when access
    // rights are lacking; the text has to settle it.
    QCOMPARE(vorelin::CauseOf(QSerialPort::PermissionError, lockText), vorelin::SystemCause::Locked);
}

void StartupTest::noDisplayIsToldBeforeQtLooks_data()
{
    QTest::addColumn<int>("platform");
    QTest::addColumn<QString>("plugin");
    QTest::addColumn<QString>("x11");
    QTest::addColumn<QString>("wayland");
    QTest::addColumn<bool>("told");
    const int linux = int(vorelin::Platform::Linux);
    QTest::newRow("nothing set") << linux << QString() << QString() << QString() << true;
    QTest::newRow("X display") << linux << QString() << QStringLiteral(":0") << QString() << false;
    QTest::newRow("Wayland display") << linux << QString() << QString() << QStringLiteral("wayland-0") << false;
    // A plugin asked for by name counts only its own kind of display: xcb with an empty X display
    // is told, although Wayland is there.
    QTest::newRow("xcb asked, only Wayland there")
        << linux << QStringLiteral("xcb") << QString() << QStringLiteral("wayland-0") << true;
    QTest::newRow("wayland asked, only X there")
        << linux << QStringLiteral("wayland") << QStringLiteral(":0") << QString() << true;
    QTest::newRow("offscreen needs none") << linux << QStringLiteral("offscreen") << QString() << QString() << false;
    // Options follow the colon, so the name to judge is "minimal", which needs no display.
    QTest::newRow("plugin with options") << linux << QStringLiteral("minimal:enable_fonts") << QString() << QString()
                                         << false;
    QTest::newRow("Windows has its desktop")
        << int(vorelin::Platform::Windows) << QString() << QString() << QString() << false;
}

void StartupTest::noDisplayIsToldBeforeQtLooks()
{
    QFETCH(int, platform);
    QFETCH(QString, plugin);
    QFETCH(QString, x11);
    QFETCH(QString, wayland);
    QFETCH(bool, told);
    const auto message = vorelin::NoDisplayMessage(vorelin::Platform(platform), {plugin, x11, wayland});
    QCOMPARE(message.has_value(), told);
    if (told) {
        // One sentence in each language, nothing of Qt's.
        QCOMPARE(message->count(QLatin1Char('\n')), 1);
        QVERIFY(message->contains(QStringLiteral("画面（ディスプレイ）がない")));
        QVERIFY(message->contains(QStringLiteral("there is no display")));
    }
}

void StartupTest::unreachableDisplayNamesTheOneQtTried_data()
{
    QTest::addColumn<QString>("plugin");
    QTest::addColumn<QString>("x11");
    QTest::addColumn<QString>("wayland");
    QTest::addColumn<QStringList>("names"); // what each line must say
    QTest::addColumn<QStringList>("never");
    // The Japanese line puts the value in full-width brackets, the English one in ASCII brackets,
    // so finding both forms shows that each line names the display.
    const QStringList x{QStringLiteral("DISPLAY（:7）"), QStringLiteral("DISPLAY (:7)"), QStringLiteral("X サーバー"),
        QStringLiteral("X server")};
    const QStringList w{QStringLiteral("WAYLAND_DISPLAY（wayland-9）"), QStringLiteral("WAYLAND_DISPLAY (wayland-9)"),
        QStringLiteral("Wayland コンポジター"), QStringLiteral("Wayland compositor")};
    // The leading space matters: plain "DISPLAY" would also be found inside "WAYLAND_DISPLAY" and
    // fail the Wayland rows.
    const QStringList noX{QStringLiteral(" DISPLAY"), QStringLiteral("X server"), QStringLiteral("X サーバー")};
    // The search heeds case, so the variable's name and the word in the sentence each need an
    // entry.
    const QStringList noWayland{QStringLiteral("WAYLAND"), QStringLiteral("Wayland")};
    QTest::newRow("X alone") << QString() << QStringLiteral(":7") << QString() << x << noWayland;
    QTest::newRow("Wayland alone") << QString() << QString() << QStringLiteral("wayland-9") << w << noX;
    // With no plugin asked for and both displays set, the message must name both, so nothing is
    // forbidden.
    QTest::newRow("both, Qt's choice") << QString() << QStringLiteral(":7") << QStringLiteral("wayland-9") << (w + x)
                                       << QStringList();
    QTest::newRow("wayland asked") << QStringLiteral("wayland") << QStringLiteral(":7") << QStringLiteral("wayland-9")
                                   << w << noX;
    // Variants of the plugin name count as Wayland too.
    QTest::newRow("wayland-egl asked") << QStringLiteral("wayland-egl") << QString() << QStringLiteral("wayland-9") << w
                                       << noX;
    QTest::newRow("xcb asked") << QStringLiteral("xcb") << QStringLiteral(":7") << QStringLiteral("wayland-9") << x
                               << noWayland;
}

// Searches the whole message for each wanted and each forbidden piece, and prints the message with
// the piece that failed.
void StartupTest::unreachableDisplayNamesTheOneQtTried()
{
    QFETCH(QString, plugin);
    QFETCH(QString, x11);
    QFETCH(QString, wayland);
    QFETCH(QStringList, names);
    QFETCH(QStringList, never);
    const QString message = vorelin::UnreachableDisplayMessage({plugin, x11, wayland});
    QCOMPARE(message.count(QLatin1Char('\n')), 1);
    QVERIFY(message.contains(QStringLiteral("画面（ディスプレイ）につながらない")));
    QVERIFY(message.contains(QStringLiteral("the display cannot be reached")));
    for (const QString& name : names) {
        QVERIFY2(message.contains(name), qPrintable(name + QStringLiteral(" missing in: ") + message));
    }
    for (const QString& name : never) {
        QVERIFY2(!message.contains(name), qPrintable(name + QStringLiteral(" in: ") + message));
    }
}

// Creates the application object before the first test runs. The moc file is included below
// because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(StartupTest)
#include "StartupTest.moc"
