// Loaded into the program under test with LD_PRELOAD: every attempt to
// start a thread is refused as a process limit would refuse it, so the
// program must count on the thread it has.
#include <pthread.h>

#include <cerrno>

extern "C" int pthread_create(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) { return EAGAIN; }
