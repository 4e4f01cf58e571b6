// 「走行記録」: a view of the session's journal, which lives on with the panel when the window closes.
#include "JournalWindow.h"

#include "CommandWords.h"
#include "DriveJournal.h"
#include "JournalFile.h"
#include "Messages.h"

#include <QAbstractTableModel>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <unordered_map>
#include <utility>

namespace vorelin {

// Time enough for the journal's table to paint its new rows before the next byte is due.
constexpr std::chrono::milliseconds kRoomToPaint{25};

// The journal's rows as a table, grown in batches: the journal itself says nothing when it grows.
class JournalModel : public QAbstractTableModel {
public:
    explicit JournalModel(const DriveJournal& journal, QObject* parent)
        : QAbstractTableModel(parent)
        , journal_(journal)
        , titles_(JournalColumnTitles())
    {
    }

    // Takes in every row the journal has that the table does not show yet; a journal cleared
    // meanwhile starts the table afresh.
    void CatchUp()
    {
        const auto rows = static_cast<int>(journal_.size());
        if (rows < shown_) {
            beginResetModel();
            shown_ = rows;
            lateness_.clear();
            endResetModel();
            return;
        }
        if (rows > shown_) {
            beginInsertRows({}, shown_, rows - 1);
            shown_ = rows;
            endInsertRows();
        }
    }

    void SetLateness(std::size_t row, std::chrono::microseconds lateness)
    {
        lateness_[row] = lateness;
        if (row < static_cast<std::size_t>(shown_)) {
            const QModelIndex cell = index(static_cast<int>(row), kLatenessColumn);
            Q_EMIT dataChanged(cell, cell, {Qt::DisplayRole});
        }
    }

    [[nodiscard]] int Shown() const { return shown_; }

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
        const JournalRow row = journal_.at(static_cast<std::size_t>(index.row()));
        const bool sent = row.event == JournalEvent::Sent;
        const bool byte = sent || row.event == JournalEvent::Received;
        switch (index.column()) {
        case 0:
            return QString::fromLatin1(JournalTimeText(row.time));
        case 1:
            return JournalEventWord(row.event);
        case 2:
            return sent ? SendCauseWord(row.cause) : QString();
        case 3:
            return byte ? QString::fromLatin1(JournalByteText(row.byte)) : QString();
        case 4:
            return sent ? QString::fromUtf8(CommandWord(row.command).data(),
                              static_cast<qsizetype>(CommandWord(row.command).size()))
                        : QString();
        case 5:
            if (row.event == JournalEvent::Label || row.event == JournalEvent::Note) {
                return row.text;
            }
            if (!row.text.isEmpty()) {
                return row.text; // a connect's board, which names its port first
            }
            return byte || row.port == 0 ? QString() : QStringLiteral("COM%1").arg(row.port);
        case kLatenessColumn: {
            const auto late = lateness_.find(static_cast<std::size_t>(index.row()));
            return late == lateness_.end() ? QString()
                                           : QString::number(static_cast<double>(late->second.count()) / 1000.0, 'f', 2);
        }
        default:
            return {};
        }
    }

private:
    static constexpr int kLatenessColumn = 6;

    const DriveJournal& journal_;
    QStringList titles_;
    int shown_ = 0;
    std::unordered_map<std::size_t, std::chrono::microseconds> lateness_;
};

JournalWindow::JournalWindow(DriveJournal& journal, DriveCore& core, std::function<ReplayMode()> mode, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , journal_(journal)
    , core_(core)
    , mode_(std::move(mode))
    , model_(new JournalModel(journal, this))
    , table_(new QTableView(this))
    , replay_(new QPushButton(JournalWindowWord(JournalWord::Replay), this))
    , driveLine_(new QLabel(this))
    , report_(new QLabel(this))
    , refresh_(new QTimer(this))
{
    setObjectName(QStringLiteral("Journal"));
    setWindowTitle(JournalWindowWord(JournalWord::Title));
    resize(720, 480);

    table_->setObjectName(QStringLiteral("JournalRows"));
    table_->setModel(model_);
    table_->verticalHeader()->setVisible(false);
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 4);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows of one height and no measuring of their contents: a long session scrolls at once.
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);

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
    layout->addWidget(driveLine_);
    layout->addWidget(report_);
    layout->addWidget(table_);

    refresh_->setSingleShot(true);
    refresh_->setInterval(100);
    connect(refresh_, &QTimer::timeout, this, [this] {
        // New rows mean a repaint of the table, which takes milliseconds on the one thread that also
        // sends: never just before a byte is due, but just after it has gone.
        if (const auto next = core_.Deadline()) {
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
        const QString path = QFileDialog::getSaveFileName(this, JournalWindowWord(JournalWord::SaveTitle),
            QStringLiteral("走行記録.csv"), JournalWindowWord(JournalWord::FileKinds));
        if (!path.isEmpty()) {
            SaveTo(path);
        }
    });
    connect(open, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(
            this, JournalWindowWord(JournalWord::OpenTitle), {}, JournalWindowWord(JournalWord::FileKinds));
        if (!path.isEmpty()) {
            OpenDrive(path);
        }
    });
    connect(clear, &QPushButton::clicked, this, [this] {
        journal_.clear();
        model_->CatchUp();
        report_->clear();
    });
    // The mouse held on 再生, or Space held with it focused: a button's own pressed and released.
    connect(replay_, &QPushButton::pressed, this, &JournalWindow::StartReplay);
    connect(replay_, &QPushButton::released, this, [this] { core_.LetGoOfReplay(); });
}

JournalWindow::~JournalWindow() = default;

void JournalWindow::RowsAdded()
{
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
    drive_ = ReplayStepsOf(opening.reading.journal);
    const auto length = drive_.empty() ? std::chrono::microseconds{} : drive_.back().offset;
    driveLine_->setText(OpenedDriveLine(QFileInfo(path).fileName(), drive_.size(), length));
    replay_->setEnabled(!drive_.empty());
    return true;
}

bool JournalWindow::SaveTo(const QString& path)
{
    if (const auto error = SaveJournal(journal_, path)) {
        Tell(JournalSaveFailedMessage(*error));
        return false;
    }
    return true;
}

void JournalWindow::ShowReplayReport(const ReplaySchedule& replay)
{
    model_->CatchUp();
    const auto& lateness = replay.lateness();
    std::size_t step = 0;
    for (std::size_t row = replayFirstRow_; row < journal_.size() && step < lateness.size(); ++row) {
        const JournalRow each = journal_.at(row);
        if (each.event == JournalEvent::Sent && each.cause == SendCause::Replay) {
            model_->SetLateness(row, lateness[step++]);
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
    core_.LetGoOfReplay();
    QWidget::hideEvent(event);
}

void JournalWindow::showEvent(QShowEvent* event)
{
    model_->CatchUp();
    table_->scrollToBottom();
    QWidget::showEvent(event);
}

bool JournalWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Enter held on a focused 再生 holds it down as Space does.
    if (watched == replay_ && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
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
    replayFirstRow_ = journal_.size();
    core_.StartReplay(drive_, mode_(), DriveClock::now());
}

void JournalWindow::Tell(const QString& message)
{
    if (messageSink_) {
        messageSink_(message);
    } else {
        QMessageBox box(QMessageBox::Warning, JournalWindowWord(JournalWord::Title), KeepQuotesWhole(message),
            QMessageBox::Ok, this);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }
}

} // namespace vorelin
