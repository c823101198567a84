#include "codecs/heif_codec.h"

#include <libheif/heif.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "codecs/alpha_compose.h"
#include "codecs/jpeg_codec.h"
#include "image/byte_reader.h"
#include "image/progress.h"
#include "image/registry.h"
#include "image/stream.h"

namespace corvelle {
namespace {

// libheif is set up once for the process and never torn down, as its
// decoders may be in use on any thread until the program ends.
void SetUpLibheif() {
  static const bool ready = [] {
    heif_init(nullptr);
    return true;
  }();
  (void)ready;
}

struct ContextFree {
  void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HandleRelease {
  void operator()(const heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct ImageRelease {
  void operator()(const heif_image* image) const { heif_image_release(image); }
};
struct DecodingOptionsFree {
  void operator()(heif_decoding_options* options) const { heif_decoding_options_free(options); }
};
using ContextPtr = std::unique_ptr<heif_context, ContextFree>;
using HandlePtr = std::unique_ptr<heif_image_handle, HandleRelease>;
using HeifImagePtr = std::unique_ptr<heif_image, ImageRelease>;
using DecodingOptionsPtr = std::unique_ptr<heif_decoding_options, DecodingOptionsFree>;

// The width and height that libheif names in a refusal for size ("Image
// size 65000x65000 exceeds the maximum image size ..."), when it does.
std::optional<PictureSize> RefusedSize(std::string_view message) {
  constexpr std::string_view kLead = "Image size ";
  const std::size_t at = message.find(kLead);
  if (at == std::string_view::npos) return std::nullopt;
  const char* p = message.data() + at + kLead.size();
  const char* end = message.data() + message.size();
  PictureSize size;
  auto [after_width, width_error] = std::from_chars(p, end, size.width);
  if (width_error != std::errc() || after_width == end || *after_width != 'x') return std::nullopt;
  auto [after_height, height_error] = std::from_chars(after_width + 1, end, size.height);
  if (height_error != std::errc()) return std::nullopt;
  return size;
}

// Throws for a failure of libheif: PictureTooLargeError for a picture
// beyond libheif's own limits of size, HeifError with libheif's message
// otherwise.
void Check(const heif_error& error) {
  if (error.code == heif_error_Ok) return;
  std::string message = error.message != nullptr ? error.message : "unknown error";
  // Some of libheif's messages end in a line feed, which would break the one
  // line that tells the failure.
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == ' '))
    message.pop_back();
  if (error.subcode == heif_suberror_Security_limit_exceeded) {
    if (const std::optional<PictureSize> size = RefusedSize(message)) {
      throw PictureTooLargeError("Picture too large (" + std::to_string(size->width) +
                                 " \u00D7 " + std::to_string(size->height) + ")");
    }
  }
  throw HeifError("Cannot read HEIF file: " + message);
}

// What reading the file's boxes tells: the one header reading of both
// ReadHeader and ReadPicture. libheif reads the file from memory: it does
// not survive a read that fails under it, which a stream may do.
struct HeifFile {
  std::vector<std::uint8_t> bytes;  // the file, which libheif reads in place
  ContextPtr context;
  HandlePtr primary;
  PictureSize size;  // upright, as libheif decodes it
};

// The most memory that a thread keeps between readings of headers alone.
constexpr std::size_t kKeptHeaderBytes = std::size_t{32} << 20;

// Reads the rest of the stream into `bytes`; what the stream throws travels
// on.
void ReadRest(Stream& stream, std::vector<std::uint8_t>& bytes) {
  const std::int64_t rest = std::max<std::int64_t>(stream.Size() - stream.Position(), 0);
  if (static_cast<std::uint64_t>(rest) > std::numeric_limits<std::size_t>::max())
    throw std::bad_alloc();
  bytes.resize(static_cast<std::size_t>(rest));
  bytes.resize(stream.Read(bytes.data(), bytes.size()));
}

void OpenHeif(Stream& stream, HeifFile& file) {
  SetUpLibheif();
  ReadRest(stream, file.bytes);
  file.context.reset(heif_context_alloc());
  if (!file.context) throw std::bad_alloc();
  Check(heif_context_read_from_memory_without_copy(file.context.get(), file.bytes.data(),
                                                   file.bytes.size(), nullptr));
  heif_image_handle* primary = nullptr;
  Check(heif_context_get_primary_image_handle(file.context.get(), &primary));
  file.primary.reset(primary);
  file.size = {heif_image_handle_get_width(primary), heif_image_handle_get_height(primary)};
  if (file.size.width <= 0 || file.size.height <= 0)
    throw HeifError("Cannot read HEIF file: the picture has no size");
}

// The primary image's Exif block as a JPEG segment holds it ("Exif", two
// zero bytes, TIFF data). HEIF stores the offset of the TIFF data in front
// of it, often with "Exif" and two zero bytes between. Empty when there is
// none, it cannot be read, or it is longer than the Exif reader takes.
std::vector<std::uint8_t> ExifOf(const heif_image_handle* handle) {
  heif_item_id id = 0;
  if (heif_image_handle_get_list_of_metadata_block_IDs(handle, "Exif", &id, 1) < 1) return {};
  static constexpr std::uint8_t kName[] = {'E', 'x', 'i', 'f', 0, 0};
  const std::size_t size = heif_image_handle_get_metadata_size(handle, id);
  if (size < 4 + 8 || size > 4 + kLargestExifBlock) return {};
  std::vector<std::uint8_t> data(size);
  const heif_error error = heif_image_handle_get_metadata(handle, id, data.data());
  if (error.code != heif_error_Ok) return {};
  const std::uint32_t offset = LoadBe32(data.data());
  if (offset > size - 4 - 8) return {};
  const std::uint8_t* tiff = data.data() + 4 + offset;
  const bool intel = std::memcmp(tiff, "II*\0", 4) == 0;
  const bool motorola = std::memcmp(tiff, "MM\0*", 4) == 0;
  if (!intel && !motorola) return {};
  std::vector<std::uint8_t> block(std::begin(kName), std::end(kName));
  block.insert(block.end(), tiff, static_cast<const std::uint8_t*>(data.data() + size));
  if (block.size() > kLargestExifBlock) return {};
  return block;
}

// The smallest thumbnail of the primary image that is smaller than the
// whole picture, covers twice `target` on both sides and has the picture's
// proportions (each side within two pixels of the picture's scaled one:
// encoders round a thumbnail's sides down to even numbers for its
// subsampled colour, but a thumbnail with bars or of another crop would
// frame otherwise); null when there is none.
HandlePtr CoveringThumbnail(const heif_image_handle* primary, PictureSize whole,
                            PictureSize target) {
  if (target.width <= 0 || target.height <= 0) return nullptr;
  const int count = heif_image_handle_get_number_of_thumbnails(primary);
  if (count <= 0) return nullptr;
  std::vector<heif_item_id> ids(static_cast<std::size_t>(count));
  const int listed = heif_image_handle_get_list_of_thumbnail_IDs(primary, ids.data(), count);
  HandlePtr best;
  std::int64_t best_pixels = 0;
  for (int i = 0; i < listed; ++i) {
    heif_image_handle* handle = nullptr;
    if (heif_image_handle_get_thumbnail(primary, ids[static_cast<std::size_t>(i)], &handle).code !=
        heif_error_Ok) {
      continue;
    }
    HandlePtr thumbnail(handle);
    const std::int64_t width = heif_image_handle_get_width(handle);
    const std::int64_t height = heif_image_handle_get_height(handle);
    const std::int64_t skew = std::abs(width * whole.height - height * whole.width);
    if (width <= 0 || height <= 0 || width >= whole.width || height >= whole.height ||
        width < 2 * std::int64_t{target.width} || height < 2 * std::int64_t{target.height} ||
        skew > 2 * (std::int64_t{whole.width} + whole.height)) {
      continue;
    }
    if (!best || width * height < best_pixels) {
      best = std::move(thumbnail);
      best_pixels = width * height;
    }
  }
  return best;
}

// Decodes `handle` to 8-bit RGB or RGBA with its transformations applied.
HeifImagePtr Decode(const heif_image_handle* handle, bool alpha) {
  DecodingOptionsPtr options(heif_decoding_options_alloc());
  if (!options) throw std::bad_alloc();
  options->convert_hdr_to_8bit = 1;
  heif_image* decoded = nullptr;
  const heif_error error =
      heif_decode_image(handle, &decoded, heif_colorspace_RGB,
                        alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB,
                        options.get());
  HeifImagePtr result(decoded);
  Check(error);
  return result;
}

// Fills `image` with the decoded pixels, composing transparent ones onto
// `background`; true when there were any.
bool CopyPixels(const heif_image* decoded, bool alpha, ColourRGB background, Image& image) {
  int stride = 0;
  const std::uint8_t* plane =
      heif_image_get_plane_readonly(decoded, heif_channel_interleaved, &stride);
  const int width = heif_image_get_width(decoded, heif_channel_interleaved);
  const int height = heif_image_get_height(decoded, heif_channel_interleaved);
  const int samples = alpha ? 4 : 3;
  if (plane == nullptr || width <= 0 || height <= 0 || stride < width * samples ||
      heif_image_get_bits_per_pixel_range(decoded, heif_channel_interleaved) != 8) {
    throw HeifError("Cannot read HEIF file: the decoder gave no 8-bit RGB picture");
  }
  image.NewImage(width, height, ImageFormat::kRgb24, nullptr, 0, 0, Image::Contents::kUnspecified);
  const bool premultiplied = alpha && heif_image_is_premultiplied_alpha(
                                          const_cast<heif_image*>(decoded)) != 0;
  const unsigned back_red = (background >> 16) & 0xFF;
  const unsigned back_green = (background >> 8) & 0xFF;
  const unsigned back_blue = background & 0xFF;
  const std::size_t row_bytes = static_cast<std::size_t>(image.row_bytes());
  bool transparent = false;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* in = plane + static_cast<std::ptrdiff_t>(y) * stride;
    std::uint8_t* out = image.ScanLine(y);
    std::memset(out + 3 * static_cast<std::size_t>(width), 0, row_bytes - 3 * std::size_t(width));
    for (int x = 0; x < width; ++x, in += samples, out += 3) {
      const unsigned a = alpha ? in[3] : 255;
      if (a == 255) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
        continue;
      }
      transparent = true;
      const auto compose = premultiplied ? ComposePremultiplied : ComposeSample;
      out[0] = compose(in[2], a, back_blue);
      out[1] = compose(in[1], a, back_green);
      out[2] = compose(in[0], a, back_red);
    }
  }
  return transparent;
}

}  // namespace

void RegisterHeifCodec() {
  const auto codec = std::make_shared<HeifCodec>();
  RegisterCodec("HEIC", "HEIF file", codec);
  RegisterCodec("HEIF", "HEIF file", codec);
  RegisterCodec("AVIF", "AVIF file", codec);
}

bool HeifCodec::CanRead(Stream& stream) const {
  const std::int64_t start = stream.Position();
  std::uint8_t bytes[64];
  const std::size_t count = stream.Read(bytes, sizeof bytes);
  stream.SetPosition(start);
  // A file-type box: its size, "ftyp", the major brand, a minor version,
  // then compatible brands to the end of the box.
  if (count < 16 || std::memcmp(bytes + 4, "ftyp", 4) != 0) return false;
  const std::size_t end = std::min<std::size_t>(count, LoadBe32(bytes));
  static constexpr const char* kBrands[] = {"heic", "heix", "heim", "heis", "hevc", "hevx",
                                            "hevm", "hevs", "mif1", "msf1", "avif", "avis"};
  const auto known = [](const std::uint8_t* brand) {
    return std::any_of(std::begin(kBrands), std::end(kBrands),
                       [brand](const char* name) { return std::memcmp(brand, name, 4) == 0; });
  };
  if (known(bytes + 8)) return true;
  for (std::size_t at = 16; at + 4 <= end; at += 4)
    if (known(bytes + at)) return true;
  return false;
}

void HeifCodec::Read(Stream& stream, Image& image, const ProgressEvent& progress) const {
  ReadPicture(stream, image, ReadOptions{}, progress);
}

ReadResult HeifCodec::ReadPicture(Stream& stream, Image& image, const ReadOptions& options,
                                  const ProgressEvent& progress) const {
  ReportProgress(&image, 0, 0, 100, kNoPercent, progress);
  HeifFile file;
  OpenHeif(stream, file);
  // The coded size too: it is what decoding reserves before cropping.
  CheckPixelLimit(file.size.width, file.size.height, options.max_pixels);
  CheckPixelLimit(heif_image_handle_get_ispe_width(file.primary.get()),
                  heif_image_handle_get_ispe_height(file.primary.get()), options.max_pixels);

  ReadResult facts;
  facts.size = file.size;
  facts.format = ImageFormat::kRgb24;
  // libheif applies the file's rotation and mirroring; an Exif orientation
  // in the file describes the same turn and must not be applied again.
  facts.orientation = Orientation::kUpright;
  facts.exif = ExifOf(file.primary.get());

  const heif_image_handle* chosen = file.primary.get();
  HandlePtr thumbnail;
  if (options.target_size)
    thumbnail = CoveringThumbnail(chosen, file.size, options.target_size(facts));
  if (thumbnail) {
    chosen = thumbnail.get();
    const std::int64_t width = heif_image_handle_get_width(chosen);
    facts.eighths = static_cast<int>(
        std::clamp<std::int64_t>((8 * width + file.size.width - 1) / file.size.width, 1, 7));
  }
  const bool alpha = heif_image_handle_has_alpha_channel(chosen) != 0;
  const HeifImagePtr decoded = Decode(chosen, alpha);
  // Callers plan from the header: a picture of another size is refused.
  if (!thumbnail &&
      (heif_image_get_width(decoded.get(), heif_channel_interleaved) != file.size.width ||
       heif_image_get_height(decoded.get(), heif_channel_interleaved) != file.size.height)) {
    throw HeifError("Cannot read HEIF file: the picture decoded is not of its declared size");
  }
  facts.transparent = CopyPixels(decoded.get(), alpha, options.background, image);
  ReportProgress(&image, 100, 0, 100, kNoPercent, progress);
  return facts;
}

std::optional<ImageHeader> HeifCodec::ReadHeader(Stream& stream) const {
  try {
    // Headers are read picture after picture (an album names thumbnails
    // by them): each thread keeps the memory that libheif reads the file
    // from, rather than taking and clearing it anew for every file.
    thread_local HeifFile file;
    struct Release {
      HeifFile& file;
      ~Release() {
        file.primary.reset();
        file.context.reset();
        if (file.bytes.capacity() > kKeptHeaderBytes) std::vector<std::uint8_t>().swap(file.bytes);
      }
    } release{file};
    OpenHeif(stream, file);
    ImageHeader header;
    header.width = file.size.width;
    header.height = file.size.height;
    header.format = ImageFormat::kRgb24;
    header.complete = true;
    header.transparent = heif_image_handle_has_alpha_channel(file.primary.get()) != 0;
    return header;
  } catch (const ImageError&) {
    return std::nullopt;
  }
}

void HeifCodec::Write(const Image&, Stream&, const ProgressEvent&) const {
  throw ImageError("Writing HEIF files is not supported");
}

}  // namespace corvelle
