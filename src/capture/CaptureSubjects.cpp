/*
 * Provides each stream as a function-local static, so the first call constructs it and every later
 * call returns that same object.
 */
#include "capture/CaptureSubjects.h"

namespace Quellora {

platform::PassthroughSubject<std::vector<DetectedObject>>& objectObservationsSubject() {
  static platform::PassthroughSubject<std::vector<DetectedObject>> subject;
  return subject;
}

platform::PassthroughSubject<std::monostate>& resetCaptureSessionSubject() {
  static platform::PassthroughSubject<std::monostate> subject;
  return subject;
}

}  // namespace Quellora
