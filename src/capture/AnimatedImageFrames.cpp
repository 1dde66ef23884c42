#include "capture/AnimatedImageFrames.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include <gif_lib.h>
#include <opencv2/core.hpp>

#include "platform/imaging/DecodingBudget.h"
#include "platform/imaging/ImageCodec.h"
#include "platform/imaging/PixelStore.h"

namespace Quellora {

namespace {

using platform::imaging::Image;

struct Input {
  const Bytes* data;
  size_t offset = 0;
};

int readInput(GifFileType* gif, GifByteType* out, int wanted) {
  auto* input = static_cast<Input*>(gif->UserData);
  const size_t count = std::min(size_t(std::max(wanted, 0)), input->data->size() - input->offset);
  std::memcpy(out, input->data->data() + input->offset, count);
  input->offset += count;
  return int(count);
}

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};

// Decodes the GIF's records into frames composed on its canvas.
class GifFrames {
 public:
  GifFrames(GifFileType* gif, const std::stop_token& stop) : gif_(gif), stop_(stop) {}

  std::vector<Image> read() {
    if (gif_->SWidth <= 0 || gif_->SHeight <= 0 || canvasBytes() > maxAnimationBytes) return {};
    bytesUsed_ = canvasBytes();
    GifRecordType record;
    while (frames_.size() < maxAnimationFrames && !stop_.stop_requested() && DGifGetRecordType(gif_, &record) == GIF_OK) {
      if (record == TERMINATE_RECORD_TYPE) break;
      if (record == EXTENSION_RECORD_TYPE && !readExtension()) break;
      if (record == IMAGE_DESC_RECORD_TYPE && !readFrame()) break;
    }
    return std::move(frames_);
  }

 private:
  bool readExtension() {
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif_, &code, &block) != GIF_OK) return false;
    if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) DGifExtensionToGCB(block[0], block + 1, &control_);
    while (block) {
      if (DGifGetExtensionNext(gif_, &block) != GIF_OK) return false;
    }
    return true;
  }

  bool readFrame() {
    if (DGifGetImageDesc(gif_) != GIF_OK) return false;
    const GifImageDesc& desc = gif_->Image;
    const ColorMapObject* colours = desc.ColorMap ? desc.ColorMap : gif_->SColorMap;
    if (desc.Width <= 0 || desc.Height <= 0 || !colours) return false;
    // The frame's indices, the composed frame and the canvas kept to restore.
    const uint64_t cost = uint64_t(desc.Width) * uint64_t(desc.Height) +
                          canvasBytes() * (control_.DisposalMode == DISPOSE_PREVIOUS ? 2 : 1);
    if (bytesUsed_ + cost > maxAnimationBytes) return false;
    bytesUsed_ += cost;
    if (canvas_.empty()) canvas_ = cv::Mat(gif_->SHeight, gif_->SWidth, CV_8UC4, cv::Scalar(0, 0, 0, 0));
    std::vector<GifPixelType> indices(size_t(desc.Width) * size_t(desc.Height));
    if (!readIndices(desc, indices)) return false;
    const cv::Mat before = control_.DisposalMode == DISPOSE_PREVIOUS ? canvas_.clone() : cv::Mat();
    draw(desc, *colours, indices);
    frames_.push_back(Image(platform::imaging::makeBitmap(canvas_)));
    dispose(desc, before);
    control_ = GraphicsControlBlock{0, false, 0, NO_TRANSPARENT_COLOR};
    return true;
  }

  uint64_t canvasBytes() const { return uint64_t(gif_->SWidth) * uint64_t(gif_->SHeight) * 4; }

  bool readIndices(const GifImageDesc& desc, std::vector<GifPixelType>& indices) {
    auto row = [&](int y) { return indices.data() + size_t(y) * size_t(desc.Width); };
    if (!desc.Interlace) {
      for (int y = 0; y < desc.Height; ++y) {
        if (DGifGetLine(gif_, row(y), desc.Width) != GIF_OK) return false;
      }
      return true;
    }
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
  void draw(const GifImageDesc& desc, const ColorMapObject& colours, const std::vector<GifPixelType>& indices) {
    for (int y = 0; y < desc.Height; ++y) {
      const int cy = desc.Top + y;
      if (cy < 0 || cy >= canvas_.rows) continue;
      for (int x = 0; x < desc.Width; ++x) {
        const int cx = desc.Left + x;
        const int index = indices[size_t(y) * size_t(desc.Width) + size_t(x)];
        if (cx < 0 || cx >= canvas_.cols || index == control_.TransparentColor || index >= colours.ColorCount) continue;
        const GifColorType& c = colours.Colors[index];
        canvas_.at<cv::Vec4b>(cy, cx) = {c.Blue, c.Green, c.Red, 255};
      }
    }
  }

  void dispose(const GifImageDesc& desc, const cv::Mat& before) {
    if (control_.DisposalMode == DISPOSE_PREVIOUS) {
      canvas_ = before;
    } else if (control_.DisposalMode == DISPOSE_BACKGROUND) {
      const cv::Rect area = cv::Rect(desc.Left, desc.Top, desc.Width, desc.Height) & cv::Rect(0, 0, canvas_.cols, canvas_.rows);
      canvas_(area).setTo(cv::Scalar(0, 0, 0, 0));
    }
  }

  GifFileType* gif_;
  const std::stop_token& stop_;
  cv::Mat canvas_;
  GraphicsControlBlock control_{0, false, 0, NO_TRANSPARENT_COLOR};
  uint64_t bytesUsed_ = 0;
  std::vector<Image> frames_;
};

bool isGif(const Bytes& data) { return data.size() >= 3 && std::memcmp(data.data(), "GIF", 3) == 0; }

}  // namespace

std::optional<std::vector<Image>> extractFrames(const Bytes& data, std::stop_token stop) {
  if (!isGif(data)) {
    using platform::imaging::ImageCodec;
    auto still = ImageCodec::decode(data, ImageCodec::artworkBudget, stop);
    if (!still) return std::nullopt;
    return std::vector<Image>{std::move(*still)};
  }
  Input input{&data};
  int error = 0;
  std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&input, readInput, &error));
  if (!gif) return std::nullopt;
  const auto share = platform::imaging::DecodingBudget::shared().acquire(maxAnimationBytes, stop);
  if (!share) return std::vector<Image>{};
  try {
    return GifFrames(gif.get(), stop).read();
  } catch (const std::bad_alloc&) {
    return std::vector<Image>{};
  } catch (const cv::Exception&) {
    return std::vector<Image>{};
  }
}

}  // namespace Quellora
