/*
 * Checks errorDescription: a standard exception gives its what() text, while a thrown non-standard
 * value or a null exception pointer gives the fallback text, which is "an error of unknown type"
 * when no fallback is passed.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/foundation/ErrorDescription.h"

namespace Quellora::platform {
namespace {

TEST(ErrorDescription, WhatTextOrTheUnknownTextForNoneAndForeignErrors) {
  EXPECT_EQ(errorDescription(std::make_exception_ptr(std::runtime_error("tag lost"))), "tag lost");
  EXPECT_EQ(errorDescription(std::make_exception_ptr(42)), "an error of unknown type");
  EXPECT_EQ(errorDescription(std::make_exception_ptr(42), "unknown error"), "unknown error");
  // A null exception pointer also takes the fallback.
  EXPECT_EQ(errorDescription(nullptr, "unknown error"), "unknown error");
}

}  // namespace
}  // namespace Quellora::platform
