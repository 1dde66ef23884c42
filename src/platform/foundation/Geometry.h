/*
 * Plain point, size and rectangle values of doubles, zero by default and compared member by
 * member.
 */
#pragma once

namespace Quellora::platform {

struct CGPoint {
  double x = 0;
  double y = 0;
  bool operator==(const CGPoint&) const = default;
};

struct CGSize {
  double width = 0;
  double height = 0;
  bool operator==(const CGSize&) const = default;
};

struct CGRect {
  CGPoint origin;
  CGSize size;
  bool operator==(const CGRect&) const = default;
};

}  // namespace Quellora::platform
