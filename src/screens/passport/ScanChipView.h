#pragma once

#include <filesystem>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/View.h"
#include "screens/passport/NFCRetryGuard.h"
#include "screens/passport/ScanChipState.h"

namespace Quellora {

class NFCPassportModel;
class Passport;
class PassportReader;

// The passport chip step: reads the chip with the MRZ key of the shared passport
// record, one attempt at a time in the process, with automatic retries after a
// growing wait, a 30-second watchdog and, after three counted failures, the
// choice between a new series and going on without the chip. Leaving the
// screen (or a reset) ends the attempt, its watchdog and a pending retry.
struct ScanChipView {
  using Callback = std::function<void()>;

  ScanChipView();
  // `passportReader` absent: a new reader of the host bundle's "masterlist.pem"
  // over the platform's chip sessions.
  ScanChipView(Callback complete, Callback back, Callback retry, std::string progressText = "",
               std::shared_ptr<PassportReader> reader = nullptr);

  Callback onComplete;
  Callback onBack;
  Callback onRetry;  // kept, never called
  // When the MRZ key is missing or the chip refuses it: the flow returns to the
  // passport page capture. Absent: onBack.
  Callback onRescanPage;
  Passport* passport;  // the shared record
  std::optional<std::filesystem::path> masterListURL;
  std::shared_ptr<PassportReader> passportReader;
  // The screen's state; the body binds it to the screen's identity.
  std::shared_ptr<ScanChipState> state;

  platform::ui::View body(platform::ui::Ctx& ctx) const;

  void onAppear() const;
  void onDisappear() const;
  // One attempt: starts the read and returns; the attempt ends on a worker and the main queue.
  void asyncFunction() const;
  void manualRetry() const;
  static void resetNFCState();
  static double computeRetryDelay(int retryCount);

  // The process-wide guard and start flag.
  static NFCRetryGuard& retryGuard();
  static bool nfcStarted();

  // The host bundle's "masterlist" "pem", when it has one.
  static std::optional<std::filesystem::path> masterListLookup();
  // A reader of `masterList` over the platform's chip sessions; without a master
  // list it warns that passive authentication cannot check the signer chain.
  static std::shared_ptr<PassportReader> defaultReader(const std::optional<std::filesystem::path>& masterList);

 private:
  struct Attempt;
  // Posts an attempt that runs unless the screen was left or reset meanwhile.
  void launchAttempt() const;
  std::function<void()> attemptWhileCurrent() const;
  void startRead(const std::shared_ptr<Attempt>& attempt) const;
  void readOnWorker(const std::shared_ptr<Attempt>& attempt) const;
  void runRead(const std::shared_ptr<Attempt>& attempt) const;
  void checkTimeout(const std::shared_ptr<Attempt>& attempt) const;
  void handleSuccess(const Attempt& attempt, std::shared_ptr<NFCPassportModel> model) const;
  void handleError(const Attempt& attempt, std::exception_ptr error) const;
  void handleTimeout(const Attempt& attempt) const;
  void finishRead(const Attempt& attempt) const;
  void countFailure(const Attempt& attempt, bool afterTimeout) const;
  void scheduleRetry(double wait, uint64_t generation) const;
  void clearPageAndRescan() const;
};

}  // namespace Quellora
