// Pauses and resumes the leak check around code whose allocations are not
// ours to report (a platform library's start-up blocks). In a build without
// the leak checker both are empty, so the tests build and link in every
// configuration.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define QV_TEST_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define QV_TEST_LEAK_CHECK 1
#endif
#endif

#ifdef QV_TEST_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

namespace qv::test {

inline void PauseLeakCheck() {
#ifdef QV_TEST_LEAK_CHECK
  __lsan_disable();
#endif
}

inline void ResumeLeakCheck() {
#ifdef QV_TEST_LEAK_CHECK
  __lsan_enable();
#endif
}

}  // namespace qv::test
