// Linux: the pad's evdev or hidraw node, opened beside SDL's own: each reader of a node gets every
// report, so ours only says when to let SDL read its copy.
#include "NodeWake.h"

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <utility>

namespace vorelin {

struct NodeWake::Node {
    Node(int fd_, std::function<void()> wake_, std::function<std::chrono::milliseconds()> spacing_)
        : fd(fd_)
        , notifier(fd_, QSocketNotifier::Read)
        , wake(std::move(wake_))
        , spacing(std::move(spacing_))
    {
        resume.setSingleShot(true);
        resume.setTimerType(Qt::PreciseTimer);
    }
    ~Node() { ::close(fd); }
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    void Reported()
    {
        // Ours emptied before SDL reads its copy: a report that comes after is one SDL has not read.
        std::array<char, 4096> discard{};
        ssize_t got = 0;
        while ((got = ::read(fd, discard.data(), discard.size())) > 0) { }
        const bool gone = got == 0 || (errno != EAGAIN && errno != EINTR);
        notifier.setEnabled(false);
        wake();
        // A node gone (the pad unplugged) stays readable for ever; SDL tells of the removal itself.
        if (!gone) {
            resume.start(spacing());
        }
    }

    int fd;
    QSocketNotifier notifier;
    QTimer resume;
    std::function<void()> wake;
    std::function<std::chrono::milliseconds()> spacing;
};

NodeWake::NodeWake(std::unique_ptr<Node> node)
    : node_(std::move(node))
{
    QObject::connect(
        &node_->notifier, &QSocketNotifier::activated, &node_->notifier, [node = node_.get()] { node->Reported(); });
    QObject::connect(
        &node_->resume, &QTimer::timeout, &node_->notifier, [node = node_.get()] { node->notifier.setEnabled(true); });
}

NodeWake::~NodeWake() = default;

std::unique_ptr<NodeWake> WakeOnNode(
    const char* path, std::function<void()> wake, std::function<std::chrono::milliseconds()> spacing)
{
    if (path == nullptr || *path == '\0') {
        return nullptr;
    }
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    auto node = std::make_unique<NodeWake::Node>(fd, std::move(wake), std::move(spacing));
    return std::make_unique<NodeWake>(std::move(node));
}

} // namespace vorelin
