#pragma once

#include <chrono>

namespace Quellora::platform::ui::defaults {

// Layout
constexpr double stackSpacing = 8;
constexpr double padding = 16;
constexpr double spacerMinLength = 8;
constexpr double absentShapeLength = 10;  // a shape's size on an axis proposed nothing
constexpr double labelSpacing = 8;
constexpr double progressViewSide = 20;
constexpr double linearProgressHeight = 4;
constexpr double dividerThickness = 1;
constexpr double navigationBarHeight = 44;
constexpr double largeTitleBandHeight = 52;  // below the bar, in the large title mode
constexpr double gridSpacing = 8;

// Drawing
constexpr double snapshotScale = 2;  // device pixels per point in snapshots and pixel probes
constexpr double shadowOpacity = 0.33;  // of black, the default shadow colour
constexpr double materialBlur = 10;  // points: the deviation of the blur behind a material
// A 60th of a second, rounded up: while an animation runs, what it moves is
// sampled again this much later, and a screen draws no sooner after its last frame.
constexpr std::chrono::microseconds frameInterval{16'667};

// Updates
constexpr int maxUpdateRounds = 100;
// Real seconds ScreenHost::runUntilIdle waits in all for one started task.
constexpr double taskWaitSeconds = 5;

// Text
constexpr double fontResolutionDpi = 72;
constexpr int shrinkBisectionSteps = 12;
constexpr double bodyFontSize = 17;
constexpr const char* systemFontFamily = "Lato";

}  // namespace Quellora::platform::ui::defaults

namespace Quellora::platform::ui::defaults {
// Where fonts-lato installs the system face.
constexpr const char* latoFontFolder = "/usr/share/fonts/truetype/lato";
// Where fonts-noto-color-emoji installs its colour emoji face.
constexpr const char* emojiFontFile = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";
// The folder of a host bundle holding its own fonts.
constexpr const char* bundleFontFolder = "Fonts";
}  // namespace Quellora::platform::ui::defaults
