// Work shared among threads that take their parts as they come free.
#pragma once

#include <functional>

namespace corrsum {

/// Runs work(w) for w = 1 .. threadCount - 1 on threads of their own and
/// work(0) on the calling thread, and returns when all have returned. A
/// thread that cannot be started (a process limit, no memory for its
/// stack) is left out, as are the ones after it: the work must be shared
/// through something the calls take from as they come free (a chunk
/// counter, say), so that the calling thread does whatever is left and the
/// result never depends on how many threads ran. With threadCount 3 and
/// the second thread refused: work(1) on a thread, work(0) here.
void runOnThreads(int threadCount, const std::function<void(int)>& work);

}  // namespace corrsum
