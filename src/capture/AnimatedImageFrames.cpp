/*
 * Reads GIF data held in memory through giflib and composes each frame onto a BGRA canvas; any
 * other data goes to the still-image codec instead. walkFrames steps through the GIF's records and
 * hands each image descriptor the graphics control block that came before it.
 * animationReadingBytes uses that walk to total the bytes a read will need, skipping the pixel
 * data. extractFrames reserves that total from the shared decoding budget, then GifFrames reads
 * the frames within the same total. GifFrames keeps one canvas across frames: each frame is drawn
 * on it, copied out, then disposed as its control block says.
 */
#include "capture/AnimatedImageFrames.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

#include <gif_lib.h>
#include <opencv2/core.hpp>

#include "platform/imaging/DecodingBudget.h"
#include "platform/imaging/ImageCodec.h"
#include "platform/imaging/PixelStore.h"

namespace Quellora {

namespace {

using platform::imaging::Image;

// Cursor over the bytes giflib pulls from; offset only grows and never passes data->size().
struct Input {
  const Bytes* data;
  size_t offset = 0;
};

int readInput(GifFileType* gif, GifByteType* out, int wanted) {
  auto* input = static_cast<Input*>(gif->UserData);
  // A negative request becomes 0 and a request past the end gets only what remains: with 10 bytes
  // left and 16 wanted, 10 are copied and giflib sees the short read.
  const size_t count = std::min(size_t(std::max(wanted, 0)), input->data->size() - input->offset);
  std::memcpy(out, input->data->data() + input->offset, count);
  input->offset += count;
  return int(count);
}

// Lets unique_ptr close the GIF through giflib; the error code from closing is discarded.
struct GifCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};

// Control given to a frame with no graphics control extension before it: unspecified disposal and
// no transparent index.
const GraphicsControlBlock noControl{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};

bool readExtension(GifFileType* gif, GraphicsControlBlock& control) {
  int code = 0;
  GifByteType* block = nullptr;
  if (DGifGetExtension(gif, &code, &block) != GIF_OK) return false;
  // Only a graphics control block of at least 4 data bytes (block[0] holds its length) sets
  // control; other extensions leave it as it was.
  if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) DGifExtensionToGCB(block[0], block + 1, &control);
  // Drains the extension's remaining sub-blocks so that the next record type is read from the
  // right place.
  while (block) {
    if (DGifGetExtensionNext(gif, &block) != GIF_OK) return false;
  }
  return true;
}

// The GIF's records up to its trailer, damage, maxAnimationFrames frames or a
// stop: `frame` is called once each frame's descriptor is read (gif->Image),
// with the graphics control before it, and reads or skips the frame's data;
// false ends the walk.
void walkFrames(GifFileType* gif, const std::stop_token& stop,
                const std::function<bool(const GraphicsControlBlock&)>& frame) {
  GraphicsControlBlock control = noControl;
  GifRecordType record;
  // Records other than images do not count toward frames; a failed record read ends the walk just
  // as the trailer does.
  for (size_t frames = 0;
       frames < maxAnimationFrames && !stop.stop_requested() && DGifGetRecordType(gif, &record) == GIF_OK;) {
    if (record == TERMINATE_RECORD_TYPE) return;
    if (record == EXTENSION_RECORD_TYPE && !readExtension(gif, control)) return;
    if (record == IMAGE_DESC_RECORD_TYPE) {
      if (DGifGetImageDesc(gif) != GIF_OK || !frame(control)) return;
      ++frames;
      // A control block applies only to the image right after it, so a later image without its own
      // extension gets noControl.
      control = noControl;
    }
  }
}

// Four bytes per pixel of the logical screen, computed in 64 bits: a 100×50 canvas counts 20000.
uint64_t canvasBytes(const GifFileType* gif) { return uint64_t(gif->SWidth) * uint64_t(gif->SHeight) * 4; }

// What reading the current frame adds: its colour indices, the composed frame
// and, for "restore to previous", the canvas kept to restore.
uint64_t frameBytes(const GifFileType* gif, const GraphicsControlBlock& control) {
  // A 10×10 frame on a 100×50 canvas with DISPOSE_PREVIOUS counts 100 + 2 × 20000 = 40100.
  return uint64_t(gif->Image.Width) * uint64_t(gif->Image.Height) +
         canvasBytes(gif) * (control.DisposalMode == DISPOSE_PREVIOUS ? 2 : 1);
}

// Reads and drops the frame's compressed code blocks, so the walk can move on to the next record
// without decoding pixels.
bool skipFrameData(GifFileType* gif) {
  int codeSize = 0;
  GifByteType* block = nullptr;
  if (DGifGetCode(gif, &codeSize, &block) != GIF_OK) return false;
  while (block) {
    if (DGifGetCodeNext(gif, &block) != GIF_OK) return false;
  }
  return true;
}

std::unique_ptr<GifFileType, GifCloser> openGif(Input& input) {
  int error = 0;
  return std::unique_ptr<GifFileType, GifCloser>(DGifOpen(&input, readInput, &error));
}

// Decodes the GIF's records into frames composed on its canvas, within `limit` bytes.
class GifFrames {
 public:
  GifFrames(GifFileType* gif, const std::stop_token& stop, uint64_t limit) : gif_(gif), stop_(stop), limit_(limit) {}

  std::vector<Image> read() {
    // A canvas with no area, or one larger than the whole limit, gives no frames.
    if (gif_->SWidth <= 0 || gif_->SHeight <= 0 || canvasBytes(gif_) > limit_) return {};
    // The canvas is charged first, in the same way animationReadingBytes counts it, so the
    // per-frame costs below add up to that total.
    bytesUsed_ = canvasBytes(gif_);
    walkFrames(gif_, stop_, [this](const GraphicsControlBlock& control) { return readFrame(control); });
    return std::move(frames_);
  }

 private:
  bool readFrame(const GraphicsControlBlock& control) {
    const GifImageDesc& desc = gif_->Image;
    // A local colour table takes precedence over the global one; a frame with neither, or with no
    // area, ends the walk.
    const ColorMapObject* colours = desc.ColorMap ? desc.ColorMap : gif_->SColorMap;
    if (desc.Width <= 0 || desc.Height <= 0 || !colours) return false;
    const uint64_t cost = frameBytes(gif_, control);
    // A frame that would pass the limit ends the walk, keeping the frames already composed.
    if (bytesUsed_ + cost > limit_) return false;
    bytesUsed_ += cost;
    // The canvas is created on the first frame, starting as fully transparent black.
    if (canvas_.empty()) canvas_ = cv::Mat(gif_->SHeight, gif_->SWidth, CV_8UC4, cv::Scalar(0, 0, 0, 0));
    std::vector<GifPixelType> indices(size_t(desc.Width) * size_t(desc.Height));
    if (!readIndices(desc, indices)) return false;
    // Snapshot taken before drawing, so that "restore to previous" can undo this frame.
    const cv::Mat before = control.DisposalMode == DISPOSE_PREVIOUS ? canvas_.clone() : cv::Mat();
    draw(desc, *colours, indices, control.TransparentColor);
    // The frame is copied out after drawing and before disposal, so disposal only changes the
    // canvas the next frame starts from.
    frames_.push_back(Image(platform::imaging::makeBitmap(canvas_)));
    dispose(desc, before, control.DisposalMode);
    return true;
  }

  bool readIndices(const GifImageDesc& desc, std::vector<GifPixelType>& indices) {
    auto row = [&](int y) { return indices.data() + size_t(y) * size_t(desc.Width); };
    if (!desc.Interlace) {
      for (int y = 0; y < desc.Height; ++y) {
        if (DGifGetLine(gif_, row(y), desc.Width) != GIF_OK) return false;
      }
      return true;
    }
    // Interlaced rows arrive in four passes. For an 8-row frame, the passes give rows 0, then 4,
    // then 2 and 6, then 1, 3, 5 and 7.
    static constexpr int kStart[] = {0, 4, 2, 1};
    static constexpr int kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
      for (int y = kStart[pass]; y < desc.Height; y += kStep[pass]) {
        if (DGifGetLine(gif_, row(y), desc.Width) != GIF_OK) return false;
      }
    }
    return true;
  }

  // The frame's opaque pixels over the canvas, clipped to it.
  void draw(const GifImageDesc& desc, const ColorMapObject& colours, const std::vector<GifPixelType>& indices,
            int transparent) {
    for (int y = 0; y < desc.Height; ++y) {
      const int cy = desc.Top + y;
      if (cy < 0 || cy >= canvas_.rows) continue;
      for (int x = 0; x < desc.Width; ++x) {
        const int cx = desc.Left + x;
        const int index = indices[size_t(y) * size_t(desc.Width) + size_t(x)];
        // Pixels outside the canvas are skipped, as are pixels with the transparent index or an
        // index past the colour table.
        if (cx < 0 || cx >= canvas_.cols || index == transparent || index >= colours.ColorCount) continue;
        const GifColorType& c = colours.Colors[index];
        // Channels are stored in BGRA order for the CV_8UC4 canvas, with alpha 255.
        canvas_.at<cv::Vec4b>(cy, cx) = {c.Blue, c.Green, c.Red, 255};
      }
    }
  }

  void dispose(const GifImageDesc& desc, const cv::Mat& before, int disposal) {
    if (disposal == DISPOSE_PREVIOUS) {
      canvas_ = before;
    } else if (disposal == DISPOSE_BACKGROUND) {
      // The frame rectangle is intersected with the canvas so that an offset frame clears only the
      // visible part; other disposal modes leave the canvas as it is.
      const cv::Rect area = cv::Rect(desc.Left, desc.Top, desc.Width, desc.Height) & cv::Rect(0, 0, canvas_.cols, canvas_.rows);
      canvas_(area).setTo(cv::Scalar(0, 0, 0, 0));
    }
  }

  GifFileType* gif_;
  // Held by reference, so the stop_token given to the constructor must outlive read().
  const std::stop_token& stop_;
  const uint64_t limit_;
  cv::Mat canvas_;
  uint64_t bytesUsed_ = 0;
  std::vector<Image> frames_;
};

// Only the first three bytes are checked.
bool isGif(const Bytes& data) { return data.size() >= 3 && std::memcmp(data.data(), "GIF", 3) == 0; }

}  // namespace

uint64_t animationReadingBytes(const Bytes& data) {
  if (!isGif(data)) return 0;
  Input input{&data};
  const auto gif = openGif(input);
  // Data giflib cannot open gives 0, as does a canvas larger than the whole budget.
  if (!gif || canvasBytes(gif.get()) > maxAnimationBytes) return 0;
  uint64_t bytes = canvasBytes(gif.get());
  walkFrames(gif.get(), {}, [&](const GraphicsControlBlock& control) {
    bytes += frameBytes(gif.get(), control);
    // The walk stops once the running total passes maxAnimationBytes; that frame is already
    // counted, hence the clamp below.
    return bytes <= maxAnimationBytes && skipFrameData(gif.get());
  });
  return std::min(bytes, maxAnimationBytes);
}

std::optional<std::vector<Image>> extractFrames(const Bytes& data, std::stop_token stop) {
  if (!isGif(data)) {
    using platform::imaging::ImageCodec;
    auto still = ImageCodec::decode(data, ImageCodec::artworkBudget, stop);
    if (!still) return std::nullopt;
    return std::vector<Image>{std::move(*still)};
  }
  // Opened separately from the dry walk in animationReadingBytes, each with its own Input, so that
  // walk does not move this cursor.
  Input input{&data};
  const auto gif = openGif(input);
  if (!gif) return std::nullopt;
  const uint64_t bytes = animationReadingBytes(data);
  const auto share = platform::imaging::DecodingBudget::shared().acquire(bytes, stop);
  // Without a share of the budget the GIF gives an empty list, not nullopt.
  if (!share) return std::vector<Image>{};
  try {
    // The reserved total is the limit, so reading never takes more than was acquired.
    return GifFrames(gif.get(), stop, bytes).read();
  } catch (const std::bad_alloc&) {
    return std::vector<Image>{};
  } catch (const cv::Exception&) {
    return std::vector<Image>{};
  }
}

}  // namespace Quellora
