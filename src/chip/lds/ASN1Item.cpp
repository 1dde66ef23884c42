/*
 * Holds one node of a parsed DER tree, with its dump line fixed at construction. addChild takes
 * ownership of a child and links it back to its parent, and debugDescription walks the subtree
 * parent first.
 */
#include "chip/lds/ASN1Item.h"

#include <cstdio>

namespace Quellora {

namespace {

std::string dumpLine(int64_t pos, int64_t depth, int64_t headerLen, int64_t length, const std::string& itemType,
                     const std::string& type, const std::string& value) {
  // snprintf cuts at 96 characters, so a long type name is truncated rather than overflowing; pos
  // 0, depth 0, hl 2, l 300, "cons", "SEQUENCE" gives "    0:d=0  hl=2 l= 300 cons: SEQUENCE"
  // padded to 18.
  char head[96];
  std::snprintf(head, sizeof head, "%5lld:d=%-2lld hl=%lld l=%4lld %s: %-18s", static_cast<long long>(pos),
                static_cast<long long>(depth), static_cast<long long>(headerLen), static_cast<long long>(length),
                itemType.c_str(), type.c_str());
  std::string line = head;
  // The colon appears only for a value, so constructed items end at the padded type.
  if (!value.empty()) line += ":" + value;
  return line;
}

}  // namespace

// line_ is declared after every member it reads, so they are set before dumpLine uses them.
ASN1Item::ASN1Item(int64_t pos, int64_t depth, int64_t headerLen, int64_t length, std::string itemType,
                   std::string type, std::string value)
    : pos_(pos),
      depth_(depth),
      headerLen_(headerLen),
      length_(length),
      itemType_(std::move(itemType)),
      type_(std::move(type)),
      value_(std::move(value)),
      line_(dumpLine(pos_, depth_, headerLen_, length_, itemType_, type_, value_)) {}

void ASN1Item::addChild(std::unique_ptr<ASN1Item> child) {
  // The raw parent pointer stays valid because the parent owns the child through children_.
  child->parent_ = this;
  children_.push_back(std::move(child));
}

const ASN1Item* ASN1Item::getChild(int64_t index) const {
  // A negative or too large index gives null rather than touching the vector.
  if (index < 0 || index >= getNumberOfChildren()) return nullptr;
  return children_[static_cast<size_t>(index)].get();
}

std::string ASN1Item::debugDescription() const {
  std::string text = "pos:" + std::to_string(pos_) + ", d=" + std::to_string(depth_) +
                     ", hl=" + std::to_string(headerLen_) + ", l=" + std::to_string(length_) + ": " + itemType_ +
                     ": " + type_ + " " + value_ + "\n";
  for (const auto& child : children_) text += child->debugDescription();
  return text;
}

}  // namespace Quellora
