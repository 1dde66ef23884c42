/*
 * Reads a whole file into bytes, decodes it as a picture and runs the kit's barcode reader with
 * automatic region detection and upright orientation, printing only the region and the payload
 * length.
 */
#include "BarcodeDemo.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "capture/BarcodeReader.h"
#include "platform/imaging/ImageCodec.h"
#include "sdk/UnicodeText.h"

bool readBarcodeDemo(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  const Quellora::Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const auto picture = Quellora::platform::imaging::ImageCodec::decode(bytes);
  std::printf("\nBarcode reader, %s\n", file.c_str());
  if (!picture) {
    std::printf("  not a PNG, JPEG or JPEG 2000 picture\n");
    return false;
  }
  Quellora::BarcodeReader reader;
  // The orientation is fixed to up, so the picture is read as stored.
  const auto read = reader.readCodesWithAutoDetection(*picture, Quellora::platform::imaging::Orientation::up);
  if (!read.result) {
    std::printf("  no valid PDF417 code found\n");
    return false;
  }
  std::printf("  region           %s\n", read.detectedRegion.value_or("not recognised").c_str());
  // The length comes from UnicodeText::characterCount, not from the string's byte size.
  std::printf("  payload length   %zu characters\n", Quellora::UnicodeText::characterCount(*read.result));
  return true;
}
