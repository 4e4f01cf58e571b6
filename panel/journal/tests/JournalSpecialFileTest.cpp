// Opening a journal that is no regular file, on Linux: a FIFO, a folder, a device.
#include "JournalFile.h"
#include "JournalWords.h"
#include "Messages.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>

namespace vorelin {
namespace {

using namespace std::chrono_literals;

QString Q(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// A FIFO would hold open() until someone writes to it, and the panel with it (no signal could end it
// then): anything but a regular file is refused before it is opened.
TEST(JournalFile, AnythingButARegularFileIsRefusedWithoutOpeningIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath(Q("走行記録.csv"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString& path : {fifo, dir.path(), Q("/dev/null")}) {
        auto opening = std::async(std::launch::async, [&path] { return OpenJournal(path); });
        const bool answered = opening.wait_for(5s) == std::future_status::ready;
        if (!answered) {
            // Let the blocked open go, so that the test ends to say so.
            const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
            ASSERT_GE(writer, 0);
            ::close(writer);
        }
        const JournalOpening result = opening.get();
        EXPECT_TRUE(answered) << path.toStdString() << ": opening it waited";
        ASSERT_TRUE(result.error) << path.toStdString();
        EXPECT_TRUE(result.error->notAFile) << path.toStdString();
        const QString message = JournalOpenFailedMessage(*result.error);
        EXPECT_TRUE(message.contains(path)) << message.toStdString();
        EXPECT_TRUE(message.contains(Q("ふつうのファイルではない"))) << message.toStdString();
    }
}

} // namespace
} // namespace vorelin
