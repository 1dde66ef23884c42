#pragma once

namespace Quellora::platform::vision {

// Tesseract's LSTM asks OpenMP for teams of its own size; next to other busy
// threads their members spin waiting for each other and a read takes seconds.
// While this lives, the calling thread runs every region it enters alone: the
// kinds Tesseract opens (parallel, parallel sections) inline, as the runtime
// would give even a team of one its own start and a futex wake at its end (a
// region per time step of a line: about 13,000 system calls per ID-front
// read); any other kind with a team of one (no active levels). Both settings
// are this thread's own and are put back.
class SerialOpenMP {
 public:
  SerialOpenMP();
  ~SerialOpenMP();
  SerialOpenMP(const SerialOpenMP&) = delete;
  SerialOpenMP& operator=(const SerialOpenMP&) = delete;

 private:
  int levels_;
  bool wasInline_;
};

}  // namespace Quellora::platform::vision
