#include "DocumentScreensDemo.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/Services.h"
#include "platform/camera/CameraSystem.h"
#include "platform/camera/CaptureDevice.h"
#include "platform/camera/FramePixels.h"
#include "platform/camera/FrameSource.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/imaging/ImageCodec.h"
#include "platform/imaging/PixelStore.h"
#include "platform/ui/Ctx.h"
#include "platform/ui/ScreenHost.h"
#include "platform/ui/Text.h"
#include "platform/ui/Views.h"
#include "screens/document/ScanIDFrontView.h"
#include "screens/document/ScanIDIntroView.h"
#include "screens/document/ScanPassportIntroView.h"
#include "screens/document/ScanPassportView.h"
#include "screens/document/SelectDocumentTypeView.h"

namespace QuelloraHost {
using namespace Quellora;
using namespace Quellora::platform::ui;
namespace camera = Quellora::platform::camera;

namespace {
enum Step { choice, idIntro, idFront, backIntro, idBack, passportIntro, passportScan, done };
const char* const kStepNames[] = {"choice", "id-intro", "id-front", "back-intro", "id-back", "passport-intro", "passport-scan", "done"};
constexpr int kFramesPerPicture = 30;  // about a second at the camera's rate

// The pictures a capture step films, each for a while, round and round.
class Pictures {
 public:
  void set(std::vector<cv::Mat> pictures) {
    std::lock_guard lock(mutex_);
    pictures_ = std::move(pictures);
  }
  std::vector<cv::Mat> get() const {
    std::lock_guard lock(mutex_);
    return pictures_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<cv::Mat> pictures_;
};

class PictureSource final : public camera::FrameSource {
 public:
  explicit PictureSource(std::vector<cv::Mat> pictures) : pictures_(std::move(pictures)) {}
  camera::SourceItem next() override {
    if (pictures_.empty()) return camera::SourceItem::gap();
    const size_t index = (count_++ / kFramesPerPicture) % pictures_.size();
    return camera::SourceItem::of(camera::makeFrame(pictures_[index]));
  }

 private:
  std::vector<cv::Mat> pictures_;
  size_t count_ = 0;
};

// The readable pictures of the folder whose names hold `word`, smallest first (the
// document far away before the close, sharp ones).
std::vector<cv::Mat> picturesNamed(const std::vector<std::filesystem::path>& files, const std::string& word) {
  std::vector<cv::Mat> found;
  for (const auto& file : files) {
    if (file.filename().string().find(word) == std::string::npos) continue;
    const auto picture = platform::imaging::ImageCodec::readFile(file, platform::imaging::ImageCodec::cameraFrameBudget);
    if (!picture) {
      std::fprintf(stderr, "frames: skipping %s: not a readable image\n", file.string().c_str());
      continue;
    }
    cv::Mat bgr;  // as camera frames are, converted once
    cv::cvtColor(platform::imaging::matOf(*picture->bitmap()), bgr, cv::COLOR_BGRA2BGR);
    found.push_back(bgr);
  }
  std::stable_sort(found.begin(), found.end(), [](const cv::Mat& a, const cv::Mat& b) { return a.total() < b.total(); });
  return found;
}

struct Flow {
  std::shared_ptr<std::optional<StateHandle<int>>> step = std::make_shared<std::optional<StateHandle<int>>>();
  View body(Ctx& ctx) const {
    auto current = ctx.state<int>("step", choice);
    *step = current;
    auto go = [current](int next) mutable { return [current, next]() mutable { current.set(next); }; };
    switch (current.get()) {
      case choice:
        return SelectDocumentTypeView{[current](QuelloraVerificationView::DocumentType type) mutable {
                                        current.set(type == QuelloraVerificationView::DocumentType::photoID ? idIntro : passportIntro);
                                      },
                                      {}};
      case idIntro: return ScanIDIntroView{go(idFront), go(choice)};
      case idFront: return ScanIDFrontView{go(backIntro), go(idIntro)};
      case backIntro: return ScanIDBackIntroView{go(idBack), go(idFront)};
      case idBack: return ScanIDBackView{go(done), go(backIntro)};
      case passportIntro: return ScanPassportIntroView{go(passportScan), go(choice)};
      case passportScan: return ScanPassportView{go(done), go(passportIntro)};
      default: return Text::verbatim("Captured").font(Font::system(28, FontWeight::bold));
    }
  }
};

class Driver {
 public:
  Driver(ScreenHost& host, const Flow& flow, std::filesystem::path out) : host_(host), flow_(flow), out_(std::move(out)) {}

  int step() const { return (*flow_.step)->get(); }

  void snapshot(const std::string& event) {
    host_.sample();
    char name[96];
    std::snprintf(name, sizeof name, "%03d-%s-%s.png", count_++, kStepNames[step()], event.c_str());
    host_.snapshot(out_ / name);
    std::printf("  %s\n", name);
  }

  // Runs the main queue until the step moves on, writing a frame about every half second.
  bool runUntilStepLeaves(double seconds) {
    const int from = step();
    const auto start = std::chrono::steady_clock::now();
    auto last = start;
    auto main = platform::Services::current().mainQueue();
    while (step() == from) {
      main->runPending();
      host_.runUntilIdle();
      const auto now = std::chrono::steady_clock::now();
      if (now - last >= std::chrono::milliseconds(500)) {
        snapshot("live");
        last = now;
      }
      if (now - start > std::chrono::duration<double>(seconds)) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }

  void tapText(const std::string& text) { host_.tap(host_.find(byText(text)).one()); }

 private:
  ScreenHost& host_;
  const Flow& flow_;
  std::filesystem::path out_;
  int count_ = 0;
};

std::string kitText(const std::string& key) { return platform::Services::current().kitBundle()->localizedString(key); }
}  // namespace

void filmPictures(std::vector<cv::Mat> pictures) {
  auto filmed = std::make_shared<Pictures>();
  filmed->set(std::move(pictures));
  for (const auto& device : platform::Services::current().camera()->devices())
    device->setFrameSource([filmed] { return std::make_unique<PictureSource>(filmed->get()); });
}

int runDocumentScreensDemo(const std::filesystem::path& frames, const std::string& document, const std::filesystem::path& out) {
  std::error_code error;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(frames, error))
    if (entry.is_regular_file()) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  const bool passport = document == "passport";
  const std::vector<std::string> words = passport ? std::vector<std::string>{"passport"} : std::vector<std::string>{"front", "back"};
  std::vector<std::vector<cv::Mat>> pictures;
  for (const auto& word : words) {
    pictures.push_back(picturesNamed(files, word));
    if (pictures.back().empty()) {
      std::fprintf(stderr, "frames: %s holds no readable image whose name contains \"%s\"\n", frames.string().c_str(), word.c_str());
      return 1;
    }
  }
  std::filesystem::create_directories(out, error);
  if (error) {
    std::fprintf(stderr, "frames: cannot make %s: %s\n", out.string().c_str(), error.message().c_str());
    return 1;
  }

  auto filmed = std::make_shared<Pictures>();
  for (const auto& device : platform::Services::current().camera()->devices())
    device->setFrameSource([filmed] { return std::make_unique<PictureSource>(filmed->get()); });

  Flow flow;
  ScreenHost host{View(flow)};
  Driver driver(host, flow, out);
  host.runUntilIdle();
  driver.snapshot("shown");
  driver.tapText(kitText(passport ? "document_docType_passportLabel" : "document_docType_stateIdLabel"));
  host.runUntilIdle();
  driver.snapshot("shown");
  size_t capture = 0;
  for (const char* next : passport ? std::vector<const char*>{"passport_intro_nextButtonLabel"}
                                   : std::vector<const char*>{"document_intro_nextButtonLabel", "document_back_nextButtonLabel"}) {
    filmed->set(pictures[capture++]);
    driver.tapText(kitText(next));
    host.runUntilIdle();
    driver.snapshot("shown");
    if (!driver.runUntilStepLeaves(90)) {
      std::fprintf(stderr, "frames: no frame of the %s step validated within 90 s\n", kStepNames[driver.step()]);
      return 1;
    }
    driver.snapshot("shown");
  }
  return 0;
}

}  // namespace QuelloraHost
