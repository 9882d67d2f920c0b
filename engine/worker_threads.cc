/*
 * Starts worker threads for shared work and runs the first share on the calling thread.
 */
#include "engine/worker_threads.h"

#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace corrsum {

void runOnThreads(int threadCount, const std::function<void(int)>& work) {
  std::vector<std::thread> workers;
  try {
    workers.reserve(static_cast<std::size_t>(threadCount > 1 ? threadCount - 1 : 0));
  } catch (const std::bad_alloc&) {
    // Without room for the threads' handles the calling thread does it all.
  }
  // Stopping at capacity means emplace_back never reallocates, so a failed reserve leaves only
  // work(0).
  for (int w = 1; w < threadCount && workers.size() < workers.capacity(); ++w) {
    try {
      workers.emplace_back([&work, w] { work(w); });
    } catch (const std::system_error&) {
      break;
    } catch (const std::bad_alloc&) {
      break;
    }
  }
  // The calling thread works before it joins.
  work(0);
  for (std::thread& worker : workers) worker.join();
}

}  // namespace corrsum
