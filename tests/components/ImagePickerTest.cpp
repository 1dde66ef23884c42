/*
 * Checks ImagePicker's writes to its two bindings when a picture is picked or picking is
 * cancelled, its default source, and a real camera run fed by a still image. PickerParent keeps
 * the picture and the shown flag in view state and gives the picker bindings that log every write.
 * Each flag write also records whether a picture was already there at that moment. It shows
 * "closed" once the flag clears and hands its state handle out through a pointer, so tests can
 * read and seed the picture. ScriptedPickerBackend lets a test decide when a pick or a cancel
 * happens.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "components/ImagePicker.h"
#include "platform/Services.h"
#include "platform/camera/CameraSystem.h"
#include "platform/camera/CaptureDevice.h"
#include "platform/camera/StillImageSource.h"
#include "platform/imaging/PixelStore.h"
#include "platform/ui/Ctx.h"
#include "platform/ui/ScreenHost.h"
#include "platform/ui/Text.h"
#include "platform/ui/Views.h"
#include "testing/fixtures/PictureFiles.h"
#include "testing/support/TestServices.h"

using namespace Quellora;
using namespace Quellora::platform::ui;
using platform::imaging::Image;

namespace {
// A ten-row solid image whose width tells pictures apart in the assertions.
Image picture(int width) { return Image(platform::imaging::makeBitmap(cv::Mat(10, width, CV_8UC3, cv::Scalar(0, 255, 0)))); }

// A parent that shows the picker while its flag is set; every write through the
// bindings is recorded, with whether the picture was there when the flag changed.
struct PickerParent {
  // These pointers target fixture members, which outlive every host built in a test.
  std::shared_ptr<ImagePickerBackend> backend;
  std::vector<std::string>* writes;
  std::optional<StateHandle<std::optional<Image>>>* imageHandle;

  View body(Ctx& ctx) const {
    // State is keyed by name, so the picture and the flag persist across body calls.
    auto image = ctx.state<std::optional<Image>>("image", std::nullopt);
    auto shown = ctx.state<bool>("shown", true);
    *imageHandle = image;
    auto log = writes;
    Binding<std::optional<Image>> imageBinding{[image] { return image.get(); },
                                               [image, log](std::optional<Image> value) {
                                                 log->push_back("image");
                                                 image.set(std::move(value));
                                               }};
    // Reading image inside the flag setter records whether the picture had already been written
    // when the flag changed. This is how the tests check write order.
    Binding<bool> shownBinding{[shown] { return shown.get(); }, [shown, image, log](bool value) {
                                 log->push_back(std::string("flag ") + (value ? "on" : "off") +
                                                (image.get() ? " with picture" : " without picture"));
                                 shown.set(value);
                               }};
    // Once the flag is off, If replaces the picker with the "closed" text, removing the picker
    // from the tree.
    return VStack({If(shown.get(), View(ImagePicker{imageBinding, shownBinding, ImagePickerSourceType::camera, backend}),
                      Text::verbatim("closed"))});
  }
};

class ImagePickerTest : public ::testing::Test {
 protected:
  Quellora::testing::TestServices services;
  std::shared_ptr<ScriptedPickerBackend> backend = std::make_shared<ScriptedPickerBackend>();
  std::vector<std::string> writes;
  std::optional<StateHandle<std::optional<Image>>> image;
};
}  // namespace

TEST_F(ImagePickerTest, PickingWritesThePictureThenClearsTheFlag) {
  ScreenHost host(View(PickerParent{backend, &writes, &image}), {.size = Size{393, 852}});
  // Hosting the picker is enough for it to start a session on the backend.
  ASSERT_TRUE(backend->hasBegun());
  // The writes happen synchronously in pick, before any host run: first the picture, then the flag
  // clears.
  backend->pick({picture(30)});
  EXPECT_EQ(writes, (std::vector<std::string>{"image", "flag off with picture"}));
  // The run lets the parent rebuild from its changed state.
  host.runUntilIdle();
  ASSERT_TRUE(image->get());
  EXPECT_EQ(image->get()->bitmap()->width(), 30);
  EXPECT_EQ(host.find(byText("closed")).count(), 1u) << "the parent removed the picker";
}

TEST_F(ImagePickerTest, CancelClearsOnlyTheFlagAndAPickWithoutPictureDoesNothing) {
  ScreenHost host(View(PickerParent{backend, &writes, &image}), {.size = Size{393, 852}});
  // Seeds an earlier picture, so the test can see that cancelling leaves it alone.
  image->set(picture(12));
  host.runUntilIdle();
  // A pick carrying no picture makes no write, so the picker stays open.
  backend->pick({});
  EXPECT_TRUE(writes.empty()) << "no picture: the flag stays on";
  // Cancelling writes only the flag. The picture binding is never touched.
  backend->cancel();
  EXPECT_EQ(writes, (std::vector<std::string>{"flag off with picture"}));
  host.runUntilIdle();
  EXPECT_EQ(image->get()->bitmap()->width(), 12) << "the earlier picture stays";
  EXPECT_EQ(host.find(byText("closed")).count(), 1u);
}

TEST_F(ImagePickerTest, TheCameraIsTheDefaultSource) {
  // Constant bindings suffice, since only the default source type is inspected.
  const ImagePicker picker{Binding<std::optional<Image>>::constant(std::nullopt), Binding<bool>::constant(true)};
  EXPECT_EQ(picker.sourceType, ImagePickerSourceType::camera);
  // The enum's underlying value is pinned as well as its name.
  EXPECT_EQ(static_cast<int>(picker.sourceType), 1);
}

// No backend is passed here, so the picker uses the camera from the current services.
TEST_F(ImagePickerTest, TheCameraSourceTakesOnePhotoFromTheCameraStandIn) {
  std::optional<Image> taken;
  bool shown = true;
  std::vector<std::string> order;
  // Both bindings append to order, so the test can check that the picture is written before the
  // flag.
  ImagePicker picker{{[&] { return taken; }, [&](std::optional<Image> value) {
                        order.push_back("image");
                        taken = std::move(value);
                      }},
                     {[&] { return shown; }, [&](bool value) {
                        order.push_back("flag");
                        shown = value;
                      }}};
  const auto file = services.home() / "scene.png";
  // A 64-by-48 green PNG becomes every frame the camera delivers.
  ASSERT_TRUE(Quellora::testing::fixtures::PictureFiles::writePNG(file, cv::Mat(48, 64, CV_8UC3, cv::Scalar(0, 200, 0))));
  auto camera = platform::Services::current().camera()->defaultDevice(platform::camera::DeviceType::builtInWideAngleCamera,
                                                                       platform::camera::Position::back);
  ASSERT_TRUE(camera);
  // The factory gives the device a source that reads the still file.
  camera->setFrameSource([file] { return std::make_unique<platform::camera::StillImageSource>(file); });
  ScreenHost host(View(picker), {.size = Size{393, 852}});
  EXPECT_TRUE(shown);
  services.clock().advance(std::chrono::milliseconds(150));  // the first frame falls due; the photo is taken
  // Runs main-queue work until the picker clears the flag, which it does only after the photo is
  // written.
  services.mainQueue().runUntil([&] { return !shown; });
  EXPECT_EQ(order, (std::vector<std::string>{"image", "flag"}));
  ASSERT_TRUE(taken);
  ASSERT_TRUE(taken->bitmap());
  // Only a non-empty bitmap is required; its exact size is not checked.
  EXPECT_GT(taken->bitmap()->width(), 0);
}
