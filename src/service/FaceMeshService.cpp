/*
 * Builds a FaceMeshRequest from the app's client ids, the device's vendor identifier and model, a
 * fresh UTC timestamp and the caller's session key, then posts it to the environment's face-mesh
 * upload endpoint through one shared APIManager. Both public entry points lead into upload:
 * uploadFaceMesh sends mesh data with an optional photo, and uploadFaceImage sends empty mesh data
 * with a photo that must encode. A photo becomes a base64 string before the request is built. Each
 * outcome is logged under the upload's kind, and every error reaching the catch is rethrown
 * unchanged.
 */
#include "service/FaceMeshService.h"

#include "platform/Services.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/InternetDateTime.h"
#include "platform/device/DeviceInfo.h"
#include "platform/imaging/ImageCodec.h"
#include "quellora/AppConstants.h"
#include "quellora/LogManager.h"
#include "sdk/Utilities.h"
#include "service/APIError.h"
#include "service/APIManager.h"
#include "sdk/Base64.h"
#include "service/FaceMeshRequest.h"

namespace Quellora {

namespace {
// The source tag passed with every log line written by this service.
constexpr std::string_view kSource = "FaceMeshService";

// A function-local static, so the manager is built on first use (initialization is thread-safe in
// C++11 and later) and every upload reuses the same instance.
const APIManager& apiService() {
  static const APIManager manager;
  return manager;
}

// Encodes at FaceMeshService::jpegQuality, then base64. The result is absent when the codec yields
// no data, and each caller decides whether that is an error.
std::optional<std::string> base64JPEG(const platform::imaging::Image& image) {
  const auto jpeg = platform::imaging::ImageCodec::encodeJPEG(image, FaceMeshService::jpegQuality);
  return jpeg ? std::optional<std::string>(Base64::encode(*jpeg)) : std::nullopt;
}

// Joins the device model and system version, e.g. model "ModelA" and version "17.0" give "ModelA;
// iOS: 17.0".
std::string deviceModel() {
  const auto device = platform::Services::current().device();
  return device->model + "; iOS: " + device->systemVersion;
}
}  // namespace

FaceMeshResponse FaceMeshService::uploadFaceMesh(const std::string& key, const std::string& faceMeshData,
                                                 Environment environment,
                                                 const std::optional<platform::imaging::Image>& faceImage) {
  // A photo that fails to encode turns into nullopt here, so the mesh is still sent without a
  // photo instead of failing.
  return upload(key, faceMeshData, environment, faceImage ? base64JPEG(*faceImage) : std::nullopt, "face mesh",
                "Mesh ID: ");
}

FaceMeshResponse FaceMeshService::uploadFaceImage(const std::string& key, const platform::imaging::Image& image,
                                                  Environment environment) {
  // Unlike uploadFaceMesh, this path needs the photo, so an encode failure stops it before any
  // request is built.
  const auto encoded = base64JPEG(image);
  if (!encoded) throw APIError::invalidData();
  // Empty mesh data is what marks the request as photo-only. The two labels only change the log
  // text.
  return upload(key, "", environment, encoded, "face image", "Record ID: ");
}

FaceMeshResponse FaceMeshService::upload(const std::string& key, const std::string& faceMeshData,
                                         Environment environment, const std::optional<std::string>& faceImageBase64,
                                         const std::string& what, const std::string& idLabel) {
  // Every field is filled on each call; nothing is cached between uploads, so the device id, model
  // and timestamp are read fresh each time.
  FaceMeshRequest request;
  request.clientId = AppConstants::clientId();
  request.clientGroupId = AppConstants::clientGroupId();
  // Falls back to the literal "unknown" when the platform has no vendor identifier.
  request.deviceId = platform::Services::current().device()->identifierForVendor.value_or("unknown");
  request.sessionKey = key;
  request.faceMeshData = faceMeshData;
  request.faceImageBase64 = faceImageBase64;
  // Taken when the request is built, not when the server receives it.
  request.timestamp = generateTimestamp();
  request.deviceModel = deviceModel();
  // The URL is resolved after the request is filled. When it cannot be built, invalidData is
  // thrown and no network call is made.
  const auto url = Utilities::buildEndpointURL(ServiceTypes::FaceMeshUpload, environment);
  if (!url) throw APIError::invalidData();
  // This block only logs. Errors thrown before it, from encoding or from URL building, are not
  // logged here.
  try {
    FaceMeshResponse response = apiService().uploadFaceMesh(*url, request);
    logDebug("Successfully uploaded " + what + " to Lambda/DynamoDB!", kSource);
    // Logs the label with the mesh id, or "N/A" when the reply carries none, e.g. "Record ID:
    // N/A".
    logDebug(idLabel + response.meshId.value_or("N/A"), kSource);
    return response;
  } catch (const std::exception& error) {
    // Catches any std::exception just to log its message with the upload's kind.
    logError("Error uploading " + what + " to Lambda: " + error.what(), kSource);
    // A bare throw rethrows the same exception object, so callers still see its original type,
    // such as an APIError.
    throw;
  }
}

// Formats the platform clock's current time with internetDateTime. The layout the header promises
// comes from that function.
std::string FaceMeshService::generateTimestamp() {
  return platform::internetDateTime(platform::Services::current().clock()->now());
}

}  // namespace Quellora
