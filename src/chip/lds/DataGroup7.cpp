/*
 * Decodes a DG7 file: the constructor parses the stored bytes and keeps the value after tag 5F43
 * as undecoded image bytes. getImage decodes those bytes on each call and returns none when they
 * are empty.
 */
#include "chip/lds/DataGroup7.h"

#include "platform/Task.h"
#include "platform/imaging/ImageCodec.h"

namespace Quellora {

DataGroup7::DataGroup7(Bytes data) : DataGroup(std::move(data)) { parse(this->data()); }

void DataGroup7::parse(const Bytes&) {
  verifyTag(getNextTag(), 0x02);
  // Read only to move past the tag 02 value; it is not stored.
  getNextValue();
  verifyTag(getNextTag(), 0x5F43);
  imageData_ = getNextValue();
}

std::optional<platform::imaging::Image> DataGroup7::getImage() const {
  if (imageData_.empty()) return std::nullopt;
  // On a task, the decode ends when that task is cancelled.
  return platform::imaging::ImageCodec::decode(imageData_, platform::imaging::ImageCodec::chipImageBudget,
                                               platform::Task::currentStopToken());
}

}  // namespace Quellora
