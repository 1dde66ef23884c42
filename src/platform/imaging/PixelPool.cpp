/*
 * Gives OpenCV matrices an allocator that keeps freed buffers of at least 256 KiB in an idle list
 * and hands one back when a later matrix asks for exactly the same byte count. PixelPool::matrix
 * installs the allocator on an empty matrix, so whatever later creates its storage goes through
 * allocate, and the last release comes back through deallocate. All threads share the idle list
 * under one mutex; smaller buffers and caller-owned data bypass it.
 */
#include "platform/imaging/PixelPool.h"

#include <deque>
#include <mutex>

namespace Quellora::platform::imaging {

namespace {

// Caps on the idle list: at most 6 buffers and 64 MiB together; give trims from the oldest until
// both hold.
constexpr size_t kIdleBuffers = 6;
constexpr size_t kIdleBytes = 64u << 20;
constexpr size_t kSmallest = 256 * 1024;  // smaller buffers are cheap enough to make afresh

class RecyclingAllocator : public cv::MatAllocator {
 public:
  cv::UMatData* allocate(int dims, const int* sizes, int type, void* data, size_t* step, cv::AccessFlag,
                         cv::UMatUsageFlags) const override {
    size_t total = CV_ELEM_SIZE(type);
    // Walks the dimensions from last to first, so total is the byte size of one slice at each
    // level: for a 480x640 CV_8UC4 matrix step[1] = 4, step[0] = 2560 and total = 1228800.
    for (int i = dims - 1; i >= 0; --i) {
      if (step) {
        // With caller data, a given step is taken as the row pitch, so padding between rows counts
        // in the size.
        if (data && step[i] != cv::Mat::AUTO_STEP) {
          total = step[i];
        } else {
          step[i] = total;
        }
      }
      total *= size_t(sizes[i]);
    }
    auto* u = new cv::UMatData(this);
    u->size = total;
    if (data) {
      u->data = u->origdata = static_cast<uchar*>(data);
      // Marked so that deallocate leaves the caller's memory alone.
      u->flags |= cv::UMatData::USER_ALLOCATED;
    } else {
      u->data = u->origdata = take(total);
    }
    return u;
  }

  // Storage is host memory made in the first allocate; this overload only reports whether there is
  // a UMatData.
  bool allocate(cv::UMatData* u, cv::AccessFlag, cv::UMatUsageFlags) const override { return u != nullptr; }

  void deallocate(cv::UMatData* u) const override {
    if (!u) return;
    if (!(u->flags & cv::UMatData::USER_ALLOCATED)) give(u->origdata, u->size);
    delete u;
  }

 private:
  struct Buffer {
    uchar* data;
    size_t size;
  };

  // Only an exact size match is reused, so it is pictures of the same dimensions and type that
  // recycle; a larger idle buffer is never handed out for a smaller request.
  uchar* take(size_t size) const {
    if (size >= kSmallest) {
      const std::lock_guard lock(mutex_);
      for (auto it = idle_.begin(); it != idle_.end(); ++it) {
        if (it->size != size) continue;
        uchar* data = it->data;
        idleBytes_ -= size;
        idle_.erase(it);
        return data;
      }
    }
    return static_cast<uchar*>(cv::fastMalloc(size));
  }

  // The newest buffer goes to the back, so trimming from the front frees the oldest; one buffer
  // over 64 MiB empties the whole list, itself last.
  void give(uchar* data, size_t size) const {
    if (size >= kSmallest) {
      const std::lock_guard lock(mutex_);
      idle_.push_back({data, size});
      idleBytes_ += size;
      while (idle_.size() > kIdleBuffers || idleBytes_ > kIdleBytes) {
        cv::fastFree(idle_.front().data);
        idleBytes_ -= idle_.front().size;
        idle_.pop_front();
      }
      return;
    }
    cv::fastFree(data);
  }

  // Mutable because the MatAllocator interface calls these through const methods.
  mutable std::mutex mutex_;
  mutable std::deque<Buffer> idle_;
  mutable size_t idleBytes_ = 0;
};

cv::MatAllocator* allocator() {
  // Never destroyed: matrices may outlive every static.
  static auto* const instance = new RecyclingAllocator;
  return instance;
}

}  // namespace

cv::Mat PixelPool::matrix() {
  cv::Mat m;
  m.allocator = allocator();
  return m;
}

cv::Mat PixelPool::matrix(int rows, int cols, int type) {
  cv::Mat m = matrix();
  m.create(rows, cols, type);
  return m;
}

}  // namespace Quellora::platform::imaging
