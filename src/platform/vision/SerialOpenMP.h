#pragma once

namespace Quellora::platform::vision {

// Tesseract's LSTM asks OpenMP for teams of its own size; next to other busy
// threads their members spin waiting for each other and a read takes seconds.
// While this lives, every region the calling thread enters gets a team of one,
// the calling thread itself (no active levels). The setting is this thread's
// own and is put back; the host's other threads keep their regions.
class SerialOpenMP {
 public:
  SerialOpenMP();
  ~SerialOpenMP();
  SerialOpenMP(const SerialOpenMP&) = delete;
  SerialOpenMP& operator=(const SerialOpenMP&) = delete;

 private:
  int levels_;
};

}  // namespace Quellora::platform::vision
