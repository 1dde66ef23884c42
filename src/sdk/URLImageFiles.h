#pragma once

#include <optional>
#include <string>

#include "platform/foundation/URL.h"
#include "platform/imaging/Image.h"

// Pictures kept as files named after a key in the documents folder. A key
// names a file in that folder or in a subfolder of it; a key that would lead
// out of it (an absolute path, "..") is refused and nothing is written. Every
// file, the receiver's included, is read, written or removed only inside the
// documents folder and never through a link; only regular files of at most
// 20 MB are read.
namespace Quellora {

// Writes documents/key.png and records its file URL in the user defaults
// under the key; a failed write logs "Unable to Write Data to Disk (...)" at
// debug level. The receiver plays no part.
void saveImage(const platform::URL& receiver, const std::string& key, const platform::imaging::Image& image);
// The picture in documents/key.png; absent when missing, undecodable or refused.
std::optional<platform::imaging::Image> loadImage(const platform::URL& receiver, const std::string& key);
// The picture in the receiver's file, else absent (an earlier picture is dropped).
void loadImage(const platform::URL& receiver, std::optional<platform::imaging::Image>& image);
// Writes documents/key.jpg (quality 1.0); without a picture, removes the
// receiver's file (or link) instead. Silent on failure.
void saveImage(const platform::URL& receiver, const std::string& key,
               const std::optional<platform::imaging::Image>& image);

}  // namespace Quellora
