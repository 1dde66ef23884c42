/*
 * Base fixture for capture tests: it resets the kit's log manager and sets debug level on
 * construction, and resets it again on destruction after draining the test services' main queue.
 * logged() and clearLog() drain the main queue first, so queued work runs before the log is read
 * or cleared. Two free helpers wrap OpenCV matrices as bitmap pictures.
 */
#include "tests/capture/CaptureTest.h"

#include "platform/imaging/PixelStore.h"
#include "quellora/LogManager.h"

namespace Quellora::test {

CaptureTest::CaptureTest() {
  LogManager::resetForTesting();
  LogManager::setLogLevel(LogLevel::debug);
}

CaptureTest::~CaptureTest() {
  services.drainMainQueue();
  LogManager::resetForTesting();
}

std::vector<std::string> CaptureTest::logged(const std::string& source) {
  services.drainMainQueue();
  std::vector<std::string> out;
  for (const auto& entry : LogManager::shared().logs()) {
    if (entry.source == source) out.push_back(entry.message);
  }
  return out;
}

void CaptureTest::clearLog() {
  services.drainMainQueue();
  LogManager::shared().clearLogs();
  services.drainMainQueue();
}

platform::imaging::Image solidPicture(cv::Size size, cv::Scalar bgra) {
  // The fill colour is given in BGRA channel order, as cv::Scalar is read for a CV_8UC4 matrix.
  return pictureOf(cv::Mat(size, CV_8UC4, bgra));
}

platform::imaging::Image pictureOf(const cv::Mat& pixels) {
  return platform::imaging::Image(platform::imaging::makeBitmap(pixels));
}

}  // namespace Quellora::test
