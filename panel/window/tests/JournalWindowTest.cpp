// 「走行記録」 on the real window over a pty: every byte with its cause, a drive saved, opened and
// replayed only while 再生 is held, a file that is not a drive refused with nothing sent, and the file
// dialogs, which start in the Documents folder and leave nothing of Qt's own behind.
#include "JournalWindow.h"
#include "DriveJournal.h"
#include "FileChooser.h"
#include "JournalFile.h"
#include "JournalWords.h"
#include "Messages.h"
#include "WindowHarness.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

using vorelin::testing::Registry;
using vorelin::testing::WindowHarness;

namespace {

using namespace std::chrono_literals;

// A drive of five bytes over 0.6 s, as a file saved by the panel.
QByteArray FiveByteDrive()
{
    vorelin::DriveJournal journal;
    const auto start = std::chrono::steady_clock::now();
    journal.recordConnected(4, start);
    journal.recordSent(vorelin::BoardCommand::Forward, vorelin::SendCause::Key, start);
    journal.recordSent(vorelin::BoardCommand::LeftSmall, vorelin::SendCause::Key, start + 150ms);
    journal.recordSent(vorelin::BoardCommand::Led2, vorelin::SendCause::Click, start + 300ms);
    journal.recordSent(vorelin::BoardCommand::Reverse, vorelin::SendCause::Click, start + 450ms);
    journal.recordSent(vorelin::BoardCommand::Halt, vorelin::SendCause::StopOnRelease, start + 600ms);
    return vorelin::JournalText(journal);
}

} // namespace

class JournalWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { registry_ = std::make_unique<Registry>(); }
    void init()
    {
        QVERIFY(dir_.isValid());
        h_ = std::make_unique<WindowHarness>(*registry_);
        h_->Click("Comm_Start");
        QVERIFY(h_->link->IsOpen());
        journal_ = &h_->panel->ShowJournal();
        journal_->SetMessageSink([this](const QString& message) { messages_ << message; });
        QVERIFY(QTest::qWaitForWindowExposed(journal_));
    }
    void cleanup()
    {
        h_.reset();
        messages_.clear();
    }

    void everyByteIsRowedWithItsCause();
    void savedSessionOpensAsItsDrive();
    void replayRunsOnlyWhile_Held();
    void anInputDuringReplayStopsIt();
    void heldSpaceWhoseRepeatsArePressesPlaysOnce_data();
    void heldSpaceWhoseRepeatsArePressesPlaysOnce();
    void aFloodKeepsTheTableBoundedWithTheLetGoRowFirst();
    void portLostDuringReplayNeverResumes();
    void fileThatIsNotADriveIsRefusedAndNothingSent_data();
    void fileThatIsNotADriveIsRefusedAndNothingSent();
    void everyColumnShowsItsWholeTitle();
    void openedDriveIsListedAndSavingSaysWhere();
    void dialogsStartInDocumentsThenInTheLastFolderAndWriteNoSettings();
    void anotherProgramsDialogSettingsStayAsTheyWere();
    void qtSettingsAreAFileOrARegistryKey_data();
    void qtSettingsAreAFileOrARegistryKey();

private:
    // Presses `button` and, once its file dialog is up, hands the dialog to `answer`, which closes it.
    void WithDialog(const char* button, const std::function<void(QFileDialog&)>& answer)
    {
        bool answered = false;
        auto* poll = new QTimer(journal_);
        poll->setInterval(10);
        connect(poll, &QTimer::timeout, journal_, [&answered, &answer, poll] {
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                poll->stop();
                answered = true;
                answer(*dialog);
            }
        });
        poll->start();
        QTest::mouseClick(journal_->findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton);
        delete poll;
        QVERIFY2(answered, button);
    }
    // The name typed into the dialog and Enter pressed, as the operator chooses a file.
    static void Choose(QFileDialog& dialog, const QString& path)
    {
        auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(name != nullptr);
        name->setText(path);
        QTest::keyClick(name, Qt::Key_Return);
    }
    // What Qt's settings folder of this test holds, its folder of Documents apart.
    [[nodiscard]] static QStringList ConfigFiles()
    {
        return QDir(qEnvironmentVariable("XDG_CONFIG_HOME"))
            .entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)
            .filter(QStringLiteral("QtProject"));
    }

    QString Write(const char* name, const QByteArray& bytes)
    {
        const QString path = dir_.filePath(QString::fromLatin1(name));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            qFatal("cannot write %s", qPrintable(path));
        }
        return path;
    }
    [[nodiscard]] QPushButton* ReplayButton() const
    {
        return journal_->findChild<QPushButton*>(QStringLiteral("JournalReplay"));
    }
    [[nodiscard]] bool Replaying() const { return h_->panel->core().Replaying(); }
    // What reaches the line while the panel runs on: its replay needs the event loop, a blocking read
    // would starve it. Stops at `count` bytes, or takes everything in `span` when count is 0.
    [[nodiscard]] std::string Sent(std::size_t count, std::chrono::milliseconds span)
    {
        std::string got;
        const auto end = std::chrono::steady_clock::now() + span;
        while ((count == 0 || got.size() < count) && std::chrono::steady_clock::now() < end) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
            got += h_->pty->Read(1, 1ms);
        }
        return got;
    }

    std::unique_ptr<Registry> registry_;
    std::unique_ptr<WindowHarness> h_;
    vorelin::JournalWindow* journal_ = nullptr;
    QTemporaryDir dir_;
    QStringList messages_;
};

void JournalWindowTest::everyByteIsRowedWithItsCause()
{
    using vorelin::JournalEvent;
    using vorelin::SendCause;
    const vorelin::DriveJournal& journal = h_->panel->journal();
    h_->Click("GO");
    h_->pty->Write("110");
    // The reply as it arrived, unread: a row for each run of bytes that came together.
    const auto received = [&journal] {
        QByteArray bytes;
        for (std::size_t i = 0; i < journal.size(); ++i) {
            bytes += journal.at(i).event == JournalEvent::Received ? journal.at(i).bytes : QByteArray();
        }
        return bytes;
    };
    QTRY_COMPARE(received(), QByteArray("110"));
    const std::size_t replyRows = journal.size() - 2;
    QVERIFY(replyRows >= 1 && replyRows <= 3);
    h_->Click("Speed_Up");
    QCOMPARE(h_->LabelText("PWM_Value"), QStringLiteral("110"));
    QCOMPARE(h_->pty->Read(2), "xr");

    QCOMPARE(journal.size(), replyRows + 4);
    QCOMPARE(journal.at(0).event, JournalEvent::Connected);
    QCOMPARE(journal.at(0).port, vorelin::PortNumber{4});
    QCOMPARE(journal.at(1).event, JournalEvent::Sent);
    QCOMPARE(journal.at(1).cause, SendCause::Click);
    QCOMPARE(journal.at(1).byte, 'x');
    for (std::size_t i = 2; i < 2 + replyRows; ++i) {
        QCOMPARE(journal.at(i).event, JournalEvent::Received);
    }
    QCOMPARE(journal.at(replyRows + 2).byte, 'r');
    QCOMPARE(journal.at(replyRows + 3).event, JournalEvent::Label);
    QCOMPARE(journal.at(replyRows + 3).text, QStringLiteral("110"));
    for (std::size_t i = 1; i < journal.size(); ++i) {
        QVERIFY(journal.at(i).time >= journal.at(i - 1).time);
    }
    // The window shows them, a batch at a time, the reply's characters beside its bytes.
    QTRY_COMPARE(journal_->ShownRows(), static_cast<int>(replyRows + 4));
    const QAbstractItemModel* rows = journal_->findChild<QTableView*>(QStringLiteral("JournalRows"))->model();
    QString characters;
    for (int i = 2; i < 2 + static_cast<int>(replyRows); ++i) {
        characters += rows->index(i, 5).data().toString();
    }
    QCOMPARE(characters, QStringLiteral("110"));
}

// At the window's first size every column shows its whole title, 遅れ (ms) at the end included.
void JournalWindowTest::everyColumnShowsItsWholeTitle()
{
    auto* table = journal_->findChild<QTableView*>(QStringLiteral("JournalRows"));
    const QHeaderView* header = table->horizontalHeader();
    for (int column = 0; column < header->count(); ++column) {
        QVERIFY2(header->sectionSize(column) >= header->sectionSizeHint(column),
            qPrintable(QStringLiteral("%1: %2 < %3")
                           .arg(header->model()->headerData(column, Qt::Horizontal).toString())
                           .arg(header->sectionSize(column))
                           .arg(header->sectionSizeHint(column))));
    }
    const int last = header->count() - 1;
    QVERIFY(header->sectionViewportPosition(last) + header->sectionSize(last) <= table->viewport()->width());
}

// 開く… lists the bytes the replay will send, says the speed the drive began at, and clears the figures
// of the replay before; 保存… says where it saved.
void JournalWindowTest::openedDriveIsListedAndSavingSaysWhere()
{
    QVERIFY(journal_->OpenDrive(Write("drive.csv", FiveByteDrive())));
    const QAbstractItemModel* drive = journal_->findChild<QTableView*>(QStringLiteral("JournalDriveRows"))->model();
    QCOMPARE(drive->rowCount(), 5);
    QCOMPARE(drive->index(1, 0).data().toString(), QStringLiteral("150.000"));
    QCOMPARE(drive->index(1, 1).data().toString(), QStringLiteral("0x61"));
    QCOMPARE(drive->index(4, 2).data().toString(), QStringLiteral("停止"));
    auto* report = journal_->findChild<QLabel*>(QStringLiteral("JournalReport"));
    QTest::mousePress(ReplayButton(), Qt::LeftButton);
    QCOMPARE(Sent(6, 2s), "xa2wss");
    QTRY_VERIFY(!Replaying());
    QTest::mouseRelease(ReplayButton(), Qt::LeftButton);
    QVERIFY(!report->text().isEmpty());

    vorelin::DriveJournal faster;
    const auto start = std::chrono::steady_clock::now();
    faster.recordConnected(4, start);
    faster.recordSent(vorelin::BoardCommand::SpeedUp, vorelin::SendCause::Click, start);
    faster.recordReceived("130", start + 5ms);
    faster.recordSent(vorelin::BoardCommand::Forward, vorelin::SendCause::Key, start + 100ms);
    QVERIFY(journal_->OpenDrive(Write("faster.csv", vorelin::JournalText(faster))));
    QCOMPARE(report->text(), QString());
    QCOMPARE(drive->rowCount(), 2);
    const QString line = journal_->findChild<QLabel*>(QStringLiteral("JournalDrive"))->text();
    QVERIFY2(line.contains(QStringLiteral("faster.csv")) && line.contains(QStringLiteral("120")), qPrintable(line));

    const QString path = dir_.filePath(QStringLiteral("saved.csv"));
    QVERIFY(journal_->SaveTo(path));
    const QString saved = journal_->findChild<QLabel*>(QStringLiteral("JournalSaved"))->text();
    QVERIFY2(saved.contains(QDir::toNativeSeparators(path)), qPrintable(saved));
    QVERIFY(messages_.isEmpty());
}

// A board flooding the line: the table keeps as many rows as the journal, the first saying how many
// went, and follows the journal's newest rows batch after batch.
void JournalWindowTest::aFloodKeepsTheTableBoundedWithTheLetGoRowFirst()
{
    vorelin::DriveJournal& journal = h_->panel->journal();
    auto* table = journal_->findChild<QTableView*>(QStringLiteral("JournalRows"));
    QVERIFY(table != nullptr);
    const QAbstractItemModel* model = table->model();
    const auto cell = [model](int row, int column) { return model->index(row, column).data().toString(); };
    const std::string run(4096, '5');
    auto at = std::chrono::steady_clock::now();
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 1000; ++i) { // 4 MiB a round, 64,000 rows; after the connect
            at += 4ms;
            journal.recordReceived(run, at);
        }
        const std::string reply = "1" + std::to_string(5 + round) + "0\r\n"; // 150, 160, 170
        journal.recordReceived(reply, at);
        journal_->RowsAdded();
        QTRY_COMPARE(
            cell(model->rowCount() - 1, 5), QString::fromStdString(reply.substr(0, 3)) + QStringLiteral("\\r\\n"));
        QCOMPARE(journal_->ShownRows(), static_cast<int>(journal.size()));
        if (round > 0) {
            QCOMPARE(journal.size(), vorelin::kJournalRowsKept + 1);
            QCOMPARE(cell(0, 1), vorelin::JournalEventWord(vorelin::JournalEvent::LetGo));
            QVERIFY2(cell(0, 5).contains(QString::number(journal.letGo())), qPrintable(cell(0, 5)));
        }
        QCOMPARE(cell(model->rowCount() - 1, 3), QStringLiteral("0x31 0x3%1 0x30 0x0d 0x0a").arg(5 + round));
        QCOMPARE(cell(model->rowCount() - 2, 5), QString(64, u'5'));
    }
    QCOMPARE(journal.letGo(), std::uint64_t{1 + 3 * 64'001} - vorelin::kJournalRowsKept);
    // Closed meanwhile, the window finds on opening more rows gone than it showed.
    journal_->hide();
    for (int i = 0; i < 2000; ++i) {
        at += 4ms;
        journal.recordReceived(run, at);
    }
    journal.recordReceived("180\r\n", at);
    journal_->show();
    QCOMPARE(journal_->ShownRows(), static_cast<int>(journal.size()));
    QCOMPARE(cell(model->rowCount() - 1, 5), QStringLiteral("180\\r\\n"));
    QCOMPARE(cell(1, 5), QString(64, u'5'));
    QVERIFY2(cell(0, 5).contains(QString::number(journal.letGo())), qPrintable(cell(0, 5)));
    // Saved, it opens again.
    QVERIFY(journal_->SaveTo(dir_.filePath(QStringLiteral("flood.csv"))));
    QVERIFY(journal_->OpenDrive(dir_.filePath(QStringLiteral("flood.csv"))));
    QVERIFY(messages_.isEmpty());
}

void JournalWindowTest::savedSessionOpensAsItsDrive()
{
    h_->Click("GO");
    h_->Click("LED2");
    h_->Click("Stop");
    QCOMPARE(h_->pty->Read(3), "x2s");
    const QString path = dir_.filePath(QStringLiteral("session.csv"));
    QVERIFY(journal_->SaveTo(path));
    QVERIFY(journal_->OpenDrive(path));
    QCOMPARE(journal_->DriveLength(), std::size_t{3});
    QVERIFY(ReplayButton()->isEnabled());
    QVERIFY(messages_.isEmpty());
    QCOMPARE(h_->pty->ReadRest(), "");
}

// On a real port the drive goes out while 再生 is held down, and the stop the moment it is let go.
void JournalWindowTest::replayRunsOnlyWhile_Held()
{
    QVERIFY(journal_->OpenDrive(Write("drive.csv", FiveByteDrive())));
    QTest::mousePress(ReplayButton(), Qt::LeftButton);
    QCOMPARE(Sent(2, 1s), "xa");
    QVERIFY(Replaying());
    QTest::mouseRelease(ReplayButton(), Qt::LeftButton);
    QCOMPARE(h_->pty->Read(1, 100ms), "s");
    QVERIFY(!Replaying());
    QCOMPARE(Sent(0, 700ms), ""); // never the rest of the drive
    QVERIFY(
        journal_->findChild<QLabel*>(QStringLiteral("JournalReport"))->text().contains(QStringLiteral("止めました")));

    // Held to the end: every byte, then the stop it ends with.
    QTest::mousePress(ReplayButton(), Qt::LeftButton);
    QCOMPARE(Sent(6, 2s), "xa2wss");
    QTRY_VERIFY(!Replaying());
    QTest::mouseRelease(ReplayButton(), Qt::LeftButton);
    QCOMPARE(Sent(0, 100ms), "");
}

void JournalWindowTest::heldSpaceWhoseRepeatsArePressesPlaysOnce_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Space") << int(Qt::Key_Space);
    QTest::newRow("Enter") << int(Qt::Key_Return);
}

// Under X with detectable auto-repeat a held key's repeats come as presses without releases, and
// Qt 6.4 does not mark them as repeats: one hold all the same, the drive once, and one stop at its end.
void JournalWindowTest::heldSpaceWhoseRepeatsArePressesPlaysOnce()
{
    QFETCH(int, key);
    vorelin::DriveJournal drive;
    const auto start = std::chrono::steady_clock::now();
    drive.recordSent(vorelin::BoardCommand::Forward, vorelin::SendCause::Key, start);
    drive.recordSent(vorelin::BoardCommand::LeftSmall, vorelin::SendCause::Key, start + 150ms);
    drive.recordSent(vorelin::BoardCommand::Led2, vorelin::SendCause::Click, start + 300ms);
    drive.recordSent(vorelin::BoardCommand::Reverse, vorelin::SendCause::Click, start + 450ms);
    QVERIFY(journal_->OpenDrive(Write("drive.csv", vorelin::JournalText(drive))));
    // The journal opens without the keys; the operator gives it them, as a click on it would.
    journal_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(journal_));
    ReplayButton()->setFocus();
    QTRY_VERIFY(ReplayButton()->hasFocus());
    const QString text = key == Qt::Key_Space ? QStringLiteral(" ") : QStringLiteral("\r");
    QWindow* window = journal_->windowHandle();
    QTest::simulateEvent(window, true, key, {}, text, false);
    std::string sent;
    const auto until = std::chrono::steady_clock::now() + 2s;
    while (std::chrono::steady_clock::now() < until) {
        // X's repeat rate: 33 a second.
        sent += Sent(0, 30ms);
        QTest::simulateEvent(window, true, key, {}, text, false);
    }
    QTest::simulateEvent(window, false, key, {}, text, false);
    sent += Sent(0, 200ms);
    QCOMPARE(QString::fromStdString(sent), QStringLiteral("xa2ws"));
    QVERIFY(!Replaying());
}

void JournalWindowTest::anInputDuringReplayStopsIt()
{
    QVERIFY(journal_->OpenDrive(Write("drive.csv", FiveByteDrive())));
    QTest::mousePress(ReplayButton(), Qt::LeftButton);
    QCOMPARE(h_->pty->Read(1, 1s), "x");
    // A key on the panel while the replay runs: the stop, and nothing of the key's own.
    QTest::keyPress(h_->window, Qt::Key_Down);
    QCOMPARE(h_->pty->Read(1, 100ms), "s");
    QTest::keyRelease(h_->window, Qt::Key_Down);
    QCOMPARE(Sent(0, 700ms), "");
    QTest::mouseRelease(ReplayButton(), Qt::LeftButton);
    QCOMPARE(Sent(0, 50ms), "");
}

void JournalWindowTest::portLostDuringReplayNeverResumes()
{
    QVERIFY(journal_->OpenDrive(Write("drive.csv", FiveByteDrive())));
    QTest::mousePress(ReplayButton(), Qt::LeftButton);
    QCOMPARE(h_->pty->Read(1, 1s), "x");
    h_->pty.reset(); // the board unplugged
    QTRY_VERIFY(!h_->failures.isEmpty());
    QVERIFY(!Replaying());
    h_->ReplaceDevice(); // and back, as the same number
    QTRY_VERIFY(h_->link->IsOpen());
    QCOMPARE(Sent(0, 800ms), "");
    QTest::mouseRelease(ReplayButton(), Qt::LeftButton);
    QCOMPARE(Sent(0, 50ms), "");
}

void JournalWindowTest::fileThatIsNotADriveIsRefusedAndNothingSent_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("says");
    const QByteArray good = FiveByteDrive();
    QTest::newRow("not a journal") << QByteArray("hello\r\n") << QStringLiteral("1 行目");
    QByteArray unknownByte = good;
    unknownByte.replace("0x61", "0x7a");
    QTest::newRow("a byte no command has") << unknownByte << QStringLiteral("4 行目");
    QTest::newRow("a line over 1 KiB") << good + QByteArray(2000, 'a') + "\r\n" << QStringLiteral("8 行目");
    // Japanese Excel's 「CSV (コンマ区切り)」: Shift_JIS, and the words for the kind that opens.
    QByteArray shiftJis = good;
    shiftJis.replace("\xE5\x89\x8D\xE9\x80\xB2", "\x91\x4F\x90\x69"); // 前進
    QTest::newRow("saved by Excel as Shift_JIS") << shiftJis << QStringLiteral("「CSV UTF-8 (コンマ区切り)」");
}

void JournalWindowTest::fileThatIsNotADriveIsRefusedAndNothingSent()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, says);
    QVERIFY(!journal_->OpenDrive(Write("bad.csv", file)));
    QCOMPARE(messages_.size(), 1);
    QVERIFY2(messages_.constFirst().contains(says), qPrintable(messages_.constFirst()));
    QVERIFY(!ReplayButton()->isEnabled());
    QTest::mouseClick(ReplayButton(), Qt::LeftButton);
    QCOMPARE(h_->pty->ReadRest(), "");
}

// Saved through 保存…, then opened through 開く…: the first dialog in Documents, the next in the folder
// the drive was saved in; and no QtProject settings of Qt's dialog, in the test's own config folder.
void JournalWindowTest::dialogsStartInDocumentsThenInTheLastFolderAndWriteNoSettings()
{
    h_->Click("GO");
    h_->Click("Stop");
    QCOMPARE(h_->pty->Read(2), "xs");
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QVERIFY2(documents.startsWith(qEnvironmentVariable("VORELIN_TEST_HOME")), qPrintable(documents));
    QVERIFY(QDir().mkpath(dir_.filePath(QStringLiteral("drives"))));
    const QString path = dir_.filePath(QStringLiteral("drives/drive.csv"));
    QString savedFrom;
    WithDialog("JournalSave", [&](QFileDialog& dialog) {
        savedFrom = dialog.directory().absolutePath();
        Choose(dialog, path);
    });
    QCOMPARE(savedFrom, QDir(documents).absolutePath());
    QVERIFY(QFileInfo::exists(path));
    QString openedFrom;
    WithDialog("JournalOpen", [&](QFileDialog& dialog) {
        openedFrom = dialog.directory().absolutePath();
        Choose(dialog, path);
    });
    QCOMPARE(openedFrom, QFileInfo(path).absolutePath());
    QCOMPARE(journal_->DriveLength(), std::size_t{2});
    // Closed without a choice: nothing is saved, and the next dialog still starts where the last file was.
    WithDialog("JournalSave", [&](QFileDialog& dialog) {
        openedFrom = dialog.directory().absolutePath();
        dialog.reject();
    });
    QCOMPARE(openedFrom, QFileInfo(path).absolutePath());
    QCOMPARE(ConfigFiles(), QStringList());
    QVERIFY(messages_.isEmpty());
}

// Qt's dialog settings of another program's, there before: the same keys with the same values after.
void JournalWindowTest::anotherProgramsDialogSettingsStayAsTheyWere()
{
    const QUrl elsewhere = QUrl::fromLocalFile(QDir::rootPath());
    {
        QSettings qt(QSettings::UserScope, QStringLiteral("QtProject"));
        qt.setValue(QStringLiteral("FileDialog/lastVisited"), elsewhere.toString());
        qt.setValue(QStringLiteral("FileDialog/history"), QStringList{elsewhere.toString()});
        qt.setValue(QStringLiteral("Other/kept"), 7);
    }
    WithDialog("JournalOpen", [&](QFileDialog& dialog) {
        dialog.setDirectory(dir_.path());
        dialog.reject();
    });
    QSettings qt(QSettings::UserScope, QStringLiteral("QtProject"));
    QCOMPARE(qt.value(QStringLiteral("FileDialog/lastVisited")).toString(), elsewhere.toString());
    QCOMPARE(qt.value(QStringLiteral("FileDialog/history")).toStringList(), QStringList{elsewhere.toString()});
    QCOMPARE(qt.value(QStringLiteral("Other/kept")).toInt(), 7);
    QCOMPARE(qt.childGroups(), (QStringList{QStringLiteral("FileDialog"), QStringLiteral("Other")}));
    QCOMPARE(qt.allKeys().size(), 3);
    QFile::remove(qt.fileName());
}

void JournalWindowTest::qtSettingsAreAFileOrARegistryKey_data()
{
    QTest::addColumn<int>("platform");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("key");
    QTest::newRow("Linux") << int(vorelin::Platform::Linux) << QStringLiteral("/home/a/.config/QtProject.conf")
                           << QStringLiteral("/home/a/.config/QtProject.conf") << QString();
    QTest::newRow("Windows") << int(vorelin::Platform::Windows)
                             << QStringLiteral("\\HKEY_CURRENT_USER\\Software\\QtProject\\OrganizationDefaults")
                             << QStringLiteral("HKEY_CURRENT_USER\\Software") << QStringLiteral("QtProject");
    // A name of another shape: no key to take away.
    QTest::newRow("Windows, unknown") << int(vorelin::Platform::Windows) << QStringLiteral("QtProject") << QString()
                                      << QString();
}

void JournalWindowTest::qtSettingsAreAFileOrARegistryKey()
{
    QFETCH(int, platform);
    QFETCH(QString, fileName);
    QFETCH(QString, path);
    QFETCH(QString, key);
    const vorelin::QtSettingsHome home = vorelin::QtSettingsHomeOf(fileName, static_cast<vorelin::Platform>(platform));
    QCOMPARE(home.path, path);
    QCOMPARE(home.key, key);
    QCOMPARE(home.kind == vorelin::QtSettingsHome::Kind::File, platform == int(vorelin::Platform::Linux));
}

// Qt finds the user's folders once, on first use: the test's own are set before the application is made.
int main(int argc, char* argv[])
{
    QTemporaryDir home;
    if (!home.isValid()) {
        qFatal("no folder for the test's home");
    }
    const QString config = home.filePath(QStringLiteral("config"));
    const QString documents = home.filePath(QStringLiteral("書類"));
    if (!QDir().mkpath(config) || !QDir().mkpath(documents)) {
        qFatal("cannot make %s", qPrintable(home.path()));
    }
    QFile dirs(QDir(config).filePath(QStringLiteral("user-dirs.dirs")));
    if (!dirs.open(QIODevice::WriteOnly)
        || dirs.write("XDG_DOCUMENTS_DIR=\"" + QFile::encodeName(documents) + "\"\n") < 0) {
        qFatal("cannot write %s", qPrintable(dirs.fileName()));
    }
    dirs.close();
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    qputenv("VORELIN_TEST_HOME", QFile::encodeName(home.path()));
    QApplication app(argc, argv);
    JournalWindowTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "JournalWindowTest.moc"
