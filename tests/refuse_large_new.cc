// Loaded into one rank of corrsum-report-mpi with LD_PRELOAD: every C++
// allocation of CORRSUM_REFUSE_NEW_ABOVE bytes or more throws
// std::bad_alloc, as an exhausted node would, while MPI (which allocates
// with malloc) and the small allocations of reading the arguments and the
// file go on. So a rank can be made to run out of memory in the middle of
// its channels, the same way on every machine.
#include <cstdlib>
#include <new>

namespace {

std::size_t limit() {
  static const std::size_t bytes = [] {
    const char* text = std::getenv("CORRSUM_REFUSE_NEW_ABOVE");
    return text != nullptr ? static_cast<std::size_t>(std::strtoull(text, nullptr, 10)) : std::size_t{0};
  }();
  return bytes;
}

void* allocate(std::size_t size) {
  if (limit() > 0 && size >= limit()) throw std::bad_alloc();
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
