// Wakes the pad reader when a pad's own device node has a report, instead of a timer: a pad that
// reports only on change then costs nothing while it rests, and its reports are read as they come.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace vorelin {

class NodeWake {
public:
    struct Node;

    explicit NodeWake(std::unique_ptr<Node> node);
    ~NodeWake();
    NodeWake(const NodeWake&) = delete;
    NodeWake& operator=(const NodeWake&) = delete;

private:
    std::unique_ptr<Node> node_;
};

// `wake` runs, in the event loop of the calling thread, when the node at `path` has something to read, but never
// sooner than `spacing()` after the last time, so that a pad that reports all the time wakes the
// reader no more often than a timer would. Nothing (and the reader keeps its timer) where the pad has
// no node the panel may read: a virtual pad, a node without the right to read it, or Windows.
[[nodiscard]] std::unique_ptr<NodeWake> WakeOnNode(
    const char* path, std::function<void()> wake, std::function<std::chrono::milliseconds()> spacing);

} // namespace vorelin
