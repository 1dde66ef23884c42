#pragma once

#include <functional>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include "chip/access/BACHandler.h"
#include "chip/access/NFCViewDisplayMessage.h"
#include "chip/access/ReadRequest.h"
#include "chip/lds/DataGroup.h"
#include "chip/lds/NFCPassportModel.h"
#include "chip/transport/TagReader.h"

namespace Quellora {

// The chip dialogue of one read: PACE or BAC, COM, DG14 with chip
// authentication, the other data groups with retries, active authentication.
// Strictly in order, on the caller's thread.
class ChipReadingSequence {
 public:
  using Show = std::function<void(const NFCViewDisplayMessage&)>;
  ChipReadingSequence(ReadRequest request, std::shared_ptr<TagReader> tagReader, Show show);
  // The filled model, before passive authentication.
  std::shared_ptr<NFCPassportModel> run();
  const std::shared_ptr<NFCPassportModel>& passport() const { return passport_; }

 private:
  void tryPACE();
  void doBACAuthentication();
  void readDataGroups();
  // The list of data groups COM names, COM itself and unknown names left out.
  std::vector<DataGroupId> dataGroupsListedIn(const DataGroup& com) const;
  void readChipAuthenticationGroup();
  // Chip authentication with the DG14 read; a failure marks it failed and runs BAC.
  void doChipAuthentication();
  void failChipAuthentication();
  // True when an answer under the chip-authentication keys has verified.
  bool chipAuthenticationProven() const;
  void recordChipAuthenticationProof();
  // One protected exchange under the chip-authentication keys when no answer proved them yet.
  void proveChipAuthentication();
  // BAC again after a failure; chip authentication is redone or failed, never carried over.
  void restartSession();
  // Fails the read when it holds no data group besides COM and SOD, or lacks a requested DG1.
  void ensureHolderDataRead() const;
  // Null when the group is dropped: the chip has no such file or refuses it.
  std::shared_ptr<DataGroup> readOptionalDataGroup(DataGroupId dgId);
  std::shared_ptr<DataGroup> readDataGroup(DataGroupId dgId);
  // Prepares the next attempt after `error`; false when there is none.
  bool recoverFrom(const ZUDIvevaravIrarazError& error, DataGroupId dgId);
  void doActiveAuthenticationIfNeccessary();
  void onProgress(int percent);

  ReadRequest request_;
  std::shared_ptr<TagReader> tagReader_;
  Show show_;
  std::shared_ptr<NFCPassportModel> passport_;
  std::optional<DataGroupId> currentlyReadingDataGroup_;
  std::unique_ptr<BACHandler> bacHandler_;
  bool wantsDG1_;
  std::shared_ptr<DataGroup> dg14_;
  // The session chip authentication installed, until a reset replaces it.
  std::shared_ptr<SecureMessaging> chipAuthSession_;
  std::exception_ptr lastSkipError_;  // the refusal of the last data group skipped
};

}  // namespace Quellora
