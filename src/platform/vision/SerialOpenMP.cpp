#include "platform/vision/SerialOpenMP.h"

#include <dlfcn.h>
#include <omp.h>

namespace {

using Region = void (*)(void*);

// Whether this thread's regions run inline, and the sections of the inline
// sections region it is in.
thread_local bool inlineRegions = false;
struct Sections {
  unsigned next, count;
};
thread_local Sections* inlineSections = nullptr;

// The OpenMP runtime's own entry point of that name.
template <class Function>
Function runtime(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

// The runtime's entry points for the regions compiled code opens. These
// definitions come first in the process's symbol lookup, so Tesseract's calls
// reach them; they hand everything but an inline region to the runtime.
extern "C" {

void GOMP_parallel(Region fn, void* data, unsigned threads, unsigned flags) {
  if (inlineRegions) return fn(data);
  static const auto next = runtime<void (*)(Region, void*, unsigned, unsigned)>("GOMP_parallel");
  next(fn, data, threads, flags);
}

void GOMP_parallel_sections(Region fn, void* data, unsigned threads, unsigned count, unsigned flags) {
  if (inlineRegions) {
    Sections sections{1, count};
    Sections* const outer = inlineSections;
    inlineSections = &sections;
    fn(data);
    inlineSections = outer;
    return;
  }
  static const auto next =
      runtime<void (*)(Region, void*, unsigned, unsigned, unsigned)>("GOMP_parallel_sections");
  next(fn, data, threads, count, flags);
}

// The next section to run (numbered from 1), 0 when all have run.
unsigned GOMP_sections_next() {
  if (Sections* const sections = inlineSections) return sections->next <= sections->count ? sections->next++ : 0;
  static const auto next = runtime<unsigned (*)()>("GOMP_sections_next");
  return next();
}

void GOMP_sections_end_nowait() {
  if (inlineSections) return;
  static const auto next = runtime<void (*)()>("GOMP_sections_end_nowait");
  next();
}

}  // extern "C"

namespace Quellora::platform::vision {

// No active levels: a region that still reaches the runtime gets a team of one.
SerialOpenMP::SerialOpenMP() : levels_(omp_get_max_active_levels()), wasInline_(inlineRegions) {
  omp_set_max_active_levels(0);
  inlineRegions = true;
}

SerialOpenMP::~SerialOpenMP() {
  inlineRegions = wasInline_;
  omp_set_max_active_levels(levels_);
}

}  // namespace Quellora::platform::vision
