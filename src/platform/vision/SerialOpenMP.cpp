#include "platform/vision/SerialOpenMP.h"

#include <dlfcn.h>
#include <omp.h>

#include <cstdio>
#include <cstdlib>

namespace {

using Region = void (*)(void*);

// Whether this thread's regions run inline, and the sections of the inline
// sections region it is in.
thread_local bool inlineRegions = false;
struct Sections {
  unsigned next, count;
};
thread_local Sections* inlineSections = nullptr;

// The OpenMP runtime's own entry point of that name (also when the runtime came
// in with a library opened locally); without one there is nothing to hand to.
template <class Function>
Function runtime(const char* name) {
  void* symbol = dlsym(RTLD_NEXT, name);
  if (!symbol) {
    if (void* library = dlopen("libgomp.so.1", RTLD_NOW | RTLD_NOLOAD)) symbol = dlsym(library, name);
  }
  if (!symbol) {
    std::fprintf(stderr, "OpenMP runtime entry %s not found\n", name);
    std::abort();
  }
  return reinterpret_cast<Function>(symbol);
}

// The sections of the inline region being run, for the extent of one region body.
class SectionsScope {
 public:
  explicit SectionsScope(Sections* sections) : outer_(inlineSections) { inlineSections = sections; }
  ~SectionsScope() { inlineSections = outer_; }
  SectionsScope(const SectionsScope&) = delete;
  SectionsScope& operator=(const SectionsScope&) = delete;

 private:
  Sections* outer_;
};

}  // namespace

// The runtime's entry points for the regions compiled code opens. These
// definitions come first in the process's symbol lookup, so Tesseract's calls
// reach them; they hand everything but an inline region to the runtime. They are
// seen outside this code (the kit builds with hidden visibility).
#pragma GCC visibility push(default)
extern "C" {

void GOMP_parallel(Region fn, void* data, unsigned threads, unsigned flags) {
  if (inlineRegions) {
    const SectionsScope none(nullptr);  // sections opened inside belong to the runtime
    return fn(data);
  }
  static const auto next = runtime<void (*)(Region, void*, unsigned, unsigned)>("GOMP_parallel");
  next(fn, data, threads, flags);
}

void GOMP_parallel_sections(Region fn, void* data, unsigned threads, unsigned count, unsigned flags) {
  if (inlineRegions) {
    Sections sections{1, count};
    const SectionsScope scope(&sections);
    return fn(data);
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

// The end of sections with a barrier: nothing to wait for in an inline region.
void GOMP_sections_end() {
  if (inlineSections) return;
  static const auto next = runtime<void (*)()>("GOMP_sections_end");
  next();
}

}  // extern "C"
#pragma GCC visibility pop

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
