// 「走行記録」: a view of the session's journal, which lives on with the panel when the window closes.
#include "JournalWindow.h"

#include "CommandWords.h"
#include "DriveJournal.h"
#include "DriveTimer.h"
#include "JournalFile.h"
#include "JournalWords.h"
#include "Messages.h"
#include "PortRegistry.h"

#include <QAbstractTableModel>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>

namespace vorelin {

// Time enough for the journal's table to paint its new rows before the next byte is due.
constexpr std::chrono::milliseconds kRoomToPaint{25};

// The journal's rows as a table, grown in batches: the journal itself says nothing when it grows.
// Rows are known by their journal numbers, which stay while the oldest are let go between batches.
class JournalModel : public QAbstractTableModel {
public:
    // The journal is kept by reference and read anew for each cell, so it must outlive the model.
    explicit JournalModel(const DriveJournal& journal, QObject* parent)
        : QAbstractTableModel(parent)
        , journal_(journal)
        , titles_(JournalColumnTitles())
    {
    }

    // Takes in every row the journal has that the table does not show yet, and lets go of those the
    // journal let go; a journal cleared meanwhile starts the table afresh. The work is bounded by the
    // rows the journal keeps, however many came since.
    void CatchUp()
    {
        const std::uint64_t letGo = journal_.letGo();
        const auto rows = static_cast<int>(journal_.size());
        if (letGo < first_ || (letGo == first_ && rows < shown_)) {
            beginResetModel();
            shown_ = rows;
            first_ = letGo;
            marker_ = letGo > 0;
            lateness_.clear();
            endResetModel();
            return;
        }
        if (letGo > first_) {
            const int marker = Marker();
            const auto gone =
                static_cast<int>(std::min<std::uint64_t>(letGo - first_, static_cast<std::uint64_t>(shown_ - marker)));
            if (gone > 0) {
                beginRemoveRows({}, marker, marker + gone - 1);
                shown_ -= gone;
                first_ += static_cast<std::uint64_t>(gone);
                endRemoveRows();
            }
            first_ = letGo; // where more went than were shown, the next row shown is the journal's first
            if (!marker_) {
                beginInsertRows({}, 0, 0);
                marker_ = true;
                ++shown_;
                endInsertRows();
            } else {
                Q_EMIT dataChanged(index(0, 0), index(0, columnCount({}) - 1), {Qt::DisplayRole});
            }
            std::erase_if(lateness_, [letGo](const auto& each) { return each.first < letGo; });
        }
        if (rows > shown_) {
            beginInsertRows({}, shown_, rows - 1);
            shown_ = rows;
            endInsertRows();
        }
    }

    void SetLateness(std::uint64_t number, std::chrono::microseconds lateness)
    {
        lateness_[number] = lateness;
        if (const auto row = RowOf(number)) {
            const QModelIndex cell = index(*row, kLatenessColumn);
            Q_EMIT dataChanged(cell, cell, {Qt::DisplayRole});
        }
    }

    [[nodiscard]] int Shown() const { return shown_; }

    // The table is flat: a valid parent is a cell, and cells have no children, so Qt's convention
    // is to answer 0 for them.
    [[nodiscard]] int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : shown_; }
    [[nodiscard]] int columnCount(const QModelIndex& parent) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(titles_.size());
    }

    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
            return titles_.value(section);
        }
        return {};
    }

    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid() || index.row() >= shown_) {
            return {};
        }
        if (index.row() < Marker()) {
            switch (index.column()) {
            case 1:
                return JournalEventWord(JournalEvent::LetGo);
            case 5:
                return JournalLetGoText(journal_.letGo());
            default:
                return {};
            }
        }
        const std::uint64_t number = first_ + static_cast<std::uint64_t>(index.row() - Marker());
        const auto at = journal_.indexOf(number);
        if (!at) {
            return {}; // let go since the last batch: gone at the next
        }
        const JournalRow row = journal_.at(*at);
        const bool sent = row.event == JournalEvent::Sent;
        const bool received = row.event == JournalEvent::Received;
        switch (index.column()) {
        case 0:
            return QString::fromLatin1(JournalTimeText(row.time));
        case 1:
            return JournalEventWord(row.event);
        case 2:
            return sent ? SendCauseWord(row.cause) : QString();
        case 3:
            return sent    ? QString::fromLatin1(JournalByteText(row.byte))
                : received ? QString::fromLatin1(JournalBytesText(row.bytes))
                           : QString();
        case 4:
            return sent ? QString::fromUtf8(
                       CommandWord(row.command).data(), static_cast<qsizetype>(CommandWord(row.command).size()))
                        : QString();
        case 5:
            if (row.event == JournalEvent::Label || row.event == JournalEvent::Note) {
                return row.text;
            }
            if (received) {
                return JournalVisibleText(QString::fromLatin1(row.bytes));
            }
            if (row.event == JournalEvent::Unsent) {
                return JournalUnsentText(row.count);
            }
            if (!row.text.isEmpty()) {
                return row.text; // a connect's board, which names its port first
            }
            return sent || row.port == 0 ? QString() : ComName(row.port);
        case kLatenessColumn: {
            const auto late = lateness_.find(number);
            return late == lateness_.end()
                ? QString()
                : QString::number(static_cast<double>(late->second.count()) / 1000.0, 'f', 2);
        }
        default:
            return {};
        }
    }

private:
    // Must stay in step with the order of the titles and with the cases in data(), which number
    // the columns before it by hand.
    static constexpr int kLatenessColumn = 6;

    // The row saying how many went before, while the table shows one.
    [[nodiscard]] int Marker() const { return marker_ ? 1 : 0; }
    [[nodiscard]] std::optional<int> RowOf(std::uint64_t number) const
    {
        if (number < first_ || number - first_ >= static_cast<std::uint64_t>(shown_ - Marker())) {
            return std::nullopt;
        }
        return static_cast<int>(number - first_) + Marker();
    }

    const DriveJournal& journal_;
    QStringList titles_;
    int shown_ = 0;
    std::uint64_t first_ = 0; // the journal's number of the first row shown after the LetGo row
    bool marker_ = false; // the table shows the LetGo row
    std::unordered_map<std::uint64_t, std::chrono::microseconds> lateness_; // by row number
};

// The opened drive's bytes, as they will be sent: each at its time from the first.
class DriveModel : public QAbstractTableModel {
public:
    DriveModel(const std::vector<ReplayStep>& drive, QObject* parent)
        : QAbstractTableModel(parent)
        , drive_(drive)
        , titles_(DriveColumnTitles())
    {
    }

    // The drive was replaced.
    void Reset()
    {
        beginResetModel();
        endResetModel();
    }

    [[nodiscard]] int rowCount(const QModelIndex& parent) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(drive_.size());
    }
    [[nodiscard]] int columnCount(const QModelIndex& parent) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(titles_.size());
    }
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
            return titles_.value(section);
        }
        return {};
    }
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid() || static_cast<std::size_t>(index.row()) >= drive_.size()) {
            return {};
        }
        const ReplayStep& step = drive_[static_cast<std::size_t>(index.row())];
        switch (index.column()) {
        case 0:
            return QString::fromLatin1(JournalTimeText(step.offset));
        case 1:
            return QString::fromLatin1(JournalByteText(CommandByte(step.command)));
        case 2:
            return QString::fromUtf8(
                CommandWord(step.command).data(), static_cast<qsizetype>(CommandWord(step.command).size()));
        default:
            return {};
        }
    }

private:
    const std::vector<ReplayStep>& drive_;
    QStringList titles_;
};

namespace {

// Rows of one height and no measuring of their contents, so that a long session scrolls at once; each
// column at least as wide as its title, which the default width cuts in Japanese. The widths it takes.
int SetUpTable(QTableView* table)
{
    table->verticalHeader()->setVisible(false);
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 4);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QHeaderView* header = table->horizontalHeader();
    int width = 0;
    for (int column = 0; column < header->count(); ++column) {
        header->resizeSection(column, std::max(header->sectionSize(column), header->sectionSizeHint(column)));
        width += header->sectionSize(column);
    }
    return width;
}

} // namespace

JournalWindow::JournalWindow(
    DriveJournal& journal, DriveCore& core, const DriveTimer& timer, ReadyForReplay ready, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , journal_(journal)
    , core_(core)
    , timer_(timer)
    , ready_(std::move(ready))
    , model_(new JournalModel(journal, this))
    , table_(new QTableView(this))
    , replay_(new QPushButton(JournalWindowWord(JournalWord::Replay), this))
    , driveLine_(new QLabel(this))
    , savedLine_(new QLabel(this))
    , report_(new QLabel(this))
    , driveModel_(new DriveModel(drive_, this))
    , driveTable_(new QTableView(this))
    , refresh_(new QTimer(this))
{
    setObjectName(QStringLiteral("Journal"));
    setWindowTitle(JournalWindowWord(JournalWord::Title));
    table_->setObjectName(QStringLiteral("JournalRows"));
    table_->setModel(model_);
    const int columns = SetUpTable(table_);
    driveTable_->setObjectName(QStringLiteral("JournalDriveRows"));
    driveTable_->setModel(driveModel_);
    SetUpTable(driveTable_);
    driveTable_->hide();
    // Every column in view at the start, the scroll bar's room and the frames' included.
    resize(
        std::max(720, columns + table_->verticalScrollBar()->sizeHint().width() + 4 * table_->frameWidth() + 40), 480);

    auto* save = new QPushButton(JournalWindowWord(JournalWord::Save), this);
    save->setObjectName(QStringLiteral("JournalSave"));
    auto* open = new QPushButton(JournalWindowWord(JournalWord::Open), this);
    open->setObjectName(QStringLiteral("JournalOpen"));
    auto* clear = new QPushButton(JournalWindowWord(JournalWord::Clear), this);
    clear->setObjectName(QStringLiteral("JournalClear"));
    replay_->setObjectName(QStringLiteral("JournalReplay"));
    replay_->setEnabled(false);
    replay_->installEventFilter(this);
    driveLine_->setObjectName(QStringLiteral("JournalDrive"));
    driveLine_->setTextFormat(Qt::PlainText);
    savedLine_->setObjectName(QStringLiteral("JournalSaved"));
    savedLine_->setTextFormat(Qt::PlainText);
    report_->setObjectName(QStringLiteral("JournalReport"));
    report_->setTextFormat(Qt::PlainText);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(save);
    buttons->addWidget(open);
    buttons->addWidget(replay_);
    buttons->addStretch();
    buttons->addWidget(clear);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(savedLine_);
    layout->addWidget(driveLine_);
    layout->addWidget(report_);
    auto* tables = new QSplitter(Qt::Vertical, this);
    tables->addWidget(table_);
    tables->addWidget(driveTable_);
    tables->setStretchFactor(0, 3);
    tables->setStretchFactor(1, 1);
    layout->addWidget(tables);

    refresh_->setSingleShot(true);
    refresh_->setInterval(100);
    connect(refresh_, &QTimer::timeout, this, [this] {
        // New rows mean a repaint of the table, which takes milliseconds on the one thread that also
        // sends: never just before a byte is due, but just after it has gone.
        if (const auto next = timer_.NextWake()) {
            const auto until = std::chrono::ceil<std::chrono::milliseconds>(*next - DriveClock::now());
            if (until < kRoomToPaint) {
                refresh_->start(std::max(until, std::chrono::milliseconds::zero()) + std::chrono::milliseconds(2));
                return;
            }
        }
        const bool atEnd = table_->verticalScrollBar() == nullptr || !table_->isVisible()
            || table_->verticalScrollBar()->value() == table_->verticalScrollBar()->maximum();
        model_->CatchUp();
        if (atEnd) {
            table_->scrollToBottom();
        }
    });

    connect(save, &QPushButton::clicked, this, [this] {
        const QString path = files_.SaveName(this, JournalWindowWord(JournalWord::SaveTitle),
            QStringLiteral("走行記録.csv"), JournalWindowWord(JournalWord::FileKinds));
        if (!path.isEmpty()) {
            SaveTo(path);
        }
    });
    connect(open, &QPushButton::clicked, this, [this] {
        const QString path =
            files_.OpenName(this, JournalWindowWord(JournalWord::OpenTitle), JournalWindowWord(JournalWord::FileKinds));
        if (!path.isEmpty()) {
            OpenDrive(path);
        }
    });
    connect(clear, &QPushButton::clicked, this, [this] {
        journal_.clear();
        model_->CatchUp();
        report_->clear();
    });
    // The mouse held on 再生: a button's own pressed and released.
    connect(replay_, &QPushButton::pressed, this, &JournalWindow::StartReplay);
    connect(replay_, &QPushButton::released, this, [this] { core_.LetGoOfReplay(); });
}

JournalWindow::~JournalWindow() = default;

void JournalWindow::RowsAdded()
{
    // A running timer already covers the new rows, so a burst of calls ends in one update. A
    // hidden window skips the work, and showEvent() catches up later.
    if (isVisible() && !refresh_->isActive()) {
        refresh_->start();
    }
}

bool JournalWindow::OpenDrive(const QString& path)
{
    const JournalOpening opening = OpenJournal(path);
    if (opening.error) {
        Tell(JournalOpenFailedMessage(*opening.error));
        return false;
    }
    if (opening.reading.refusal) {
        Tell(JournalRefusalMessage(*opening.reading.refusal));
        return false;
    }
    files_.Used(path);
    drive_ = ReplayStepsOf(opening.reading.journal);
    driveModel_->Reset();
    driveTable_->setVisible(!drive_.empty());
    driveStartSpeed_ = opening.reading.journal.startSpeed();
    const auto length = drive_.empty() ? std::chrono::microseconds{} : drive_.back().offset;
    driveLine_->setText(OpenedDriveLine(QFileInfo(path).fileName(), drive_.size(), length, driveStartSpeed_));
    // The last replay's figures were another drive's.
    report_->clear();
    replay_->setEnabled(!drive_.empty());
    return true;
}

bool JournalWindow::SaveTo(const QString& path)
{
    if (const auto error = SaveJournal(journal_, path)) {
        Tell(JournalSaveFailedMessage(*error));
        return false;
    }
    files_.Used(path);
    savedLine_->setText(JournalSavedLine(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())));
    return true;
}

void JournalWindow::ShowReplayReport(const ReplaySchedule& replay)
{
    model_->CatchUp();
    const auto& lateness = replay.lateness();
    std::size_t step = 0;
    // The replay's first rows may have been let go meanwhile: their bytes' lateness goes with them.
    for (std::uint64_t number = replayFirstRow_; number < journal_.nextNumber() && step < lateness.size(); ++number) {
        const auto index = journal_.indexOf(number);
        if (!index) {
            continue;
        }
        const JournalRow each = journal_.at(*index);
        if (each.event == JournalEvent::Sent && each.cause == SendCause::Replay) {
            model_->SetLateness(number, lateness[step++]);
        }
    }
    const LatenessReport report = replay.report();
    report_->setText(ReplayReportLine(
        replay.sentCount(), replay.size(), report.p50, report.worst, replay.state() == ReplayState::Stopped));
}

void JournalWindow::SetMessageSink(std::function<void(const QString&)> sink)
{
    messageSink_ = std::move(sink);
}

int JournalWindow::ShownRows() const
{
    // What the table shows, which can be fewer rows than the journal holds until the next
    // CatchUp().
    return model_->Shown();
}

void JournalWindow::changeEvent(QEvent* event)
{
    // 再生 held in a window that is no longer the operator's: its release may never come here.
    if ((event->type() == QEvent::ActivationChange && !isActiveWindow())
        || (event->type() == QEvent::WindowStateChange && isMinimized())) {
        core_.LetGoOfReplay();
    }
    QWidget::changeEvent(event);
}

void JournalWindow::hideEvent(QHideEvent* event)
{
    // Runs at every hiding, whether or not a replay is held, so LetGoOfReplay() has to bear being
    // called with none under way.
    core_.LetGoOfReplay();
    QWidget::hideEvent(event);
}

void JournalWindow::showEvent(QShowEvent* event)
{
    // Takes in what RowsAdded() passed over while the window was hidden.
    model_->CatchUp();
    table_->scrollToBottom();
    QWidget::showEvent(event);
}

bool JournalWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Space or Enter held on a focused 再生 holds it down as the mouse does. The button's own Space
    // would start the replay again at every repeat that X reports as a plain press (with detectable
    // auto-repeat, which Qt 6.4 does not mark as a repeat): a press while it is down is no new hold.
    if (watched == replay_ && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Space || key->key() == Qt::Key_Select || key->key() == Qt::Key_Return
            || key->key() == Qt::Key_Enter) {
            if (!key->isAutoRepeat() && replay_->isEnabled()) {
                const bool down = event->type() == QEvent::KeyPress;
                if (down != replay_->isDown()) {
                    replay_->setDown(down);
                    if (down) {
                        StartReplay();
                    } else {
                        core_.LetGoOfReplay();
                    }
                }
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void JournalWindow::StartReplay()
{
    if (drive_.empty()) {
        return;
    }
    report_->clear();
    replayFirstRow_ = journal_.nextNumber();
    const ReplayMode mode = ready_(driveStartSpeed_);
    core_.StartReplay(drive_, mode, DriveClock::now());
}

void JournalWindow::Tell(const QString& message)
{
    if (messageSink_) {
        messageSink_(message);
    } else {
        QMessageBox box(QMessageBox::Warning, JournalWindowWord(JournalWord::Title), KeepQuotesWhole(message),
            QMessageBox::Ok, this);
        box.setTextFormat(Qt::PlainText);
        // Blocks until the operator answers, so OpenDrive() and SaveTo() return false only after
        // the box is closed.
        box.exec();
    }
}

} // namespace vorelin
