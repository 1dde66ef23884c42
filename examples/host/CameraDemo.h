#pragma once

#include <string>

// Runs the kit's camera engine over a frame source (a video, an image folder or
// %03d pattern, or v4l2:N) and prints each published frame, the older-device
// analyses and zoom steps, and the metadata hand-offs to a small demo document
// that asks for PDF417 codes and faces, or with `document` "id" to the shared
// state ID record (printing when its barcode is processed). True when frames
// were published.
bool runCameraDemo(const std::string& source, const std::string& document = "");
