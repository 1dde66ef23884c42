/*
 * Shows every image override of a JSON record as a scrolling gallery, each slot loaded through
 * ImageOverrideManager. It starts a local reference service with test certificates, serves one PNG
 * from it and adds two custom keys pointing at that service: one served, one not. It resets the
 * loader onto a session pinned to the test authority. It then loads each tile once, waiting on the
 * main queue until all have answered, before runScreenDemo renders the gallery.
 */
#include "ImageOverrideGallery.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>
#include <opencv2/core.hpp>

#include "customization/ImageLoader.h"
#include "customization/ImageOverrideManager.h"
#include "customization/SDKAsyncImageView.h"
#include "platform/Services.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/imaging/ImageCodec.h"
#include "platform/imaging/PixelStore.h"
#include "platform/net/HTTPSession.h"
#include "platform/ui/Text.h"
#include "platform/ui/Views.h"
#include "service/PinningValidator.h"
#include "service/SecureSessionDelegate.h"
#include "testing/reference_service/ReferenceService.h"
#include "testing/reference_service/TestPKI.h"

namespace QuelloraHost {

using namespace Quellora::platform::ui;
using Quellora::ImageLoader;
using Quellora::ImageOverrideManager;
using Quellora::SDKAsyncImageView;
using Quellora::SDKImageOverrides;

namespace {
// Extra custom keys added to the record: the first points at the served PNG, the second at a path
// the service has no answer for.
constexpr const char* servedKey = "service_image";
constexpr const char* missingKey = "service_missing";

struct Tile {
  std::string key;
  std::string source;
};

struct Gallery {
  std::vector<Tile> tiles;

  // Each row shows a 72×72 async image for the key beside the key and its source, with the source
  // capped at two lines.
  View body(Ctx&) const {
    std::vector<View> rows;
    for (const Tile& tile : tiles) {
      SDKAsyncImageView image;
      image.imageKey = tile.key;
      rows.push_back(HStack({.spacing = 12}, {View(image).frame({.width = 72, .height = 72}),
                                              VStack({.alignment = Alignment::leading(), .spacing = 2},
                                                     {Text::verbatim(tile.key).font(Font::textStyle(TextStyle::headline)),
                                                      Text::verbatim(tile.source)
                                                          .font(Font::textStyle(TextStyle::caption))
                                                          .lineLimit(2)}),
                                              Spacer()}));
    }
    return ScrollView(VStack({.alignment = Alignment::leading(), .spacing = 12}, std::move(rows)).padding());
  }
};

SDKImageOverrides readRecord(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  // A missing file throws here, and a parse or decode error throws from the calls below; the
  // caller catches both and exits with 1.
  if (!in) throw std::runtime_error("cannot read " + file.string());
  return SDKImageOverrides::decode(nlohmann::json::parse(in));
}

// A 96-point square in the service's colours, as PNG.
std::vector<uint8_t> servedPNG() {
  const Quellora::platform::imaging::Image image(
      Quellora::platform::imaging::makeBitmap(cv::Mat(96, 96, CV_8UC4, cv::Scalar(32, 130, 245, 255))));
  return *Quellora::platform::imaging::ImageCodec::encodePNG(image);
}

// The loader's own settings, trusting only the service's test authority.
std::shared_ptr<Quellora::platform::HTTPSession> pinnedSession(const Quellora::testing::TestPKI& pki) {
  // Only the service's intermediate and root certificates are pinned.
  auto validator = std::make_shared<const Quellora::PinningValidator>(
      std::vector<Quellora::Bytes>{pki.intermediateCertificate(), pki.rootCertificate()});
  auto delegate = std::make_shared<const Quellora::SecureSessionDelegate>(
      std::vector<std::shared_ptr<const Quellora::CertificateValidating>>{validator}, std::nullopt);
  // The secure delegate's configuration is layered over ImageLoader's own session configuration.
  return Quellora::platform::HTTPSession::create(
      Quellora::SecureSessionDelegate::sessionConfiguration(delegate, ImageLoader::sessionConfiguration()));
}

std::vector<Tile> tilesOf(const SDKImageOverrides& record) {
  std::vector<Tile> tiles;
  for (const auto& [key, field] : ImageOverrideManager::slotFields()) {
    // Slots are read through member pointers, and unset slots are left out. The named slots come
    // first, then the custom overrides in map order.
    if (const auto& source = record.*field) tiles.push_back({key, *source});
  }
  for (const auto& [key, source] : record.customOverrides) tiles.push_back({key, source});
  return tiles;
}

// Loads each tile once through the manager and prints what came back.
void loadAll(const std::vector<Tile>& tiles) {
  auto queue = Quellora::platform::Services::current().mainQueue();
  size_t answered = 0;
  for (const Tile& tile : tiles) {
    // The callback captures answered by reference, which holds because runUntil below keeps this
    // function alive until every callback has run.
    ImageOverrideManager::shared().loadImage(tile.key, [&answered, key = tile.key](const ImageLoader::Result& result) {
      if (const auto* image = std::get_if<ImageLoader::Image>(&result)) {
        std::printf("  %s: image %gx%g\n", key.c_str(), image->size().width, image->size().height);
      } else {
        std::printf("  %s: failed: %s\n", key.c_str(), std::get<Quellora::ImageLoadingError>(result).what());
      }
      ++answered;
    });
  }
  // With no tiles this returns at once, since 0 answers already equal the tile count.
  queue->runUntil([&] { return answered == tiles.size(); });
}
}  // namespace

int runImageOverrideGallery(const std::filesystem::path& file, ScreenDemoOptions options) {
  std::optional<SDKImageOverrides> read;
  try {
    // The record is read before the service starts, so a bad file costs nothing.
    read = readRecord(file);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "image overrides: %s: %s\n", file.c_str(), error.what());
    return 1;
  }
  Quellora::testing::TestPKI pki;
  // A picture host: it asks for no client certificate, which the loader's session has none of.
  Quellora::testing::ReferenceService service({.server = pki.issueServerCertificate(),
                                               .clientAuthorities = {pki.rootCertificate()},
                                               .clientCertificates =
                                                   Quellora::testing::ReferenceService::ClientCertificates::notRequested});
  // Only served.png is scripted; missing.png has no scripted answer.
  service.script("images/served.png", Quellora::testing::ScriptedAnswer::bytes(200, servedPNG(), "image/png"));
  service.start();
  // The loader is reset onto the pinned session before any load, so every request goes through the
  // test authority's pins.
  ImageLoader::resetForTesting(pinnedSession(pki));
  SDKImageOverrides record = *read;
  record.customOverrides[servedKey] = service.url("images/served.png");
  record.customOverrides[missingKey] = service.url("images/missing.png");
  // Preloading is turned off, so images load only through loadAll and the gallery.
  record.preloadImages = false;
  // The configuration must be set before tilesOf and loadAll, which read the record and the
  // manager.
  ImageOverrideManager::shared().setConfiguration(record);

  const std::vector<Tile> tiles = tilesOf(record);
  std::printf("\nImage overrides from %s: %zu slots\n", file.c_str(), tiles.size());
  loadAll(tiles);
  options.minimumSeconds = std::max(options.minimumSeconds, 2.0);  // the 404 tile's second load
  const int status = runScreenDemo(View(Gallery{tiles}), options);
  // The service is stopped only after the screens have been rendered, since the gallery's images
  // may load from it during the run.
  service.stop();
  return status;
}

}  // namespace QuelloraHost
