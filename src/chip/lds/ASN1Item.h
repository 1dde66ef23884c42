#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Quellora {

// One element of a DER structure as a dump line shows it: byte position,
// depth, header and content lengths, kind ("cons" / "prim"), type name and,
// for primitive elements, the printed value. Owns its children.
class ASN1Item {
 public:
  ASN1Item(int64_t pos, int64_t depth, int64_t headerLen, int64_t length, std::string itemType, std::string type,
           std::string value);
  ASN1Item(const ASN1Item&) = delete;
  ASN1Item& operator=(const ASN1Item&) = delete;

  int64_t pos() const { return pos_; }
  int64_t depth() const { return depth_; }
  int64_t headerLen() const { return headerLen_; }
  int64_t length() const { return length_; }
  const std::string& itemType() const { return itemType_; }
  const std::string& type() const { return type_; }
  const std::string& value() const { return value_; }
  // The element's line in the OpenSSL dump layout, for display only.
  const std::string& line() const { return line_; }
  const ASN1Item* parent() const { return parent_; }

  void addChild(std::unique_ptr<ASN1Item> child);
  // The child at index; null for an index out of range.
  const ASN1Item* getChild(int64_t index) const;
  int64_t getNumberOfChildren() const { return static_cast<int64_t>(children_.size()); }

  // One line per element in encoding order, no indentation.
  std::string debugDescription() const;

 private:
  int64_t pos_;
  int64_t depth_;
  int64_t headerLen_;
  int64_t length_;
  std::string itemType_;
  std::string type_;
  std::string value_;
  std::string line_;
  const ASN1Item* parent_ = nullptr;
  std::vector<std::unique_ptr<ASN1Item>> children_;
};

}  // namespace Quellora
