/*
 * Drives the document capture screens headlessly while every simulated camera films pictures from
 * a folder. Flow picks the screen for the current step. On each move it calls its entered hook
 * before setting the new step, and the runner uses that hook to swap the camera's pictures and
 * restart the wait that gates each tap. A tap script of localized button texts is written into the
 * output folder. runScreenDemo then plays it until Flow reports done or the run's time ends. Flow
 * keeps the step it last rendered in a shared slot, so the runner can read it from outside the
 * view.
 */
#include "DocumentScreensDemo.h"

#include <opencv2/imgproc.hpp>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <vector>

#include "ScreenDemo.h"
#include "platform/Services.h"
#include "platform/camera/CameraSystem.h"
#include "platform/camera/CaptureDevice.h"
#include "platform/camera/FramePixels.h"
#include "platform/camera/FrameSource.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Clock.h"
#include "platform/imaging/ImageCodec.h"
#include "platform/imaging/PixelStore.h"
#include "platform/ui/Ctx.h"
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
// The enumerators' order matches kStepNames, and the Flow state stores them as plain ints.
enum Step { choice, idIntro, idFront, backIntro, idBack, passportIntro, passportScan, done };
// Indexed by a Step value to name the step that never validated; it must stay in the enum's order.
const char* const kStepNames[] = {"choice", "id-intro", "id-front", "back-intro", "id-back", "passport-intro", "passport-scan", "done"};
constexpr int kFramesPerPicture = 30;  // about a second at the camera's rate
constexpr double kShownBeforeTap = 2;    // each screen shows this long before its button is tapped (an intro's animation plays)
constexpr double kLongestRun = 200;      // the captures validate well within this

// Films the pictures, each for a while, round and round.
class PictureSource final : public camera::FrameSource {
 public:
  explicit PictureSource(std::vector<cv::Mat> pictures) : pictures_(std::move(pictures)) {}
  // Each call yields one frame, and every picture is held for kFramesPerPicture calls. With three
  // pictures, call 65 gives 65/30 = 2 (the third), and call 95 gives 3 % 3 = 0 (the first again).
  // An empty list yields a gap instead of a frame.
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
    // The decoded bitmap is BGRA, so it is converted to three-channel BGR once here and not on
    // every filmed frame.
    cv::cvtColor(platform::imaging::matOf(*picture->bitmap()), bgr, cv::COLOR_BGRA2BGR);
    found.push_back(bgr);
  }
  // The sort compares pixel counts only, and stable_sort keeps equal-sized pictures in the
  // caller's order, which is the sorted file-name order.
  std::stable_sort(found.begin(), found.end(), [](const cv::Mat& a, const cv::Mat& b) { return a.total() < b.total(); });
  return found;
}

// The screens of one document path; entering a capture step films its pictures.
struct Flow {
  std::function<void(int)> entered;
  // Held through a shared_ptr so every copy of the Flow, including the one inside the View, shares
  // one slot. The runner's now() therefore sees the step the rendered copy stored.
  std::shared_ptr<std::optional<StateHandle<int>>> step = std::make_shared<std::optional<StateHandle<int>>>();
  View body(Ctx& ctx) const {
    // A missing state starts at choice. Each render stores its handle into the shared slot.
    auto current = ctx.state<int>("step", choice);
    *step = current;
    // The entered hook runs before the step changes, so the camera is already filming the new
    // pictures when the capture screen appears.
    auto enter = [current, entered = entered](int next) mutable {
      entered(next);
      current.set(next);
    };
    // Builds a no-argument callback that moves to `next`; each screen receives one for forward and
    // one for back.
    auto go = [enter](int next) { return [enter, next]() mutable { enter(next); }; };
    switch (current.get()) {
      case choice:
        // The photo ID choice leads to the ID intro; any other document type leads to the passport
        // intro.
        return SelectDocumentTypeView{[enter](QuelloraVerificationView::DocumentType type) mutable {
                                        enter(type == QuelloraVerificationView::DocumentType::photoID ? idIntro : passportIntro);
                                      },
                                      {}};
      case idIntro: return ScanIDIntroView{go(idFront), go(choice)};
      case idFront: return ScanIDFrontView{go(backIntro), go(idIntro)};
      case backIntro: return ScanIDBackIntroView{go(idBack), go(idFront)};
      case idBack: return ScanIDBackView{go(done), go(backIntro)};
      case passportIntro: return ScanPassportIntroView{go(passportScan), go(choice)};
      case passportScan: return ScanPassportView{go(done), go(passportIntro)};
      // Reached for done, and for any value outside the listed steps.
      default: return Text::verbatim("Captured").font(Font::system(28, FontWeight::bold));
    }
  }
  // Reads choice until the first render has stored a handle.
  int now() const { return *step ? (*step)->get() : choice; }
};

// Button texts come from the kit's localized strings, so the taps match what the screens show in
// the current language.
std::string kitText(const std::string& key) { return platform::Services::current().kitBundle()->localizedString(key); }

// The taps of one path: the document's choice, then each intro's next button (each waits for
// its screen to have been shown a while).
std::string tapLines(bool passport) {
  // The ID path needs three taps: the choice, the front intro and the back intro. The passport
  // path needs two. The capture screens themselves are not tapped.
  const std::vector<std::string> keys =
      passport ? std::vector<std::string>{"document_docType_passportLabel", "passport_intro_nextButtonLabel"}
               : std::vector<std::string>{"document_docType_stateIdLabel", "document_intro_nextButtonLabel",
                                          "document_back_nextButtonLabel"};
  std::string lines;
  // Each tap is one JSON object per line with `at` 0.
  for (const std::string& key : keys) lines += nlohmann::json{{"at", 0}, {"tap", kitText(key)}}.dump() + "\n";
  return lines;
}
}  // namespace

void filmPictures(std::vector<cv::Mat> pictures) {
  // Each device gets a factory that copies the pictures into a fresh PictureSource, whose count
  // starts at zero, so every new source begins at the first picture.
  for (const auto& device : platform::Services::current().camera()->devices())
    device->setFrameSource([pictures] { return std::make_unique<PictureSource>(pictures); });
}

int runDocumentScreensDemo(const std::filesystem::path& frames, const std::string& document, const std::filesystem::path& out) {
  // Without the kit's resources there are neither cameras nor texts to show.
  if (const auto missing = platform::Services::current().kitResourcesMissing()) {
    std::fprintf(stderr, "frames: %s\n", missing->c_str());
    return 1;
  }
  std::error_code error;
  std::vector<std::filesystem::path> files;
  // The error code keeps a missing or unreadable folder from throwing; no files are then found,
  // and the check below reports it.
  for (const auto& entry : std::filesystem::directory_iterator(frames, error))
    if (entry.is_regular_file()) files.push_back(entry.path());
  // Sorting by path makes the stable size sort in picturesNamed deterministic across file systems.
  std::sort(files.begin(), files.end());
  // Only the exact string "passport" selects the passport path; anything else runs the ID path.
  const bool passport = document == "passport";
  // pictures[0] holds the front or passport pictures and pictures[1] the back pictures, in this
  // order.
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

  auto clock = platform::Services::current().clock();
  platform::TimePoint stepShown = clock->now();
  Flow flow;
  // Every step, intros included, resets stepShown, so tapReady waits kShownBeforeTap seconds on
  // each screen.
  flow.entered = [&](int step) {
    if (step == idFront || step == passportScan) filmPictures(pictures[0]);
    if (step == idBack) filmPictures(pictures[1]);
    stepShown = clock->now();
  };
  ScreenDemoOptions options;
  options.out = out;
  options.taps = out / "taps.jsonl";
  // The temporary stream is closed at the end of this statement, so the whole script is on disk
  // before runScreenDemo reads it.
  std::ofstream(*options.taps) << tapLines(passport);
  options.seconds = kLongestRun;
  options.targetWait = kLongestRun;  // the next intro's button shows once a capture validates
  // A tap is allowed once the current screen has been shown for two seconds of clock time.
  options.tapReady = [&] { return clock->now() - stepShown >= std::chrono::duration<double>(kShownBeforeTap); };
  options.finished = [&] { return flow.now() == done; };
  const int status = runScreenDemo(View(flow), options);
  // Reaching done is required even if runScreenDemo returned 0, because the run may end by time
  // alone.
  if (flow.now() != done) {
    std::fprintf(stderr, "frames: no frame of the %s step validated within the run's %.0f s\n", kStepNames[flow.now()],
                 kLongestRun);
    return 1;
  }
  return status;
}

}  // namespace QuelloraHost
