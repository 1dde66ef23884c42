// The demo host: configures the kit the way an application would, shows what
// it made of the configuration and, with --pinned-call, posts once to the
// registration endpoint over the pinned TLS session. With --enrol it waits for
// the client certificate configure enrols in the background and shows its subject.
// With --approvals it runs a test push, its answer, a decision, an Okta
// registration and account authentication against the service.
// With --read-chip it reads a test passport through the kit's chip reader.
// With --camera SOURCE it runs the kit's camera engine over a frame source.
// With --read-barcode FILE it reads the PDF417 code of a picture.
// With --screens OUT it only hosts the screens and writes their frames and an
// index.html into OUT (see ScreenDemo.h).
// With --analyze-passport PAGE it validates a passport page picture as the page
// scan does, and --read-chip then reads a virtual chip of the same MRZ with its key.
// With --themes OUT it draws a sample screen with each built-in theme into OUT.
// With --analyze-id FRONT BACK it validates two pictures of a licence; with
// --camera, --document id makes the shared state ID record the engine's document.
// With --verify PAGE FACE it submits a verification and authenticates the member.
// With --more-screens OUT it hosts the screens no flow run reaches (see MoreScreensDemo.h).
// The kit's own console and system log lines go to a file named at the end (FILE with
// QUELLORA_KIT_LOG=FILE, else demo.log in the output folder or a temporary file), so
// standard output shows only the host's own lines; with --verbose they show inline.
#include <openssl/x509.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "ApprovalDemo.h"
#include "AuthScreensDemo.h"
#include "BarcodeDemo.h"
#include "CameraDemo.h"
#include "ChipDemo.h"
#include "ChipScreensDemo.h"
#include "ComponentGallery.h"
#include "CustomizationDemo.h"
#include "FaceScreensDemo.h"
#include "FlowScreensDemo.h"
#include "HomeScreensDemo.h"
#include "DocumentScreensDemo.h"
#include "SampleScreen.h"
#include "ScreenDemo.h"
#include "PassportDemo.h"
#include "VerificationDemo.h"
#include "IdDemo.h"
#include "KitLog.h"
#include "MoreScreensDemo.h"
#include "ImageOverrideGallery.h"
#include "ThemeSamples.h"
#include "chip/crypto/X509Wrapper.h"
#include "platform/Services.h"
#include "platform/foundation/DispatchQueue.h"
#include "quellora/AppConstants.h"
#include "quellora/Error.h"
#include "quellora/LogManager.h"
#include "quellora/QuelloraSDK.h"
#include "sdk/Utilities.h"
#include "service/APIManager.h"
#include "service/CertificateKeychainItems.h"
#include "service/CertificateManager.h"
#include "service/HostResponse.h"
#include "service/KeychainHelper.h"

namespace {
// Everything the command line can set. The defaults are what a run without flags uses: sandbox
// with the templates and domains shown. Optional fields stay empty unless their flag is given, and
// run checks them in a fixed order to pick one mode.
struct Options {
  Quellora::Environment environment = Quellora::Environment::sandbox;
  std::string mobileTemplate = "https://mobile.#env#.#domain#";
  std::string mobileDomain = "quellora.com";
  std::string registrationTemplate = "https://registration.#env#.#domain#";
  std::string registrationDomain = "quellora.com";
  bool pinnedCall = false;
  bool enrol = false;
  bool readChip = false;
  bool approvals = false;
  bool sampleScreen = false;  // --sample: the UI layer's sample screen instead of the verification flow
  bool verbose = false;  // --verbose: the kit's log lines inline
  // Given to the chip reader; absent, the test passport on the virtual chip is read.
  std::optional<std::string> mrzKey;
  std::optional<std::string> cameraSource;
  std::optional<std::string> barcodeFile;
  // Created by the first of --screens, --taps or --seconds; `out` stays empty until --screens
  // names it, which run treats as a usage error or, for the plain flow screens, as no screens at
  // all.
  std::optional<QuelloraHost::ScreenDemoOptions> screens;
  std::optional<QuelloraHost::AuthScreens> authScreens;
  std::optional<std::string> passportPage;
  std::optional<std::string> themes;
  std::optional<std::string> chipScreens;
  std::optional<std::string> moreScreens;
  std::optional<std::string> gallery;
  // Used only together with --gallery.
  std::optional<std::string> orientation;
  std::optional<std::string> imageOverrides;
  // Theme and config are each optional paths; either one switches --screens to the customization
  // demo, and without --screens they are applied before configure.
  QuelloraHost::CustomizationFiles customization;
  std::optional<std::pair<std::string, std::string>> idPictures;
  // Empty means not given; the frames demo then uses "id".
  std::string cameraDocument;
  std::optional<std::pair<std::string, std::string>> verifyPictures;
  std::optional<std::string> faceScript;
  std::optional<std::string> frames;
  // Default folder for --frames output; outputFolder also uses it to place the default log.
  std::string framesOut = "document-screens";
};

// Prints to standard error; callers return 2 after it.
void usage() {
  std::fprintf(stderr,
               "usage: quellora_host [--environment RAW] [--mobile-template T] [--mobile-domain D]\n"
               "                     [--registration-template T] [--registration-domain D] [--pinned-call]\n"
               "                     [--enrol] [--approvals] [--read-chip [--mrz-key KEY]] [--camera SOURCE [--document id]]\n"
               "                     [--read-barcode FILE] [--analyze-passport PAGE [--read-chip]]\n"
               "                     [--analyze-id FRONT BACK] [--verify PAGE FACE]\n"
               "       quellora_host --screens OUT [--taps FILE]   (splash, demo home, verification flow, authentication)\n"
               "       quellora_host --screens OUT --sample [--taps FILE] [--seconds N] [--image-overrides FILE]\n"
               "                     [--theme FILE] [--config FILE]\n"
               "       quellora_host --screens OUT --approval|--authenticate [--mobile-template T] [--registration-template T]\n"
               "       quellora_host --themes OUT\n"
               "       quellora_host --screens OUT --face-script FILE   (intro, scan, complete or retry)\n"
               "       quellora_host --chip-screens OUT  (the chip step's screens over the virtual chip)\n"
               "       quellora_host --more-screens OUT [--mobile-template T] [--registration-template T]\n"
               "                     (splash, Okta entry, verification details, decision results, authentication request)\n"
               "       quellora_host --gallery OUT [--orientation NAME]  (each shared component's states)\n"
               "       quellora_host --frames DIR [--document id|passport] [--frames-out OUT]\n"
               "Every form takes --verbose: the kit's own log lines show inline. Without it they go to\n"
               "the file QUELLORA_KIT_LOG names, else to demo.log in the output folder (a temporary file\n"
               "when there is none or it lies in the source tree), named at the end; error lines also\n"
               "reach standard error.\n"
               "RAW is an environment raw value: development, production, qa, staging, sandbox,\n"
               "dev, prod, qa-env, stage, sandbox-env. --pinned-call posts once to the registration\n"
               "endpoint, pinned to the kit's resource api-cert-chain.pem. --enrol waits for the\n"
               "client certificate enrolment configure starts and shows the certificate's subject.\n"
               "--approvals asks for a test push, answers it, sends a decision, registers a test\n"
               "Okta user and runs account authentication.\n"
               "--read-chip reads a test passport from the virtual chip and shows the holder and\n"
               "the outcomes of access control and of chip, active and passive authentication; with\n"
               "--mrz-key (document number, birth and expiry dates with check digits) it reads a real\n"
               "passport on a PC/SC reader when one is present.\n"
               "--camera runs the camera engine over SOURCE (a video, an image folder or %%03d pattern,\n"
               "or v4l2:N) and prints the published frames and metadata hand-offs; QUELLORA_DEVICE_MODEL=\n"
               "iPhone13,2 takes the older-device path, which analyses frames and steps the zoom;\n"
               "--document id hands the metadata to the shared state ID record and shows whether\n"
               "its barcode was processed.\n"
               "--read-barcode reads the PDF417 code of an ID back picture (PNG, JPEG) and shows the\n"
               "region recognised from it and the payload's length.\n"
               "--screens hosts the screens on the real clock and writes a PNG per update (every\n"
               "100 ms while an animation runs) and index.html into OUT; --taps runs a JSON Lines\n"
               "script of {\"at\": seconds, \"tap\": \"text\" or \"#testId\"} or {\"at\": s, \"type\": \"text\"};\n"
               "--seconds caps the run (default 60); --image-overrides hosts a gallery of the image\n"
               "overrides of FILE (SDKImageOverrides JSON) and of two HTTPS slots instead.\n"
               "--theme (a theme document) and --config (an SDK configuration JSON) go to the\n"
               "ThemeManager first; with --screens the demo then hosts its own sample in the theme's\n"
               "colours with texts looked up by key (examples/host/sample-theme.json, sample-config.json).\n"
               "With --approval the screens are the approval screen\n"
               "for a test push, approved after a scripted biometric success; with --authenticate the\n"
               "account authentication screen for DEMO-MEMBER-0001 (the service must know that member).\n"
               "--analyze-passport validates the passport page picture PAGE as the page scan does\n"
               "and shows the answer and the MRZ; with --read-chip it then reads a virtual-chip\n"
               "test passport of the same MRZ with the page's key and compares page and chip.\n"
               "--analyze-id validates two pictures (PNG or JPEG) as the licence front and back\n"
               "and shows both answers and the licence fields read from the barcode.\n"
               "--themes draws a sample screen with each built-in theme into OUT (theme-<brand>.png)\n"
               "and an index.html showing them side by side.\n"
               "--verify fills the passport page and face records from two pictures, submits a\n"
               "verification and authenticates the member it was given.\n");
}

// Walks the arguments once, in any order; a repeated flag overwrites the earlier value. The first
// unknown flag, missing value or refused value makes it return false, and main then prints usage
// and exits with 2.
bool parse(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    // Flags without a value are checked first, because every flag reaching the check further down
    // consumes the next argument.
    if (flag == "--pinned-call") {
      options.pinnedCall = true;
      continue;
    }
    if (flag == "--enrol") {
      options.enrol = true;
      continue;
    }
    if (flag == "--approval" || flag == "--authenticate") {
      options.authScreens =
          flag == "--approval" ? QuelloraHost::AuthScreens::approval : QuelloraHost::AuthScreens::authenticate;
      continue;
    }
    if (flag == "--sample") {
      options.sampleScreen = true;
      continue;
    }
    if (flag == "--verbose") {
      options.verbose = true;
      continue;
    }
    if (flag == "--approvals") {
      options.approvals = true;
      continue;
    }
    if (flag == "--read-chip") {
      options.readChip = true;
      continue;
    }
    if (flag == "--verify") {
      // Needs two values: with `--verify a` as the last two arguments, argc is 3 and i is 1, so i
      // + 2 equals argc and the flag is refused.
      if (i + 2 >= argc) return false;
      options.verifyPictures = {argv[i + 1], argv[i + 2]};
      i += 2;
      continue;
    }
    if (flag == "--analyze-id") {
      if (i + 2 >= argc) return false;
      options.idPictures = {argv[i + 1], argv[i + 2]};
      i += 2;
      continue;
    }
    // --help lands here too and fails on purpose so usage is printed; any other flag that is last
    // has no value.
    if (flag == "--help" || i + 1 >= argc) return false;
    // Consumes the value, so the loop's ++i then moves past it.
    const std::string value = argv[++i];
    if (flag == "--environment") {
      // Only raw values the environment type knows are accepted; an unknown one prints its own
      // line before usage.
      auto environment = Quellora::fromRawValue<Quellora::Environment>(value);
      if (!environment) {
        std::fprintf(stderr, "unknown environment: %s\n", value.c_str());
        return false;
      }
      options.environment = *environment;
    } else if (flag == "--camera") {
      options.cameraSource = value;
    } else if (flag == "--read-barcode") {
      options.barcodeFile = value;
    } else if (flag == "--theme") {
      options.customization.theme = value;
    } else if (flag == "--config") {
      options.customization.config = value;
    } else if (flag == "--image-overrides") {
      options.imageOverrides = value;
    } else if (flag == "--face-script") {
      options.faceScript = value;
    } else if (flag == "--themes") {
      options.themes = value;
    } else if (flag == "--chip-screens") {
      options.chipScreens = value;
    } else if (flag == "--more-screens") {
      options.moreScreens = value;
    } else if (flag == "--gallery") {
      options.gallery = value;
    } else if (flag == "--orientation") {
      options.orientation = value;
    } else if (flag == "--frames") {
      options.frames = value;
    } else if (flag == "--frames-out") {
      options.framesOut = value;
    } else if (flag == "--screens") {
      // Any of the three screen flags creates the options on first use, so --taps or --seconds may
      // come before --screens.
      if (!options.screens) options.screens.emplace();
      options.screens->out = value;
    } else if (flag == "--taps") {
      if (!options.screens) options.screens.emplace();
      options.screens->taps = value;
    } else if (flag == "--seconds") {
      if (!options.screens) options.screens.emplace();
      char* end = nullptr;
      // strtod must consume the whole value and yield a positive number: "2.5" passes, "2s" stops
      // at 's' and is refused, and "0" or "nan" fail the `seconds > 0` test.
      const double seconds = std::strtod(value.c_str(), &end);
      if (end == value.c_str() || *end != '\0' || !(seconds > 0)) return false;
      options.screens->seconds = seconds;
    } else if (flag == "--analyze-passport") {
      options.passportPage = value;
    } else if (flag == "--document") {
      // Only these two values are accepted; the value goes to the camera and frames demos.
      if (value != "id" && value != "passport") return false;
      options.cameraDocument = value;
    } else if (flag == "--mrz-key") {
      options.mrzKey = value;
    } else if (flag == "--mobile-template") {
      options.mobileTemplate = value;
    } else if (flag == "--mobile-domain") {
      options.mobileDomain = value;
    } else if (flag == "--registration-template") {
      options.registrationTemplate = value;
    } else if (flag == "--registration-domain") {
      options.registrationDomain = value;
    } else {
      // An unknown flag with a value refuses the whole command line.
      return false;
    }
  }
  return true;
}
// Any HTTP status shows that the server passed pinning; 200 decodes the reply.
bool makePinnedCall(Quellora::Environment environment) {
  // Builds the LoadCertificate endpoint for the configured environment; an absent result means the
  // URL did not parse.
  const auto url = Quellora::Utilities::buildEndpointURL(Quellora::ServiceTypes::LoadCertificate, environment);
  if (!url) {
    std::printf("\nPinned call: the registration URL does not parse\n");
    return false;
  }
  std::printf("\nPinned call: POST %s\n", url->absoluteString().c_str());
  try {
    // Posts the device id; the lambda turns a bare status code into a HostResponse whose message
    // is "HTTP <status>", and any exception from the request is caught below and counts as a
    // failed call.
    const auto reply = Quellora::APIManager().makeRequest<Quellora::HostResponse>(
        *url, {{"deviceId", Quellora::Utilities::getDeviceId()}}, false, false, [](int64_t status) {
          return Quellora::HostResponse{status, "HTTP " + std::to_string(status), std::nullopt};
        });
    std::printf("  server accepted by pinning; reply statusCode %lld, message %s\n",
                static_cast<long long>(reply.statusCode), reply.message.value_or("(none)").c_str());
    return true;
  } catch (const std::exception& error) {
    std::printf("  failed: %s\n", error.what());
    return false;
  }
}
// The subject of the certificate stored for the environment, or absent.
std::optional<std::string> storedSubject(Quellora::Environment environment) {
  // The certificate is looked up under the environment's account in the legacy keychain service;
  // no data means none was stored.
  const auto items = Quellora::CertificateKeychainItems::forEnvironment(environment);
  const auto der =
      Quellora::KeychainHelper(std::string(Quellora::KeychainHelper::legacyService)).getData(items.certificateAccount);
  if (!der) return std::nullopt;
  // d2i_X509 advances the pointer it is given, so a separate cursor is passed; the unique_ptr
  // frees the parsed certificate after the subject has been read.
  const unsigned char* cursor = der->data();
  std::unique_ptr<X509, decltype(&X509_free)> certificate(d2i_X509(nullptr, &cursor, static_cast<long>(der->size())),
                                                          X509_free);
  const auto wrapper = Quellora::X509Wrapper::make(certificate.get());
  // An absent wrapper gives no subject.
  return wrapper ? wrapper->getSubjectName() : std::nullopt;
}

// Joins the enrolment configure started (or enrols) and shows what was stored.
bool showEnrolment(Quellora::Environment environment) {
  std::printf("\nEnrolment: client certificate for %s\n", std::string(Quellora::displayName(environment)).c_str());
  try {
    // Success means a readable subject is stored afterwards, not only that this call returned; any
    // exception counts as failure.
    Quellora::CertificateManager::shared().checkAndGenerateCertificate();
    const auto subject = storedSubject(environment);
    std::printf("  certificate subject: %s\n", subject.value_or("(unreadable)").c_str());
    return subject.has_value();
  } catch (const std::exception& error) {
    std::printf("  failed: %s\n", error.what());
    return false;
  }
}
// The folder the host writes its pictures into, if it writes any.
std::optional<std::filesystem::path> outputFolder(const Options& options) {
  // Screens come first, then the first set of themes, gallery, chip screens and more screens, then
  // the frames output folder, which always has a default.
  if (options.screens) return options.screens->out;
  // Pointers to the optional members let one loop test four of them in this order.
  for (const auto* folder : {&options.themes, &options.gallery, &options.chipScreens, &options.moreScreens}) {
    if (*folder) return **folder;
  }
  if (options.frames) return options.framesOut;
  return std::nullopt;
}

// Inline with --verbose, else the file QUELLORA_KIT_LOG names (appended to) or a default one.
std::unique_ptr<QuelloraHost::KitLog> openKitLog(const Options& options) {
  // --verbose takes precedence over QUELLORA_KIT_LOG, and an empty variable counts as unset.
  if (options.verbose) return std::make_unique<QuelloraHost::KitLog>();
  const char* named = std::getenv("QUELLORA_KIT_LOG");
  // Only the named file is appended to; the default path is opened with false for that argument.
  if (named && *named) return std::make_unique<QuelloraHost::KitLog>(named, true);
  // The output folder is absent for modes that write no pictures, and the source tree is passed
  // alongside it.
  return std::make_unique<QuelloraHost::KitLog>(QuelloraHost::defaultKitLogPath(outputFolder(options), QUELLORA_SOURCE_TREE),
                                                false);
}

// Picks the mode in a fixed order: picture modes that need no configured kit return first, then
// the customized screen demos, then the kit is configured and the modes needing it run. Any
// remaining demo flags then run one after another, and the result is 0 only when each of them that
// ran succeeded.
int run(const Options& options, QuelloraHost::KitLog& kitLog) {
  if (options.chipScreens) return QuelloraHost::runChipScreensDemo(*options.chipScreens);
  if (options.themes) {
    // An exception while writing becomes status 1 with a message on standard error.
    try {
      return QuelloraHost::writeThemeSamples(*options.themes);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "themes: %s\n", error.what());
      return 1;
    }
  }
  if (options.gallery) return QuelloraHost::writeComponentGallery(*options.gallery, options.orientation);
  if (options.frames) {
    try {
      return QuelloraHost::runDocumentScreensDemo(
          *options.frames, options.cameraDocument.empty() ? "id" : options.cameraDocument, options.framesOut);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "frames: %s\n", error.what());
      return 1;
    }
  }
  // --approval and --authenticate need --screens OUT; without it the run is a usage error with
  // status 2.
  if (options.authScreens && (!options.screens || options.screens->out.empty())) {
    usage();
    return 2;
  }
  // The flow screens are the plain --screens run: no auth screens, sample, theme, config, image
  // overrides or face script.
  const bool flowScreens = options.screens && !options.authScreens && !options.sampleScreen &&
                           !options.customization.theme && !options.customization.config && !options.imageOverrides &&
                           !options.faceScript;
  // Every other --screens form runs before configure. Theme or config comes first, then image
  // overrides, then the face script; reaching the last return means --sample was given.
  if (options.screens && !options.authScreens && !flowScreens) {
    if (options.screens->out.empty()) {
      usage();
      return 2;
    }
    try {
      if (options.customization.theme || options.customization.config) {
        return QuelloraHost::runCustomizationDemo(options.customization, *options.screens);
      }
      if (options.imageOverrides) return QuelloraHost::runImageOverrideGallery(*options.imageOverrides, *options.screens);
      if (options.faceScript) return QuelloraHost::runFaceScreensDemo(*options.faceScript, options.screens->out);
      return QuelloraHost::runScreenDemo(QuelloraHost::SampleScreen{}, *options.screens);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "screens: %s\n", error.what());
      return 1;
    }
  }
  // Without --screens, a theme or config is applied before configure, and a failed apply ends the
  // run with 1.
  if ((options.customization.theme || options.customization.config) &&
      !QuelloraHost::applyCustomization(options.customization)) {
    return 1;
  }
  using Quellora::AppConstants;
  auto& sdk = Quellora::QuelloraSDK::shared();
  try {
    // Only Quellora::Error is caught here; any other exception from configure leaves run.
    sdk.configure(options.environment, options.mobileTemplate, options.mobileDomain, options.registrationTemplate,
                  options.registrationDomain, 1001, 2002, false);
  } catch (const Quellora::Error&) {
    return 1;  // no folder for the kit's data: configure's error line has reached standard error
  }
  // Runs what configure queued on the main queue, so it has run before the URLs below are printed.
  Quellora::platform::Services::current().mainQueue()->runPending();

  std::printf("\nQuellora SDK %s, environment %s (%s)\n", std::string(Quellora::QuelloraSDK::version).c_str(),
              std::string(Quellora::displayName(sdk.environment())).c_str(),
              std::string(Quellora::rawValue(sdk.environment())).c_str());
  std::printf("  verification     %s\n", AppConstants::verificationBaseUrl().c_str());
  std::printf("  authentication   %s\n", AppConstants::authenticationBaseUrl().c_str());
  std::printf("  approval request %s\n", AppConstants::approvalRequestUrl().c_str());
  std::printf("  approval answer  %s\n", AppConstants::approvalResponseUrl().c_str());
  std::printf("  registration     %s\n", AppConstants::loadCertificateUrl().c_str());
  // The flow screens need the configured kit, so they run here; with an empty out they are skipped
  // and the demos below run.
  if (flowScreens && !options.screens->out.empty()) return QuelloraHost::runHomeScreensDemo(*options.screens);
  if (options.moreScreens) return QuelloraHost::runMoreScreensDemo(*options.moreScreens);
  // The member id is fixed, so the service must already know it.
  if (options.authScreens) {
    return QuelloraHost::runAuthScreensDemo(*options.authScreens, *options.screens, "DEMO-MEMBER-0001");
  }
  // Each demo runs only when its flag is set and counts as success otherwise; all are evaluated
  // before the result is formed, so one failure does not skip the rest.
  const bool called = !options.pinnedCall || makePinnedCall(sdk.environment());
  const bool enrolled = !options.enrol || showEnrolment(sdk.environment());
  const bool approved = !options.approvals || runApprovalDemo();
  // With a page, readChip only says whether the page analysis goes on to a chip read; without one,
  // --read-chip runs the chip reader with the optional MRZ key.
  const bool chipRead = options.passportPage ? analyzePassportDemo(*options.passportPage, options.readChip)
                                             : !options.readChip || readChipDemo(options.mrzKey);
  const bool idValid = !options.idPictures || analyzeIdDemo(options.idPictures->first, options.idPictures->second);
  const bool filmed = !options.cameraSource || runCameraDemo(*options.cameraSource, options.cameraDocument);
  const bool barcodeRead = !options.barcodeFile || readBarcodeDemo(*options.barcodeFile);
  const bool verified =
      !options.verifyPictures || runVerificationDemo(options.verifyPictures->first, options.verifyPictures->second);
  // Drains work the demos posted, so the exported log written next includes it.
  Quellora::platform::Services::current().mainQueue()->runPending();
  kitLog.write("\nExported log:\n" + Quellora::LogManager::shared().exportLogs());
  return called && enrolled && approved && chipRead && idValid && filmed && barcodeRead && verified ? 0 : 1;
}
}  // namespace

// Argument errors return 2, a kit log that cannot be opened returns 1, otherwise run's status; the
// kit log's closing text is printed last, after the run.
int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, options)) {
    usage();
    return 2;
  }
  std::unique_ptr<QuelloraHost::KitLog> kitLog;
  // Opening the log may throw; its message goes to standard error and no demo runs.
  try {
    kitLog = openKitLog(options);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  const int status = run(options, *kitLog);
  std::printf("%s", kitLog->finish().c_str());
  return status;
}
