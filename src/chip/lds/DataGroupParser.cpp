/*
 * Chooses a decoder for a chip file by its first byte and builds it. Three static tables run in
 * parallel, one row per file: tags, display names and creator functions, each built once on first
 * use. tagToDG scans the tag table and returns the creator at the same index, and parseDG calls
 * that creator with the whole file. Several rows share the NotImplementedDG creator.
 */
#include "chip/lds/DataGroupParser.h"

#include "chip/base/ZUDIvevaravIrarazError.h"
#include "chip/lds/COM.h"
#include "chip/lds/DataGroup1.h"
#include "chip/lds/DataGroup11.h"
#include "chip/lds/DataGroup12.h"
#include "chip/lds/DataGroup14.h"
#include "chip/lds/DataGroup15.h"
#include "chip/lds/DataGroup2.h"
#include "chip/lds/DataGroup7.h"
#include "chip/lds/NotImplementedDG.h"
#include "chip/lds/SOD.h"

namespace Quellora {

namespace {
// One instantiation per decoder type gives every row of the creator table the same Creator
// function-pointer type.
template <typename T>
std::unique_ptr<DataGroup> create(Bytes data) {
  return std::make_unique<T>(std::move(data));
}
}  // namespace

const std::array<uint8_t, DataGroupParser::kCount>& DataGroupParser::tags() {
  static const std::array<uint8_t, kCount> table{0x60, 0x61, 0x75, 0x63, 0x76, 0x65, 0x66, 0x67, 0x68,
                                                 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F, 0x70, 0x77};
  return table;
}

const std::array<std::string, DataGroupParser::kCount>& DataGroupParser::dataGroupNames() {
  static const std::array<std::string, kCount> table{"Common", "DG1",  "DG2",  "DG3",  "DG4",  "DG5",
                                                     "DG6",    "DG7",  "DG8",  "DG9",  "DG10", "DG11",
                                                     "DG12",   "DG13", "DG14", "DG15", "DG16", "SecurityData"};
  return table;
}

const std::array<DataGroupParser::Creator, DataGroupParser::kCount>& DataGroupParser::classes() {
  static const std::array<Creator, kCount> table{
      create<COM>,         create<DataGroup1>,       create<DataGroup2>,       create<NotImplementedDG>,
      create<NotImplementedDG>, create<NotImplementedDG>, create<NotImplementedDG>, create<DataGroup7>,
      create<NotImplementedDG>, create<NotImplementedDG>, create<NotImplementedDG>, create<DataGroup11>,
      create<DataGroup12>, create<NotImplementedDG>, create<DataGroup14>,      create<DataGroup15>,
      create<NotImplementedDG>, create<SOD>};
  return table;
}

std::unique_ptr<DataGroup> DataGroupParser::parseDG(const Bytes& data) const {
  // This check runs before data[0] is read, so a 3-byte input raises InvalidDataPassed even when
  // its tag is known.
  if (data.size() < 4) throw ZUDIvevaravIrarazError::InvalidDataPassed("Data group shorter than 4 bytes");
  return tagToDG(data[0])(data);
}

DataGroupParser::Creator DataGroupParser::tagToDG(uint8_t tag) const {
  const auto& table = tags();
  // Linear search. For example, tag 0x75 matches index 2, which returns the DataGroup2 creator.
  // The three tables must keep the same row order.
  for (size_t i = 0; i < kCount; ++i) {
    if (table[i] == tag) return classes()[i];
  }
  throw ZUDIvevaravIrarazError(ZUDIvevaravIrarazError::Kind::UnknownTag);
}

}  // namespace Quellora
