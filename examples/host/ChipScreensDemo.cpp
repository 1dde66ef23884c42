/*
 * Drives the chip-reading screen against a virtual test passport on the real clock and records it
 * as numbered PNG frames plus an index page. putOnVirtualReader puts the chip behind an in-process
 * NFC session provider and registers it with the shared services, so a PassportReader built on
 * those sessions talks to it. runUntil then pumps the main queue and the host, snapshotting
 * through Frames whenever the screen's status line changes. The scenarios share the Passport
 * singleton and ScanChipView's static NFC state, so both are reset between them, and the chip's
 * fault flag is set only for the failing series.
 */
#include "ChipScreensDemo.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DemoIndex.h"
#include "ScreenDemo.h"
#include "chip/access/PassportReader.h"
#include "chip/lds/NFCPassportModel.h"
#include "documents/MRZLineOrder.h"
#include "documents/Passport.h"
#include "platform/Services.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/nfc/InProcessSessionProvider.h"
#include "platform/nfc/NfcAvailability.h"
#include "platform/ui/ScreenHost.h"
#include "screens/passport/ScanChipIntroView.h"
#include "screens/passport/ScanChipRetryView.h"
#include "screens/passport/ScanChipView.h"
#include "testing/support/TemporaryFolder.h"
#include "testing/support/VirtualChipTag.h"
#include "testing/virtual_chip/TestPassport.h"

namespace QuelloraHost {

using namespace Quellora;
using namespace Quellora::platform::ui;

namespace {

// Pause between polls of the main queue so the wait loop does not spin; it also bounds how soon a
// status change is noticed.
constexpr auto idleWait = std::chrono::milliseconds(5);

class Frames {
 public:
  // The clock starts at construction, so each frame's time counts from when recording began.
  explicit Frames(std::filesystem::path out) : out_(std::move(out)), start_(std::chrono::steady_clock::now()) {}

  void write(ScreenHost& host, const std::string& name, const std::string& event) {
    // Numbering starts at 10, so names stay two digits and sort in order for the first 90 frames:
    // the first frame is chip-10-intro.png.
    const std::string file = "chip-" + std::to_string(frames_.size() + 10) + "-" + name + ".png";
    host.snapshot(out_ / file);
    frames_.push_back(
        describeFrame(host, file, std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count(), event));
  }
  const std::vector<DemoFrame>& frames() const { return frames_; }

 private:
  std::filesystem::path out_;
  std::chrono::steady_clock::time_point start_;
  std::vector<DemoFrame> frames_;
};

// Runs the main queue, writing a frame each time the status line changes, until
// `done` holds; false after `seconds`.
bool runUntil(ScreenHost& host, const ScanChipView& view, Frames& frames, const std::string& scenario,
              const std::function<bool()>& done, double seconds) {
  auto queue = platform::Services::current().mainQueue();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  std::string shown;
  while (std::chrono::steady_clock::now() < deadline) {
    // Queued work runs before the host settles, so state it changes is drawn before the status is
    // read and snapshotted.
    queue->runPending();
    host.runUntilIdle();
    const std::string status = view.state->nfcStatus.value();
    if (status != shown) {
      shown = status;
      // The frame name is the scenario plus the status with letters and digits lowercased, each
      // run of other characters turned into one dash, and trailing dashes dropped: "read-" with
      // "Hold near chip..." gives "read-hold-near-chip", and an empty status gives "read".
      std::string name = scenario;
      for (char c : status) {
        if (std::isalnum(static_cast<unsigned char>(c))) name += static_cast<char>(std::tolower(c));
        else if (name.back() != '-') name += '-';
      }
      while (name.back() == '-') name.pop_back();
      frames.write(host, name, status);
    }
    // The frame is written before this check, so the status reached at the end of a step is always
    // captured.
    if (done()) return true;
    std::this_thread::sleep_for(idleWait);
  }
  return false;
}

// Hosts a view once, lets it settle and writes one frame whose event text is its name.
void still(const View& view, Frames& frames, const std::string& name) {
  ScreenHost host(view);
  host.runUntilIdle();
  frames.write(host, name, name);
}

}  // namespace

namespace {
// The virtual chip answering over the air: each command waits its exchange time first.
class AirTimeTag final : public testing::VirtualChipTag {
 public:
  // An air time of 0 (the header's default) makes the tag answer at once.
  AirTimeTag(std::shared_ptr<testing::VirtualChip> chip, std::chrono::milliseconds airTime)
      : VirtualChipTag(std::move(chip)), airTime_(airTime) {}

  platform::ResponseAPDU sendCommand(const platform::CommandApdu& apdu) override {
    // Every command waits the whole air time before the chip sees it, so a read of many commands
    // takes that many multiples of it.
    std::this_thread::sleep_for(airTime_);
    return VirtualChipTag::sendCommand(apdu);
  }

 private:
  std::chrono::milliseconds airTime_;
};
}  // namespace

std::shared_ptr<platform::InProcessSessionProvider> putOnVirtualReader(std::shared_ptr<testing::VirtualChip> chip,
                                                                        std::chrono::milliseconds airTime) {
  // Each session the provider opens gets its own tag over the same chip, so fault flags set on the
  // chip reach every later session.
  auto sessions = std::make_shared<platform::InProcessSessionProvider>(
      [chip, airTime] { return std::make_shared<AirTimeTag>(chip, airTime); });
  // Registered on the shared services, so NFC checks made by the screens see the virtual chip as
  // available.
  platform::Services::current().setNfcAvailability(
      std::make_shared<platform::nfc::NfcAvailability>(platform::nfc::NfcAvailability::Mode::virtualChip, sessions));
  return sessions;
}

int runChipScreensDemo(const std::filesystem::path& out) {
  std::filesystem::create_directories(out);
  // The specimen MRZ is handled as two 44-character lines, split below at offsets 0 and 44.
  const std::string& mrz = testing::TestPassport::specimenMrz();
  const auto passport = testing::TestPassport::make(mrz);
  std::shared_ptr<testing::VirtualChip> chip = passport.chip();
  // The folder lives until the function returns, because every PassportReader made below checks
  // the signer chain against the master list written into it.
  const testing::TemporaryFolder folder("quellora-chip-demo");
  const auto masterList = folder.path() / "masterlist.pem";
  std::ofstream(masterList) << passport.masterListPem();
  const auto sessions = putOnVirtualReader(chip);
  Passport& record = Passport::shared();
  // The shared Passport record gets the parsed MRZ and a reset retry count before any ScanChipView
  // exists; its read result is what the summary below reports.
  record.setPassportMRZData(MRZLineOrder::parsePassportMRZWithLineOrder(mrz.substr(0, 44), mrz.substr(44, 44)));
  record.resetNFCRetryCount();

  Frames frames(out);
  still(View(ScanChipIntroView{}), frames, "intro");
  int completed = 0;
  bool allShown = true;
  // Each call builds a fresh screen with its own PassportReader over the same sessions; its
  // completion callback counts finished reads in `completed`, which the scenarios wait on.
  auto screen = [&] {
    return ScanChipView([&] { ++completed; }, [] {}, nullptr, "", std::make_shared<PassportReader>(masterList, sessions));
  };
  {
    // The view and host are destroyed when this block ends, before the NFC state is reset for the
    // next scenario.
    ScanChipView view = screen();
    ScreenHost host{View(view)};
    allShown &= runUntil(host, view, frames, "read-", [&] { return completed == 1; }, 30);
  }
  ScanChipView::resetNFCState();
  record.resetNFCRetryCount();
  {
    // With wrong response MACs the reads fail until the screen reports its attempts exhausted; the
    // flag is cleared before "Try NFC Again" so that retry succeeds and brings `completed` to 2.
    chip->faults().wrongResponseMac = true;
    ScanChipView view = screen();
    ScreenHost host{View(view)};
    allShown &= runUntil(host, view, frames, "fail-", [&] { return view.state->attemptsExhausted.value(); }, 30);
    chip->faults().wrongResponseMac = false;
    host.tap(host.find(byText("Try NFC Again")).one());
    allShown &= runUntil(host, view, frames, "again-", [&] { return completed == 2; }, 30);
  }
  ScanChipView::resetNFCState();
  // The retry screen drawn on its own with 2 and with 3 as its first argument; the second is the
  // one named exhausted.
  still(View(ScanChipRetryView(2, [] {}, [] {}, [] {})), frames, "failure-screen");
  still(View(ScanChipRetryView(3, [] {}, [] {}, [] {})), frames, "failure-screen-exhausted");
  // Null when no read stored a result, which makes the exit code 1 even when every step showed.
  const auto model = record.passportRFIDData();
  std::printf("Chip screens: %zu frames and index.html in %s; holder read: %s, signer chain %s\n", frames.frames().size(),
              out.string().c_str(), model ? "yes" : "no", model && model->passportCorrectlySigned() ? "verified" : "not verified");
  // Any step that timed out puts a single error line at the top of the index.
  writeDemoIndex(out, frames.frames(), allShown ? std::nullopt : std::optional<std::string>("a chip step did not finish"));
  return allShown && model ? 0 : 1;
}

}  // namespace QuelloraHost
