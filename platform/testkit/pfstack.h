// Runs a piece of a test on a thread whose stack is of a given size, as the system's engines run on
// the environment's threads (1 MB each): a recursion that a limit should stop shows as a crash of
// the test instead of passing on the main thread's larger stack.
#pragma once

#include <cstddef>
#include <functional>

namespace pftest {

constexpr size_t kThreadStack = 1 << 20;

// Runs `body` on a new thread with a stack of `bytes` and waits for it; false when no such thread
// could be started.
bool RunOnStack(size_t bytes, const std::function<void()>& body);

}  // namespace pftest
