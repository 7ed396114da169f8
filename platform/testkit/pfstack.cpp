// A thread with a stack of a chosen size for tests (pfstack.h), on the host's threads.
#include "pfstack.h"

#include <pthread.h>

namespace pftest {
namespace {

void* PfStackStart(void* body) {
  (*static_cast<const std::function<void()>*>(body))();
  return nullptr;
}

}  // namespace

bool RunOnStack(size_t bytes, const std::function<void()>& body) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  bool ok = pthread_attr_setstacksize(&attributes, bytes) == 0;
  pthread_t thread;
  ok = ok && pthread_create(&thread, &attributes, PfStackStart, const_cast<std::function<void()>*>(&body)) == 0;
  pthread_attr_destroy(&attributes);
  if (ok) pthread_join(thread, nullptr);
  return ok;
}

}  // namespace pftest
