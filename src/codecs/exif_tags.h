// The numbers of the Exif tags that the codecs read and write, and the
// types of their values, as the Exif standard numbers them.
#pragma once

#include <cstdint>

namespace corvelle {

inline constexpr std::uint16_t kMakeTag = 0x010F;
inline constexpr std::uint16_t kModelTag = 0x0110;
inline constexpr std::uint16_t kDateTimeTag = 0x0132;       // when the file was last changed
inline constexpr std::uint16_t kExifDirectoryTag = 0x8769;  // where the Exif directory lies
inline constexpr std::uint16_t kExposureTimeTag = 0x829A;
inline constexpr std::uint16_t kFNumberTag = 0x829D;
inline constexpr std::uint16_t kIsoTag = 0x8827;
inline constexpr std::uint16_t kTakenTag = 0x9003;      // DateTimeOriginal
inline constexpr std::uint16_t kDigitisedTag = 0x9004;  // DateTimeDigitized
inline constexpr std::uint16_t kFocalLengthTag = 0x920A;

inline constexpr std::uint16_t kExifAsciiType = 2;
inline constexpr std::uint16_t kExifLongType = 4;

}  // namespace corvelle
