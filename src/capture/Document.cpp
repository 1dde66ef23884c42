/*
 * Implements the document base. The type name is guarded by a mutex, so reads and writes from
 * different queues never overlap. The hooks either return empty defaults or throw std::logic_error
 * for kinds that must supply them.
 */
#include "capture/Document.h"

#include <stdexcept>

namespace Quellora {

Document::Document(std::string documentType) : documentType_(std::move(documentType)) {}

std::string Document::documentType() const {
  // Returns a copy taken under the lock, so a caller never sees a string mid-replacement.
  std::lock_guard lock(mutex_);
  return documentType_;
}

void Document::setDocumentType(std::string documentType) {
  std::lock_guard lock(mutex_);
  documentType_ = std::move(documentType);
}

std::vector<MetadataObjectType> Document::desiredMetadataObjectTypes() const { return {}; }

std::string Document::validate() { throw std::logic_error("Subclasses need to implement the `validate()` method."); }

Overlay Document::overlay() const { throw std::logic_error("Subclasses need to implement the overlay method"); }

void Document::processBarcodeData(const std::string&) {}

}  // namespace Quellora
