#include "codecs/webp_codec.h"

#include <webp/decode.h>
#include <webp/encode.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "codecs/alpha_compose.h"
#include "codecs/exif_orientation.h"
#include "codecs/reduced_rows.h"
#include "image/byte_reader.h"
#include "image/registry.h"
#include "image/stream.h"

namespace corvelle {

namespace {

constexpr const char* kReadFailure = "Cannot read WebP file: ";
constexpr const char* kWriteFailure = "Cannot write WebP file: ";

// The RIFF header: "RIFF", the size of what follows, "WEBP".
constexpr std::size_t kRiffHeaderBytes = 12;
// Enough of the file for its header chunks, which libwebp reads to tell the
// size: what ReadHeader takes.
constexpr std::size_t kHeaderBytes = 64 * 1024;

bool IsRiffWebp(const std::uint8_t* bytes, std::size_t size) {
  return size >= kRiffHeaderBytes && std::memcmp(bytes, "RIFF", 4) == 0 &&
         std::memcmp(bytes + 8, "WEBP", 4) == 0;
}

std::string StatusText(VP8StatusCode status) {
  switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY:
      return "out of memory";
    case VP8_STATUS_INVALID_PARAM:
      return "invalid parameter";
    case VP8_STATUS_BITSTREAM_ERROR:
      return "damaged data";
    case VP8_STATUS_UNSUPPORTED_FEATURE:
      return "unsupported feature";
    case VP8_STATUS_NOT_ENOUGH_DATA:
      return "the data ends early";
    default:
      return "decoding failed";
  }
}

// Appends up to `limit` bytes from the stream's position to `bytes`, read
// straight into their place.
void AppendBytes(Stream& stream, std::uint64_t limit, std::vector<std::uint8_t>& bytes) {
  const std::int64_t available = std::max<std::int64_t>(stream.Size() - stream.Position(), 0);
  const std::size_t start = bytes.size();
  bytes.resize(start + static_cast<std::size_t>(
                           std::min<std::uint64_t>(static_cast<std::uint64_t>(available), limit)));
  std::size_t got = start;
  while (got < bytes.size()) {
    const std::size_t read = stream.Read(bytes.data() + got, bytes.size() - got);
    if (read == 0) break;
    got += read;
  }
  bytes.resize(got);
}

// Up to `limit` bytes from the stream's position.
std::vector<std::uint8_t> ReadBytes(Stream& stream, std::uint64_t limit) {
  std::vector<std::uint8_t> bytes;
  AppendBytes(stream, limit, bytes);
  return bytes;
}

// What the header of a WebP file tells: libwebp's reading of its chunks up
// to the picture's own header, the one reading behind the codec's reads and
// its header alone.
struct WebpHeader {
  int width = 0;
  int height = 0;
  bool alpha = false;
};

// Reads the header from `bytes` (the file's first bytes, or all of it when
// `whole`). Fails with WebpError for data that is no still WebP picture,
// and with PictureTooLargeError as soon as the size is known: from the
// extended header (VP8X), even when the bytes end after it.
WebpHeader ReadWebpHeader(const std::vector<std::uint8_t>& bytes, bool whole,
                          std::int64_t max_pixels) {
  if (!IsRiffWebp(bytes.data(), bytes.size()))
    throw WebpError(std::string(kReadFailure) + "not a WebP file");
  WebPBitstreamFeatures features;
  const VP8StatusCode status = WebPGetFeatures(bytes.data(), bytes.size(), &features);
  const bool sized = status == VP8_STATUS_OK ||
                     (status == VP8_STATUS_NOT_ENOUGH_DATA && features.width > 0 &&
                      features.height > 0);
  if (sized) CheckPixelLimit(features.width, features.height, max_pixels);
  if (status != VP8_STATUS_OK && (whole || !sized))
    throw WebpError(kReadFailure + StatusText(status));
  if (features.has_animation) throw WebpError(std::string(kReadFailure) + "animated WebP files are not supported");
  return {features.width, features.height, features.has_alpha != 0};
}

// The Exif chunk's contents as an Exif block ("Exif", two zero bytes, TIFF
// data): the chunk holds the TIFF data, and some writers put the prefix
// before it as well. Empty without one.
std::vector<std::uint8_t> FindExif(const std::vector<std::uint8_t>& bytes) {
  ByteReader reader(bytes);
  reader.Seek(kRiffHeaderBytes);
  while (reader.remaining() >= 8) {
    const std::span<const std::uint8_t> tag = reader.ReadBytes(4);
    const std::uint32_t size = reader.ReadLe32();
    if (size > reader.remaining()) break;
    const std::span<const std::uint8_t> payload = reader.ReadBytes(size);
    if (std::memcmp(tag.data(), "EXIF", 4) == 0) {
      static constexpr std::uint8_t kPrefix[6] = {'E', 'x', 'i', 'f', 0, 0};
      std::vector<std::uint8_t> exif;
      if (payload.size() < sizeof kPrefix ||
          std::memcmp(payload.data(), kPrefix, sizeof kPrefix) != 0)
        exif.assign(kPrefix, kPrefix + sizeof kPrefix);
      exif.insert(exif.end(), payload.begin(), payload.end());
      return exif;
    }
    reader.Skip(size % 2);  // chunks are padded to an even size
  }
  return {};
}

// Frees libwebp's output buffer on every path (nothing for external memory).
struct DecoderConfig {
  WebPDecoderConfig config;
  DecoderConfig() {
    if (!WebPInitDecoderConfig(&config)) throw WebpError(std::string(kReadFailure) + "libwebp version mismatch");
  }
  ~DecoderConfig() { WebPFreeDecBuffer(&config.output); }
  DecoderConfig(const DecoderConfig&) = delete;
  DecoderConfig& operator=(const DecoderConfig&) = delete;
};

}  // namespace

void RegisterWebpCodec() { RegisterCodec("WEBP", "WebP file", std::make_shared<WebpCodec>()); }

bool WebpCodec::CanRead(Stream& stream) const {
  const std::int64_t start = stream.Position();
  std::uint8_t header[kRiffHeaderBytes];
  const std::size_t count = stream.Read(header, sizeof header);
  stream.SetPosition(start);
  return IsRiffWebp(header, count);
}

void WebpCodec::Read(Stream& stream, Image& image, const ProgressEvent& progress) const {
  ReadPicture(stream, image, ReadOptions{}, progress);
}

ReadResult WebpCodec::ReadPicture(Stream& stream, Image& image, const ReadOptions& options,
                                  const ProgressEvent& progress) const {
  ReportProgress(&image, 0, 0, 100, kNoPercent, progress);
  // The RIFF header first, so that a file of another kind is not read whole;
  // then the container as far as it announces itself.
  std::vector<std::uint8_t> bytes = ReadBytes(stream, kRiffHeaderBytes);
  if (!IsRiffWebp(bytes.data(), bytes.size()))
    throw WebpError(std::string(kReadFailure) + "not a WebP file");
  const std::uint32_t riff_size = LoadLe32(bytes.data() + 4);  // counts "WEBP" and the chunks
  AppendBytes(stream, riff_size >= 4 ? riff_size - 4 : 0, bytes);
  const WebpHeader header = ReadWebpHeader(bytes, true, options.max_pixels);

  ReadResult facts;
  facts.size = {header.width, header.height};
  facts.format = ImageFormat::kRgb24;
  facts.exif = FindExif(bytes);
  facts.orientation = ExifOrientation(facts.exif.data(), facts.exif.size());
  if (options.target_size) facts.eighths = ReducedScale(facts.size, options.target_size(facts));
  const int width = static_cast<int>((std::int64_t{header.width} * facts.eighths + 7) / 8);
  const int height = static_cast<int>((std::int64_t{header.height} * facts.eighths + 7) / 8);

  DecoderConfig decoder;
  WebPDecoderConfig& config = decoder.config;
  if (facts.eighths < 8) {
    config.options.use_scaling = 1;
    config.options.scaled_width = width;
    config.options.scaled_height = height;
  }
  image.NewImage(width, height, ImageFormat::kRgb24, nullptr, 0, 0);
  WebPDecBuffer& output = config.output;
  output.is_external_memory = 1;
  std::vector<std::uint8_t> bgra;
  if (header.alpha) {
    output.colorspace = MODE_BGRA;
    bgra.resize(std::size_t{4} * static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    output.u.RGBA.rgba = bgra.data();
    output.u.RGBA.stride = 4 * width;
    output.u.RGBA.size = bgra.size();
  } else {
    // Straight into the image: its rows lie bottom-up, so libwebp flips.
    output.colorspace = MODE_BGR;
    config.options.flip = 1;
    output.u.RGBA.rgba = image.Bits();
    output.u.RGBA.stride = image.row_bytes();
    output.u.RGBA.size = static_cast<std::size_t>(image.row_bytes()) * static_cast<std::size_t>(height);
  }
  const VP8StatusCode status = WebPDecode(bytes.data(), bytes.size(), &config);
  if (status != VP8_STATUS_OK) throw WebpError(kReadFailure + StatusText(status));
  if (header.alpha) {
    for (int y = 0; y < height; ++y) {
      facts.transparent |= ComposeBgraRow(bgra.data() + std::size_t{4} * static_cast<std::size_t>(width) * static_cast<std::size_t>(y),
                                          width, options.background, image.ScanLine(y));
    }
  }
  ReportProgress(&image, 100, 0, 100, kNoPercent, progress);
  return facts;
}

std::optional<ImageHeader> WebpCodec::ReadHeader(Stream& stream) const {
  const std::int64_t start = stream.Position();
  const std::vector<std::uint8_t> bytes = ReadBytes(stream, kHeaderBytes);
  WebpHeader webp;
  try {
    webp = ReadWebpHeader(bytes, false, std::numeric_limits<std::int64_t>::max());
  } catch (const WebpError&) {
    return std::nullopt;
  }
  ImageHeader header;
  header.width = webp.width;
  header.height = webp.height;
  header.format = ImageFormat::kRgb24;
  header.transparent = webp.alpha;
  header.complete = stream.Size() - start >= std::int64_t{LoadLe32(bytes.data() + 4)} + 8;
  return header;
}

namespace {

// libwebp's picture and memory writer, freed on every path.
struct Encoding {
  WebPPicture picture;
  WebPMemoryWriter writer;
  Encoding() {
    if (!WebPPictureInit(&picture)) throw WebpError(std::string(kWriteFailure) + "libwebp version mismatch");
    WebPMemoryWriterInit(&writer);
  }
  ~Encoding() {
    WebPPictureFree(&picture);
    WebPMemoryWriterClear(&writer);
  }
  Encoding(const Encoding&) = delete;
  Encoding& operator=(const Encoding&) = delete;
};

std::string EncodingErrorText(WebPEncodingError error) {
  switch (error) {
    case VP8_ENC_ERROR_OUT_OF_MEMORY:
    case VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY:
      return "out of memory";
    case VP8_ENC_ERROR_BAD_DIMENSION:
      return "the picture is too large for WebP (16383 pixels a side at most)";
    case VP8_ENC_ERROR_PARTITION0_OVERFLOW:
    case VP8_ENC_ERROR_PARTITION_OVERFLOW:
      return "the picture is too large for WebP at this quality";
    case VP8_ENC_ERROR_FILE_TOO_BIG:
      return "the file would be too large";
    default:
      return "encoding failed";
  }
}

// The image's pixels as blue, green, red rows from the top, as libwebp
// takes them.
std::vector<std::uint8_t> TopDownBgr(const Image& image) {
  const std::size_t row = std::size_t{3} * static_cast<std::size_t>(image.width());
  std::vector<std::uint8_t> bgr(row * static_cast<std::size_t>(image.height()));
  for (int y = 0; y < image.height(); ++y) {
    std::uint8_t* target = bgr.data() + row * static_cast<std::size_t>(y);
    if (image.format() == ImageFormat::kRgb24) {
      std::memcpy(target, image.ScanLine(y), row);
      continue;
    }
    for (int x = 0; x < image.width(); ++x, target += 3) {
      const ColourRGB colour = image.GetPixelColour(x, y);
      target[0] = static_cast<std::uint8_t>(colour);
      target[1] = static_cast<std::uint8_t>(colour >> 8);
      target[2] = static_cast<std::uint8_t>(colour >> 16);
    }
  }
  return bgr;
}

}  // namespace

void WebpCodec::Write(const Image& image, Stream& stream, const ProgressEvent& progress) const {
  if (image.empty()) throw WebpError(std::string(kWriteFailure) + "the image is empty");
  if (image.width() > WEBP_MAX_DIMENSION || image.height() > WEBP_MAX_DIMENSION)
    throw WebpError(kWriteFailure + EncodingErrorText(VP8_ENC_ERROR_BAD_DIMENSION));
  ReportProgress(&image, 0, 0, 100, kNoPercent, progress);
  WebPConfig config;
  if (!WebPConfigInit(&config)) throw WebpError(std::string(kWriteFailure) + "libwebp version mismatch");
  config.quality = static_cast<float>(std::clamp(options_.quality, 0, 100));
  {
    Encoding encoding;
    WebPPicture& picture = encoding.picture;
    picture.width = image.width();
    picture.height = image.height();
    const std::vector<std::uint8_t> bgr = TopDownBgr(image);
    if (!WebPPictureImportBGR(&picture, bgr.data(), 3 * image.width()))
      throw WebpError(kWriteFailure + EncodingErrorText(picture.error_code));
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &encoding.writer;
    if (!WebPEncode(&config, &picture))
      throw WebpError(kWriteFailure + EncodingErrorText(picture.error_code));
    stream.WriteBuffer(encoding.writer.mem, encoding.writer.size);
  }
  ReportProgress(&image, 100, 0, 100, kNoPercent, progress);
}

}  // namespace corvelle
