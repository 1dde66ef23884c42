// A host linked with libquellora.a that exits under the passport camera: it shows the
// passport page's camera preview over the camera source (QUELLORA_CAMERA_SOURCE) with
// the real picture analyses, and calls std::exit(0) from its main thread while the
// preview makes its Nth picture analysis (N the argument, default 1).
// As the static objects begin to go it prints whether an analysis still runs
// ("static objects go under an analysis") or not ("static objects go after the
// analyses"), how long after std::exit that was, and any analysis that starts after that.
// Usage: quellora_exit_under_camera [N]
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "platform/Services.h"
#include "platform/ui/ScreenHost.h"
#include "platform/vision/OpenCVVisionBackend.h"
#include "screens/document/PassportReaderView.h"

namespace {

using namespace Quellora;
namespace vision = platform::vision;

std::atomic<int> analysesStarted = 0;
std::atomic<int> analysesRunning = 0;
std::atomic<bool> staticsGoing = false;
std::chrono::steady_clock::time_point exitCalled;

// One analysis, counted while it runs.
struct Running {
  Running() {
    if (staticsGoing) std::fputs("an analysis started after static objects began to go\n", stderr);
    ++analysesRunning;
    ++analysesStarted;
  }
  ~Running() { --analysesRunning; }
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;
};

// The real analyses, counted.
class WatchedVision final : public vision::VisionBackend {
 public:
  std::vector<vision::FaceObservation> detectFaces(const platform::imaging::Image& picture) override {
    Running running;
    return real_.detectFaces(picture);
  }
  std::vector<vision::RectangleObservation> detectDocuments(const platform::imaging::Image& picture) override {
    Running running;
    return real_.detectDocuments(picture);
  }
  std::vector<vision::BarcodeObservation> detectBarcodes(const platform::imaging::Image& picture) override {
    Running running;
    return real_.detectBarcodes(picture);
  }
  std::vector<vision::TextObservation> recognizeText(const platform::imaging::Image& picture,
                                                     const vision::TextRecognitionOptions& options) override {
    Running running;
    return real_.recognizeText(picture, options);
  }

 private:
  vision::OpenCVVisionBackend real_;
};

// Made just before the exit, so it is the first static object to go.
struct FirstStaticToGo {
  ~FirstStaticToGo() {
    staticsGoing = true;
    std::fputs(analysesRunning > 0 ? "static objects go under an analysis\n" : "static objects go after the analyses\n",
               stderr);
    const auto waited = std::chrono::steady_clock::now() - exitCalled;
    std::fprintf(stderr, "%lld ms after std::exit\n",
                 static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(waited).count()));
  }
};

}  // namespace

int main(int argc, char** argv) {
  const int exitUnder = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
  platform::Services::current().setVision(std::make_shared<WatchedVision>());
  PassportReaderView preview{.hintText = platform::ui::Binding<std::string>::constant(""),
                             .instructionText = platform::ui::Binding<std::string>::constant(""),
                             .isProcessingComplete = platform::ui::Binding<bool>::constant(false)};
  platform::ui::ScreenHost host(platform::ui::View(preview), {.size = platform::ui::Size{393, 852}});
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (analysesStarted < exitUnder || analysesRunning == 0) {
    if (std::chrono::steady_clock::now() > giveUp) {
      std::fprintf(stderr, "the passport camera made %d analyses in 30 s\n", analysesStarted.load());
      return 1;
    }
    host.runUntilIdle();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  static FirstStaticToGo first;
  std::printf("exiting under analysis %d\n", analysesStarted.load());
  std::fflush(stdout);
  exitCalled = std::chrono::steady_clock::now();
  std::exit(0);
}
