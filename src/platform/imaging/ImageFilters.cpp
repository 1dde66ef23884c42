/*
 * Applies picture filters to 8-bit BGRA matrices: each public filter reads the input through
 * matOf, builds a new matrix and wraps it with adopt or like, leaving the input's pixels
 * unwritten. colorControls, mono and sharpenedGrey choose by saturation between a per-byte table,
 * a one-channel grey path and a full luma mix. The row kernels use AVX-512 or AVX2 where the
 * processor has them, then OpenCV's 128-bit lanes, then scalar code, each starting at the column
 * the previous one reached and giving the same bytes. Rows run in parallel through forEachRow.
 * Extent coordinates, with y pointing up, become top-down pixel rows in pixelRect and pixelPoint.
 */
#include "platform/imaging/ImageFilters.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/imaging/PixelPool.h"
#include "platform/imaging/PixelStore.h"

namespace Quellora::platform::imaging::ImageFilters {

namespace {

// Rec. 601 luma weights in BGR order.
constexpr std::array<float, 3> lumaBGR{0.114f, 0.587f, 0.299f};

// Filter results are fresh BGRA matrices of their own: kept without a copy.
FilterImage adopt(const cv::Mat& pixels, CGRect extent) {
  return FilterImage(std::make_shared<const PixelStore>(PixelStore{pixels}), extent);
}

// The input's extent is reused unchanged, so this only fits results with the input's pixel size.
FilterImage like(const FilterImage& input, const cv::Mat& pixels) { return adopt(pixels, input.extent()); }

// Runs `row` over every row, in stripes on OpenCV's threads.
template <class Row>
void forEachRow(int rows, const Row& row) {
#if defined(__SANITIZE_THREAD__)
  // ThreadSanitizer cannot see how OpenCV's worker threads are handed their rows.
  for (int y = 0; y < rows; ++y) row(y);
#else
  // `row` is called from several threads at once for different y, so it may write only that row's
  // data.
  cv::parallel_for_(cv::Range(0, rows), [&](const cv::Range& range) {
    for (int y = range.start; y < range.end; ++y) row(y);
  }, std::max(1.0, rows / 64.0));
#endif
}

// Per pixel: v_c = direct_c * in_c + toLuma_c * luma, rounded to a byte, then
// gain * v_c + offset, rounded to a byte; alpha kept. Sixteen pixels at a time
// in float lanes (the same values as the scalar formula).
struct LumaMix {
  // direct weights each channel's own value and toLuma weights the pixel's luma, both in B, G, R
  // order. The gain and offset defaults make the second step an identity.
  std::array<float, 3> direct, toLuma;
  float gain = 1, offset = 0;

  // Example with direct 0.5, toLuma 0.5, gain 1, offset 0 and B, G, R = 200, 100, 0: luma = 22.8 +
  // 58.7 = 81.5, so B = 100 + 40.75 = 140.75, which rounds to 141 and stays 141.
  uchar scalar(const uchar* p, int c) const {
    const float luma = lumaBGR[0] * p[0] + lumaBGR[1] * p[1] + lumaBGR[2] * p[2];
    const uchar v = cv::saturate_cast<uchar>(direct[size_t(c)] * p[c] + toLuma[size_t(c)] * luma);
    return cv::saturate_cast<uchar>(gain * v + offset);
  }
};

#if CV_SIMD128
// Widens to 16-bit and then to 32-bit halves, so out[0] holds bytes 0-3 and out[3] holds bytes
// 12-15. Values up to 255 convert exactly through the signed view.
void toFloats(const cv::v_uint8x16& bytes, cv::v_float32x4 (&out)[4]) {
  cv::v_uint16x8 lo, hi;
  cv::v_expand(bytes, lo, hi);
  cv::v_uint32x4 q[4];
  cv::v_expand(lo, q[0], q[1]);
  cv::v_expand(hi, q[2], q[3]);
  for (int i = 0; i < 4; ++i) out[i] = cv::v_cvt_f32(cv::v_reinterpret_as_s32(q[i]));
}

// Each float is rounded, then saturating packs narrow it from 32 to 16 to 8 bits, so results clamp
// to 0..255 as saturate_cast does: 300.2 gives 255 and -4 gives 0.
cv::v_uint8x16 toBytes(const cv::v_float32x4 (&in)[4]) {
  return cv::v_pack_u(cv::v_pack(cv::v_round(in[0]), cv::v_round(in[1])),
                      cv::v_pack(cv::v_round(in[2]), cv::v_round(in[3])));
}

// Rounds to bytes and back, as the scalar formula's intermediate byte does.
void throughBytes(cv::v_float32x4 (&v)[4]) { toFloats(toBytes(v), v); }
#endif

#if defined(__x86_64__) && defined(__GNUC__)
// Eight whole BGRA pixels per 256-bit lane group on processors that have
// AVX2, checked at run time: the same float operations in the same order as
// the 128-bit lanes and the scalar formula (no fused multiply-add), so the
// same bytes. Each gives the first column it left for the narrower code.
const bool kAVX2 = __builtin_cpu_supports("avx2");

// One channel of eight little-endian BGRA words: shift 0 gives blue, 8 green and 16 red.
__attribute__((target("avx2"))) __m256 channelOf(__m256i pixels, int shift) {
  return _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srlv_epi32(pixels, _mm256_set1_epi32(shift)),
                                             _mm256_set1_epi32(0xFF)));
}

// cvtps rounds by the current rounding mode, as the other paths do, and the result is then clamped
// to 0..255 in each 32-bit lane.
__attribute__((target("avx2"))) __m256i roundedByte(__m256 v) {
  return _mm256_min_epi32(_mm256_max_epi32(_mm256_cvtps_epi32(v), _mm256_setzero_si256()), _mm256_set1_epi32(255));
}

// The sum is taken in the scalar order, (b*wb + g*wg) + r*wr, so the float results match bit for
// bit.
__attribute__((target("avx2"))) __m256 lumaOf(__m256i pixels) {
  return _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(channelOf(pixels, 0), _mm256_set1_ps(lumaBGR[0])),
                                     _mm256_mul_ps(channelOf(pixels, 8), _mm256_set1_ps(lumaBGR[1]))),
                       _mm256_mul_ps(channelOf(pixels, 16), _mm256_set1_ps(lumaBGR[2])));
}

// gain * byte + offset, rounded to a byte.
__attribute__((target("avx2"))) __m256i gained(__m256i byte, float gain, float offset) {
  return roundedByte(
      _mm256_add_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(byte), _mm256_set1_ps(gain)), _mm256_set1_ps(offset)));
}

// Returns how many pixels it wrote, always a multiple of 8; the caller finishes the rest.
__attribute__((target("avx2"))) int lumaMixRowAVX2(const uchar* in, uchar* out, int width, const LumaMix& mix) {
  int x = 0;
  for (; x + 8 <= width; x += 8) {
    const __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 4 * x));
    const __m256 luma = lumaOf(pixels);
    // Starts from the alpha byte alone, so each colour channel is ORed into a zeroed byte.
    __m256i result = _mm256_and_si256(pixels, _mm256_set1_epi32(int(0xFF000000u)));
    for (int c = 0; c < 3; ++c) {
      const __m256 v = _mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(mix.direct[size_t(c)]), channelOf(pixels, 8 * c)),
                                     _mm256_mul_ps(_mm256_set1_ps(mix.toLuma[size_t(c)]), luma));
      // Two roundings, as in the scalar formula: first the mix to a byte, then gain and offset.
      const __m256i byte = gained(roundedByte(v), mix.gain, mix.offset);
      result = _mm256_or_si256(result, _mm256_sllv_epi32(byte, _mm256_set1_epi32(8 * c)));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * x), result);
  }
  return x;
}

// Sixteen whole pixels per step on processors with AVX-512 (BW, VBMI),
// checked at run time: the mix in the same float operations, rounded into
// bytes by saturating packs (as saturate_cast rounds and clamps), then gain
// and offset from the mix's byte table. The same bytes as the narrower code.
const bool kAVX512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                     __builtin_cpu_supports("avx512vbmi");

#define QUELLORA_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi")))
// GCC 12's AVX-512 header makes its "undefined" vectors by self-initialisation.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

QUELLORA_AVX512 __m512 channelOf16(__m512i pixels, unsigned shift) {
  return _mm512_cvtepi32_ps(_mm512_and_si512(_mm512_srli_epi32(pixels, shift), _mm512_set1_epi32(0xFF)));
}

// table[byte] for each of 64 bytes.
QUELLORA_AVX512 __m512i lookUp(__m512i bytes, const __m512i (&table)[4]) {
  // permutex2var_epi8 picks from 128 table bytes using the low 7 bits of each index, so
  // table[0..1] serve bytes 0..127 and table[2..3] serve 128..255.
  const __m512i low = _mm512_permutex2var_epi8(table[0], bytes, table[1]);
  const __m512i high = _mm512_permutex2var_epi8(table[2], bytes, table[3]);
  // The top bit chooses the half. For example, byte 200 has low bits 72 and its top bit set, so it
  // gets entry 128 + 72 = 200 of gained.
  return _mm512_mask_blend_epi8(_mm512_movepi8_mask(bytes), low, high);
}

QUELLORA_AVX512 int lumaMixRowAVX512(const uchar* in, uchar* out, int width, const LumaMix& mix,
                                     const std::array<uchar, 256>& gained) {
  __m512i table[4];
  for (int i = 0; i < 4; ++i) table[i] = _mm512_loadu_si512(gained.data() + 64 * i);
  // Per 128-bit lane the packs leave four pixels as b0-3 g0-3 r0-3 a0-3.
  const __m512i interleave =
      _mm512_broadcast_i32x4(_mm_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15));
  // Bits 3, 7, 11 and so on: the alpha byte of each of the sixteen pixels.
  constexpr __mmask64 kAlpha = 0x8888888888888888ull;
  int x = 0;
  for (; x + 16 <= width; x += 16) {
    const __m512i pixels = _mm512_loadu_si512(in + 4 * x);
    const __m512 channel[3] = {channelOf16(pixels, 0), channelOf16(pixels, 8), channelOf16(pixels, 16)};
    const __m512 luma = _mm512_add_ps(_mm512_add_ps(_mm512_mul_ps(channel[0], _mm512_set1_ps(lumaBGR[0])),
                                                    _mm512_mul_ps(channel[1], _mm512_set1_ps(lumaBGR[1]))),
                                      _mm512_mul_ps(channel[2], _mm512_set1_ps(lumaBGR[2])));
    __m512i mixed[3];
    for (int c = 0; c < 3; ++c) {
      // Rounded to int32 here; the saturating packs below clamp to 0..255, giving the scalar
      // formula's first byte.
      mixed[c] = _mm512_cvtps_epi32(
          _mm512_add_ps(_mm512_mul_ps(_mm512_set1_ps(mix.direct[size_t(c)]), channel[c]),
                        _mm512_mul_ps(_mm512_set1_ps(mix.toLuma[size_t(c)]), luma)));
    }
    // Alpha is shifted down to 0..255, so it passes both saturating packs unchanged.
    const __m512i planar = _mm512_packus_epi16(_mm512_packs_epi32(mixed[0], mixed[1]),
                                               _mm512_packs_epi32(mixed[2], _mm512_srli_epi32(pixels, 24)));
    const __m512i bytes = _mm512_shuffle_epi8(planar, interleave);
    // Gain and offset reach every byte through the table, and the blend then takes the alpha bytes
    // from `bytes`, so alpha is unchanged.
    _mm512_storeu_si512(out + 4 * x, _mm512_mask_blend_epi8(kAlpha, lookUp(bytes, table), bytes));
  }
  return x;
}

#pragma GCC diagnostic pop
#undef QUELLORA_AVX512

__attribute__((target("avx2"))) int greyRowAVX2(const uchar* in, uchar* out, int width, float gain, float offset,
                                                uchar& alpha) {
  int x = 0;
  // All ones, so when no full group of eight exists the AND leaves the caller's alpha as it was.
  __m256i pixelsAnd = _mm256_set1_epi32(-1);
  for (; x + 8 <= width; x += 8) {
    const __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 4 * x));
    // The top byte of this running AND stays 255 only while every alpha seen is 255.
    pixelsAnd = _mm256_and_si256(pixelsAnd, pixels);
    const __m256i grey = gained(roundedByte(lumaOf(pixels)), gain, offset);
    // Eight 32-bit values to eight bytes: packs within each half, then the halves' first words.
    const __m256i packed = _mm256_packus_epi16(_mm256_packs_epi32(grey, grey), _mm256_setzero_si256());
    // After the per-lane packs, dword 0 holds pixels 0-3 and dword 4 holds pixels 4-7. The permute
    // moves both into the low 64 bits for one 8-byte store.
    const __m256i joined = _mm256_permutevar8x32_epi32(packed, _mm256_setr_epi32(0, 4, 0, 0, 0, 0, 0, 0));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm256_castsi256_si128(joined));
  }
  alignas(32) unsigned lanes[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), pixelsAnd);
  for (const unsigned pixel : lanes) alpha &= uchar(pixel >> 24);
  return x;
}
#endif

void lumaMixRow(const uchar* in, uchar* out, int width, const LumaMix& mix, const std::array<uchar, 256>& gained) {
  int x = 0;
#if defined(__x86_64__) && defined(__GNUC__)
  // Each wide path counts from its own start, so the AVX2 call is offset by x and its count is
  // added. For width 45, AVX-512 does 32 pixels, AVX2 does 8, the 128-bit loop does none and the
  // scalar loop does 5.
  if (kAVX512) x = lumaMixRowAVX512(in, out, width, mix, gained);
  if (kAVX2) x += lumaMixRowAVX2(in + 4 * x, out + 4 * x, width - x, mix);
#else
  (void)gained;
#endif
#if CV_SIMD128
  const cv::v_float32x4 wb = cv::v_setall_f32(lumaBGR[0]), wg = cv::v_setall_f32(lumaBGR[1]),
                        wr = cv::v_setall_f32(lumaBGR[2]), gain = cv::v_setall_f32(mix.gain),
                        offset = cv::v_setall_f32(mix.offset);
  for (; x + 16 <= width; x += 16) {
    cv::v_uint8x16 channel[4];
    // Splits sixteen pixels into one 16-byte vector per channel; channel[3], the alpha, is stored
    // back as loaded.
    cv::v_load_deinterleave(in + 4 * x, channel[0], channel[1], channel[2], channel[3]);
    cv::v_float32x4 f[3][4], luma[4];
    for (int c = 0; c < 3; ++c) toFloats(channel[c], f[c]);
    for (int i = 0; i < 4; ++i) luma[i] = f[0][i] * wb + f[1][i] * wg + f[2][i] * wr;
    for (int c = 0; c < 3; ++c) {
      const cv::v_float32x4 d = cv::v_setall_f32(mix.direct[size_t(c)]), l = cv::v_setall_f32(mix.toLuma[size_t(c)]);
      cv::v_float32x4 v[4];
      for (int i = 0; i < 4; ++i) v[i] = d * f[c][i] + l * luma[i];
      // Rounds to the intermediate byte that the scalar formula keeps before gain and offset.
      throughBytes(v);
      for (int i = 0; i < 4; ++i) v[i] = v[i] * gain + offset;
      channel[c] = toBytes(v);
    }
    cv::v_store_interleave(out + 4 * x, channel[0], channel[1], channel[2], channel[3]);
  }
#endif
  // Handles the remainder, and every pixel when no vector path is compiled in.
  for (; x < width; ++x) {
    const uchar* p = in + 4 * x;
    uchar* q = out + 4 * x;
    for (int c = 0; c < 3; ++c) q[c] = mix.scalar(p, c);
    q[3] = p[3];
  }
}

FilterImage lumaMixed(const FilterImage& input, const LumaMix& mix) {
  const cv::Mat& in = matOf(input);
  cv::Mat out = PixelPool::matrix(in.rows, in.cols, CV_8UC4);
  // The gain-and-offset step for every byte, read by the AVX-512 path. For example, gain 1.2 and
  // offset -10 map 100 to 110, while 250 gives 290, which clamps to 255.
  std::array<uchar, 256> gained;
  for (int v = 0; v < 256; ++v) gained[size_t(v)] = cv::saturate_cast<uchar>(mix.gain * float(v) + mix.offset);
  forEachRow(in.rows, [&](int y) { lumaMixRow(in.ptr<uchar>(y), out.ptr<uchar>(y), in.cols, mix, gained); });
  return like(input, out);
}

static_assert(std::endian::native == std::endian::little, "BGRA pixels are read as 32-bit words");

// A mix at saturation 0 is one grey byte per pixel: gain * rounded luma +
// offset, rounded (the values of LumaMix::scalar). Writes that byte per pixel
// and gives the AND of the alphas.
uchar greyRow(const uchar* in, uchar* out, int width, float gain, float offset) {
  int x = 0;
  // The AND of all alphas is 255 exactly when every pixel is opaque.
  uchar alpha = 255;
#if defined(__x86_64__) && defined(__GNUC__)
  // Only whole groups of eight; no AVX-512 path exists for grey.
  if (kAVX2) x = greyRowAVX2(in, out, width, gain, offset, alpha);
#endif
#if CV_SIMD128
  const cv::v_float32x4 wb = cv::v_setall_f32(lumaBGR[0]), wg = cv::v_setall_f32(lumaBGR[1]),
                        wr = cv::v_setall_f32(lumaBGR[2]), vGain = cv::v_setall_f32(gain),
                        vOffset = cv::v_setall_f32(offset);
  const cv::v_uint32x4 byteMask = cv::v_setall_u32(0xFF);
  cv::v_uint32x4 pixelsAnd = cv::v_setall_u32(0xFFFFFFFF);
  const auto channel = [&](const cv::v_uint32x4& pixels, int shift) {
    return cv::v_cvt_f32(cv::v_reinterpret_as_s32((pixels >> shift) & byteMask));
  };
  for (; x + 16 <= width; x += 16) {
    cv::v_float32x4 v[4];
    for (int i = 0; i < 4; ++i) {
      // Four whole BGRA pixels per lane group: the channels by shifts, no shuffles.
      const cv::v_uint32x4 pixels = cv::v_load(reinterpret_cast<const unsigned*>(in + 4 * (x + 4 * i)));
      const cv::v_float32x4 b = cv::v_cvt_f32(cv::v_reinterpret_as_s32(pixels & byteMask));
      v[i] = b * wb + channel(pixels, 8) * wg + channel(pixels, 16) * wr;
      pixelsAnd = pixelsAnd & pixels;
    }
    throughBytes(v);
    for (int i = 0; i < 4; ++i) v[i] = v[i] * vGain + vOffset;
    cv::v_store(out + x, toBytes(v));
  }
  unsigned lanes[4];
  cv::v_store(lanes, pixelsAnd);
  // Runs even if the loop did nothing, since an all-ones pixelsAnd leaves alpha as it was.
  for (const unsigned pixel : lanes) alpha &= uchar(pixel >> 24);
#endif
  for (; x < width; ++x) {
    const uchar* p = in + 4 * x;
    // Luma is rounded to a byte before gain, as throughBytes does in the vector path.
    const uchar luma = cv::saturate_cast<uchar>(lumaBGR[0] * p[0] + lumaBGR[1] * p[1] + lumaBGR[2] * p[2]);
    out[x] = cv::saturate_cast<uchar>(gain * luma + offset);
    alpha &= p[3];
  }
  return alpha;
}

// Grey bytes back to BGRA pixels with the input's alpha.
void greyToBGRARow(const uchar* grey, const uchar* in, uchar* out, int width) {
  int x = 0;
#if CV_SIMD128
  for (; x + 16 <= width; x += 16) {
    cv::v_uint8x16 channel[4];
    cv::v_load_deinterleave(in + 4 * x, channel[0], channel[1], channel[2], channel[3]);
    const cv::v_uint8x16 g = cv::v_load(grey + x);
    cv::v_store_interleave(out + 4 * x, g, g, g, channel[3]);
  }
#endif
  for (; x < width; ++x) {
    out[4 * x] = out[4 * x + 1] = out[4 * x + 2] = grey[x];
    out[4 * x + 3] = in[4 * x + 3];
  }
}

// The grey picture of a saturation-0 mix; `opaque` tells whether every alpha is 255.
cv::Mat greyOf(const cv::Mat& in, float gain, float offset, bool& opaque) {
  cv::Mat grey = PixelPool::matrix(in.rows, in.cols, CV_8UC1);
  // An empty picture keeps 255 and reports opaque.
  std::atomic<unsigned> alpha{255};
  forEachRow(in.rows, [&](int y) {
    const uchar rowAlpha = greyRow(in.ptr<uchar>(y), grey.ptr<uchar>(y), in.cols, gain, offset);
    // Only rows with a non-opaque pixel touch the shared atomic, so opaque pictures need no atomic
    // writes.
    if (rowAlpha != 255) alpha.fetch_and(rowAlpha);
  });
  opaque = alpha == 255;
  return grey;
}

// `grey` must have `in`'s size; each pixel's alpha is copied from `in`.
cv::Mat bgraOf(const cv::Mat& grey, const cv::Mat& in) {
  cv::Mat out = PixelPool::matrix(in.rows, in.cols, CV_8UC4);
  forEachRow(in.rows,
             [&](int y) { greyToBGRARow(grey.ptr<uchar>(y), in.ptr<uchar>(y), out.ptr<uchar>(y), in.cols); });
  return out;
}

FilterImage towardsLuma(const FilterImage& input, const std::array<float, 3>& direct,
                        const std::array<float, 3>& toLuma) {
  // LumaMix's defaults supply gain 1 and offset 0, so only the mix is applied.
  return lumaMixed(input, {direct, toLuma});
}

// A table over the colour channels (alpha untouched).
FilterImage colourLUT(const FilterImage& input, double (*curve)(double, const double*), const double* args) {
  // cv::LUT with a four-channel table maps each channel through its own column; the alpha column
  // maps x to x.
  cv::Mat table(1, 256, CV_8UC4);
  for (int x = 0; x < 256; ++x) {
    // The curve sees 0..1 and its result is clamped. lround rounds halves away from zero: 0.5 *
    // 255 = 127.5 becomes 128.
    const double v = std::clamp(curve(x / 255.0, args), 0.0, 1.0);
    const auto byte = static_cast<uint8_t>(std::lround(v * 255));
    table.at<cv::Vec4b>(0, x) = {byte, byte, byte, static_cast<uint8_t>(x)};
  }
  cv::Mat out = PixelPool::matrix();
  cv::LUT(matOf(input), table, out);
  return like(input, out);
}

// A mix at saturation 1 leaves each channel to itself: gain * x + offset,
// rounded as LumaMix::scalar rounds, from a table (alpha untouched).
FilterImage byteTable(const FilterImage& input, float gain, float offset) {
  // Matches LumaMix::scalar with direct 1 and toLuma 0, whose first byte is the input byte
  // exactly. For example, gain 2 and offset 0 map 100 to 200 and 200 to 255.
  cv::Mat table(1, 256, CV_8UC4);
  for (int x = 0; x < 256; ++x) {
    const uchar byte = cv::saturate_cast<uchar>(gain * float(x) + offset);
    table.at<cv::Vec4b>(0, x) = {byte, byte, byte, uchar(x)};
  }
  cv::Mat out = PixelPool::matrix();
  cv::LUT(matOf(input), table, out);
  return like(input, out);
}

// The sRGB transfer on 0..1: a linear segment near black and a 2.4 power above it. linearToSrgb
// inverts it, so 1 maps to 1.
double srgbToLinear(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }
double linearToSrgb(double v) { return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055; }

// A rectangle in extent coordinates as a pixel rectangle inside the picture.
cv::Rect pixelRect(const FilterImage& input, CGRect area) {
  const CGRect& e = input.extent();
  const double top = e.origin.y + e.size.height;
  const int left = int(std::lround(area.origin.x - e.origin.x));
  // Rows count down from the extent's top. For example, extent (0, 0, 100, 50) and area (10, 5,
  // 20, 10) give left 10 and row 50 - 15 = 35.
  const int row = int(std::lround(top - (area.origin.y + area.size.height)));
  const cv::Rect wanted(left, row, int(std::lround(area.size.width)), int(std::lround(area.size.height)));
  // Clipped to the matrix, so an area outside the picture gives an empty rectangle.
  return wanted & cv::Rect(0, 0, matOf(input).cols, matOf(input).rows);
}

cv::Point2f pixelPoint(const FilterImage& input, CGPoint p) {
  const CGRect& e = input.extent();
  // Pixel centres sit at whole numbers in OpenCV's warps.
  return {float(p.x - e.origin.x - 0.5), float(e.origin.y + e.size.height - p.y - 0.5)};
}

cv::Mat areaOf(const FilterImage& input, const std::optional<CGRect>& area) {
  // The rectangle is a view that shares the input's pixels.
  return area ? matOf(input)(pixelRect(input, *area)) : matOf(input);
}

// Per colour channel: |(dx, dy)| * k rounded to a byte; alpha from `in`.
void edgeRow(const short* dx, const short* dy, const uchar* in, uchar* out, int width, float k) {
  int x = 0;
#if CV_SIMD128
  const cv::v_float32x4 gain = cv::v_setall_f32(k);
  // Eight pixels per step: 32 shorts per gradient, split into four channel vectors of eight.
  for (; x + 8 <= width; x += 8) {
    cv::v_int16x8 gx[4], gy[4];
    cv::v_load_deinterleave(dx + 4 * x, gx[0], gx[1], gx[2], gx[3]);
    cv::v_load_deinterleave(dy + 4 * x, gy[0], gy[1], gy[2], gy[3]);
    uchar bytes[4][16];
    for (int c = 0; c < 3; ++c) {
      cv::v_int32x4 xl, xh, yl, yh;
      cv::v_expand(gx[c], xl, xh);
      cv::v_expand(gy[c], yl, yh);
      const auto length = [&](const cv::v_int32x4& a, const cv::v_int32x4& b) {
        const cv::v_float32x4 fa = cv::v_cvt_f32(a), fb = cv::v_cvt_f32(b);
        // Rounded to int32, then clamped to 0..255 by the saturating packs, as saturate_cast does
        // in the tail. For example, gradients 30 and 40 with k 2 give 50 * 2 = 100.
        return cv::v_round(cv::v_sqrt(fa * fa + fb * fb) * gain);
      };
      cv::v_pack_u_store(bytes[c], cv::v_pack(length(xl, yl), length(xh, yh)));
    }
    for (int i = 0; i < 8; ++i) {
      uchar* q = out + 4 * (x + i);
      q[0] = bytes[0][i];
      q[1] = bytes[1][i];
      q[2] = bytes[2][i];
      q[3] = in[4 * (x + i) + 3];
    }
  }
#endif
  for (; x < width; ++x) {
    for (int c = 0; c < 3; ++c) {
      const float gx = dx[4 * x + c], gy = dy[4 * x + c];
      out[4 * x + c] = cv::saturate_cast<uchar>(std::sqrt(gx * gx + gy * gy) * k);
    }
    out[4 * x + 3] = in[4 * x + 3];
  }
}

}  // namespace

// Saturation 0, brightness 0 and contrast 1 give gain 1 and offset 0, which leaves the rounded
// luma.
FilterImage mono(const FilterImage& input) { return colorControls(input, 0, 0, 1); }

FilterImage colorControls(const FilterImage& input, double saturation, double brightness, double contrast) {
  const auto s = float(saturation);
  // (v / 255 + brightness - 0.5) * contrast + 0.5, in bytes.
  const auto gain = float(contrast);
  // Brightness 0.1 with contrast 1.5 gives offset 255 * (-0.6 + 0.5) = -25.5.
  const auto offset = float(255 * ((brightness - 0.5) * contrast + 0.5));
  // Exact float compares: every other saturation takes the general mix.
  if (s == 1) return byteTable(input, gain, offset);
  if (s == 0) {
    bool opaque = false;
    const cv::Mat& in = matOf(input);
    return like(input, bgraOf(greyOf(in, gain, offset, opaque), in));
  }
  // Saturation above 1 pushes away from luma: s 2 gives direct 2 and toLuma -1.
  return lumaMixed(input, {{s, s, s}, {1 - s, 1 - s, 1 - s}, gain, offset});
}

FilterImage sharpenedGrey(const FilterImage& input, double brightness, double contrast, double radius,
                          double intensity) {
  if (radius <= 0 || intensity == 0) return colorControls(input, 0, brightness, contrast);
  const cv::Mat& in = matOf(input);
  bool opaque = false;
  // The same gain and offset as colorControls at saturation 0.
  const cv::Mat grey = greyOf(in, float(contrast), float(255 * ((brightness - 0.5) * contrast + 0.5)), opaque);
  // A varying alpha is sharpened too: the four-channel way.
  if (!opaque) return unsharpMask(like(input, bgraOf(grey, in)), radius, intensity);
  cv::Mat blurred = PixelPool::matrix(), sharp = PixelPool::matrix(), out = PixelPool::matrix();
  cv::GaussianBlur(grey, blurred, cv::Size(), radius);
  // grey*(1+i) - blurred*i, saturated to bytes: with i 1, a grey of 120 beside a blur of 100 gives
  // 140.
  cv::addWeighted(grey, 1 + intensity, blurred, -intensity, 0, sharp);
  // Alpha becomes 255, which equals the input's alpha because opaque was checked.
  cv::cvtColor(sharp, out, cv::COLOR_GRAY2BGRA);
  return like(input, out);
}

FilterImage monochrome(const FilterImage& input, FilterColor color, double intensity) {
  const auto i = float(std::clamp(intensity, 0.0, 1.0));
  const std::array<float, 3> tint{float(color.blue), float(color.green), float(color.red)};
  // Each channel keeps (1 - i) of itself and adds i * tint * luma, with the tint reordered to B,
  // G, R. At i 1, pure red gives R = luma and B = G = 0.
  return towardsLuma(input, {1 - i, 1 - i, 1 - i}, {i * tint[0], i * tint[1], i * tint[2]});
}

FilterImage exposureAdjust(const FilterImage& input, double ev) {
  // ev 1 doubles linear light and ev -1 halves it. Linear values above 1 are capped, so white
  // stays 255.
  const double args[] = {std::exp2(ev)};
  return colourLUT(
      input, [](double v, const double* a) { return linearToSrgb(std::min(1.0, srgbToLinear(v) * a[0])); }, args);
}

FilterImage noiseReduction(const FilterImage& input, double noiseLevel, double sharpness) {
  const cv::Mat& in = matOf(input);
  cv::Mat bgr = PixelPool::matrix(), smooth = PixelPool::matrix();
  // bilateralFilter takes one or three channels, so alpha is dropped here and restored below.
  cv::cvtColor(in, bgr, cv::COLOR_BGRA2BGR);
  // Diameter 5 and space sigma 3; the colour sigma grows with noiseLevel, from 10 at 0 to 60 at
  // 0.1.
  cv::bilateralFilter(bgr, smooth, 5, 10 + std::max(0.0, noiseLevel) * 500, 3);
  cv::Mat merged = PixelPool::matrix(in.rows, in.cols, CV_8UC4);
  // mixChannels numbers the channels across the sources in order: smooth is 0-2 and the input is
  // 3-6, so 6 is the input's alpha.
  const int fromTo[] = {0, 0, 1, 1, 2, 2, 6, 3};  // smooth B, G, R and the input's alpha
  const cv::Mat sources[] = {smooth, in};
  cv::mixChannels(sources, 2, &merged, 1, fromTo, 4);
  // Sharpness 0 or below gives intensity 0, which returns merged unchanged.
  return unsharpMask(like(input, merged), 1, std::max(0.0, sharpness) * 0.5);
}

FilterImage unsharpMask(const FilterImage& input, double radius, double intensity) {
  // Returns the input itself, sharing its pixels.
  if (radius <= 0 || intensity == 0) return input;
  cv::Mat blurred = PixelPool::matrix(), out = PixelPool::matrix();
  cv::GaussianBlur(matOf(input), blurred, cv::Size(), radius);
  // Applied to all four channels, alpha included, with results saturated to 0..255.
  cv::addWeighted(matOf(input), 1 + intensity, blurred, -intensity, 0, out);
  return like(input, out);
}

FilterImage perspectiveCorrection(const FilterImage& input, CGPoint topLeft, CGPoint topRight, CGPoint bottomRight,
                                  CGPoint bottomLeft) {
  if (matOf(input).empty()) return adopt(cv::Mat(), {{0, 0}, {0, 0}});  // nothing to straighten
  const cv::Point2f src[] = {pixelPoint(input, topLeft), pixelPoint(input, topRight), pixelPoint(input, bottomRight),
                             pixelPoint(input, bottomLeft)};
  const auto length = [](cv::Point2f a, cv::Point2f b) { return std::hypot(a.x - b.x, a.y - b.y); };
  // Takes the longer of the top and bottom edges, at least 1: edges of 100 and 90 give 100.
  const int width = std::max(1, int(std::lround(std::max(length(src[0], src[1]), length(src[3], src[2])))));
  const int height = std::max(1, int(std::lround(std::max(length(src[0], src[3]), length(src[1], src[2])))));
  const float w = float(width) - 0.5f, h = float(height) - 0.5f;
  // Corners at -0.5 and size - 0.5 are the output's outer pixel edges, matching pixelPoint's
  // half-pixel shift of the source corners.
  const cv::Point2f dst[] = {{-0.5f, -0.5f}, {w, -0.5f}, {w, h}, {-0.5f, h}};
  cv::Mat out = PixelPool::matrix();
  cv::warpPerspective(matOf(input), out, cv::getPerspectiveTransform(src, dst), cv::Size(width, height),
                      cv::INTER_LINEAR, cv::BORDER_REPLICATE);
  return adopt(out, {{0, 0}, {double(width), double(height)}});
}

FilterImage areaAverage(const FilterImage& input, std::optional<CGRect> area) {
  const cv::Mat region = areaOf(input, area);
  // An empty region, such as an area outside the picture, averages to zero in every channel.
  const cv::Scalar mean = region.empty() ? cv::Scalar::all(0) : cv::mean(region);
  cv::Mat out(1, 1, CV_8UC4);
  for (int c = 0; c < 4; ++c) out.at<cv::Vec4b>(0, 0)[c] = cv::saturate_cast<uint8_t>(mean[c]);
  return adopt(out, {area ? area->origin : input.extent().origin, {1, 1}});
}

FilterImage areaHistogram(const FilterImage& input, std::optional<CGRect> area, int count, double scale) {
  count = std::clamp(count, 1, 256);
  const cv::Mat region = areaOf(input, area);
  cv::Mat out(1, count, CV_8UC4, cv::Scalar::all(0));
  const double total = double(region.total());
  for (int c = 0; c < 4 && total > 0; ++c) {
    cv::Mat hist;
    const int channels[] = {c};
    const int sizes[] = {count};
    // count equal bins over 0..256: a count of 4 gives 0-63, 64-127, 128-191 and 192-255.
    const float range[] = {0, 256};
    const float* ranges[] = {range};
    cv::calcHist(&region, 1, channels, cv::Mat(), hist, 1, sizes, ranges);
    for (int bin = 0; bin < count; ++bin) {
      // With half the pixels in a bin and scale 1, the value 0.5 gives lround(127.5) = 128; with
      // scale 4, any share of a quarter or more gives 255.
      const double value = std::clamp(hist.at<float>(bin) / total * scale, 0.0, 1.0);
      out.at<cv::Vec4b>(0, bin)[c] = static_cast<uint8_t>(std::lround(255 * value));
    }
  }
  return adopt(out, {{0, 0}, {double(count), 1}});
}

FilterImage edges(const FilterImage& input, double intensity) {
  const cv::Mat& in = matOf(input);
  cv::Mat out = PixelPool::matrix(in.rows, in.cols, CV_8UC4);
  // Gradients band by band into small per-thread buffers that stay in cache.
  // A band is a view into the picture, so its filter reads the real rows
  // around it (replicated only at the picture's own edges): the same values
  // as one pass over the whole. 3x3 Sobel sums of bytes stay within +-1020.
  constexpr int kBand = 32;
  // One pair per calling thread, reused across calls and recreated only when the width changes,
  // including on first use, when cols is 0.
  thread_local cv::Mat dxBuffer, dyBuffer;
  if (dxBuffer.cols != in.cols) {
    dxBuffer.create(kBand, in.cols, CV_16SC4);
    dyBuffer.create(kBand, in.cols, CV_16SC4);
  }
  for (int top = 0; top < in.rows; top += kBand) {
    // The last band may be shorter, and rowRange then takes only that many buffer rows.
    const int rows = std::min(kBand, in.rows - top);
    const cv::Mat band = in.rowRange(top, top + rows);
    cv::Mat dx = dxBuffer.rowRange(0, rows), dy = dyBuffer.rowRange(0, rows);
    cv::Sobel(band, dx, CV_16S, 1, 0, 3, 1, 0, cv::BORDER_REPLICATE);
    cv::Sobel(band, dy, CV_16S, 0, 1, 3, 1, 0, cv::BORDER_REPLICATE);
    for (int y = 0; y < rows; ++y) {
      edgeRow(dx.ptr<short>(y), dy.ptr<short>(y), band.ptr<uchar>(y), out.ptr<uchar>(top + y), in.cols,
              float(intensity));
    }
  }
  return like(input, out);
}

FilterImage cropped(const FilterImage& input, CGRect rect) {
  const cv::Rect pixels = pixelRect(input, rect);
  const CGRect& e = input.extent();
  // Back to y-up coordinates: extent (0, 0, 100, 50) with pixel row 35 and height 10 gives origin
  // y 50 - 35 - 10 = 5.
  const CGRect extent{{e.origin.x + pixels.x, e.origin.y + e.size.height - pixels.y - pixels.height},
                      {double(pixels.width), double(pixels.height)}};
  cv::Mat out = PixelPool::matrix();
  // A copy, so the result holds no view into the input's pixels.
  matOf(input)(pixels).copyTo(out);
  return adopt(out, extent);
}

}  // namespace Quellora::platform::imaging::ImageFilters
