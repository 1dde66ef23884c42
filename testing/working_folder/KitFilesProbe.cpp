// Prints the files the kit takes: the file its code was loaded from, its resource
// folder and a text from it, its cameras, and whether its video module loads.
#include <cstdio>
#include <exception>
#include <string>

#include "platform/Services.h"
#include "platform/camera/CameraSystem.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/KitLibraryFile.h"
#include "platform/video/LoadedVideoModule.h"

namespace {
using Quellora::platform::Services;

void say(const char* what, const std::string& value) { std::printf("%s: %s\n", what, value.c_str()); }

std::string cameras() {
  try {
    return std::to_string(Services::current().camera()->devices().size()) + " devices";
  } catch (const std::exception& error) {
    return error.what();
  }
}

std::string videoModule() {
  try {
    Quellora::platform::video::loadedVideoModule();
    return "loaded";
  } catch (const std::exception& error) {
    return error.what();
  }
}
}  // namespace

int main() {
  const auto file = Quellora::platform::kitLibraryFile();
  say("kit file", file ? file->string() : "unknown");
  const auto bundle = Services::current().kitBundle();
  say("resources", bundle->bundlePath().string());
  say("text", bundle->localizedString("verify_steps_navTitle"));
  say("cameras", cameras());
  say("video module", videoModule());
  return 0;
}
