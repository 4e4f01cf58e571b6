// Windows: SDL reads its pads through interfaces that give no handle to wait on; the reader keeps its timer.
#include "NodeWake.h"

#include <utility>

namespace vorelin {

struct NodeWake::Node { };

NodeWake::NodeWake(std::unique_ptr<Node> node)
    : node_(std::move(node))
{
}

NodeWake::~NodeWake() = default;

std::unique_ptr<NodeWake> WakeOnNode(
    const char* /*path*/, std::function<void()> /*wake*/, std::function<std::chrono::milliseconds()> /*spacing*/)
{
    return nullptr;
}

} // namespace vorelin
