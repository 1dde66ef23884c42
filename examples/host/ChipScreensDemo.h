#pragma once

#include <chrono>

#include <filesystem>
#include <memory>

namespace Quellora::testing {
class VirtualChip;
}  // namespace Quellora::testing
namespace Quellora::platform {
class InProcessSessionProvider;
}  // namespace Quellora::platform

namespace QuelloraHost {

// Makes NFC available with `chip` on the in-process reader, each command taking
// `airTime` as a phone's radio exchange does; the reader's sessions.
std::shared_ptr<Quellora::platform::InProcessSessionProvider> putOnVirtualReader(
    std::shared_ptr<Quellora::testing::VirtualChip> chip, std::chrono::milliseconds airTime = {});

// The chip step's screens on the real clock against the virtual chip of the
// test passport: the intro, a read that succeeds, a series that fails (the
// chip's answers carry a wrong MAC) through both retries to exhaustion, then
// "Try NFC Again" succeeding, and the failure screen. Writes a PNG per change of
// the status line and index.html into `out`. Returns 0 when every step showed.
int runChipScreensDemo(const std::filesystem::path& out);

}  // namespace QuelloraHost
