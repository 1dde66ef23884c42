/*
 * Stands in for the vision backend with scripted answers. The setters store observation lists and
 * per-request error messages under one mutex. Each detect or recognise call ignores its picture
 * and goes through answer, which counts the request and then either throws the stored error or
 * returns a copy of the stored list. The error and count arrays are indexed by the Request value:
 * four slots for the four kinds.
 */
#include "platform/vision/ScriptedVisionBackend.h"

namespace Quellora::platform::vision {

void ScriptedVisionBackend::setFaces(std::vector<FaceObservation> faces) {
  std::lock_guard lock(mutex_);
  faces_ = std::move(faces);
}

void ScriptedVisionBackend::setDocuments(std::vector<RectangleObservation> documents) {
  std::lock_guard lock(mutex_);
  documents_ = std::move(documents);
}

void ScriptedVisionBackend::setBarcodes(std::vector<BarcodeObservation> barcodes) {
  std::lock_guard lock(mutex_);
  barcodes_ = std::move(barcodes);
}

void ScriptedVisionBackend::setText(std::vector<TextObservation> lines) {
  std::lock_guard lock(mutex_);
  text_ = std::move(lines);
}

void ScriptedVisionBackend::setError(Request request, std::optional<std::string> message) {
  std::lock_guard lock(mutex_);
  errors_[int(request)] = std::move(message);
}

int ScriptedVisionBackend::requestCount(Request request) const {
  std::lock_guard lock(mutex_);
  return counts_[int(request)];
}

template <class T>
std::vector<T> ScriptedVisionBackend::answer(Request request, const std::vector<T>& observations) {
  std::lock_guard lock(mutex_);
  ++counts_[int(request)];
  if (errors_[int(request)]) throw VisionRequestError(*errors_[int(request)]);
  return observations;
}

std::vector<FaceObservation> ScriptedVisionBackend::detectFaces(const imaging::Image&) {
  return answer(Request::faces, faces_);
}

std::vector<RectangleObservation> ScriptedVisionBackend::detectDocuments(const imaging::Image&) {
  return answer(Request::documents, documents_);
}

std::vector<BarcodeObservation> ScriptedVisionBackend::detectBarcodes(const imaging::Image&) {
  return answer(Request::barcodes, barcodes_);
}

std::vector<TextObservation> ScriptedVisionBackend::recognizeText(const imaging::Image&,
                                                                  const TextRecognitionOptions&) {
  return answer(Request::text, text_);
}

}  // namespace Quellora::platform::vision
