// Pictures in the kitty graphics protocol: the picture's RGB pixels compressed with zlib, sent in
// chunks of base64 as one image whose id each frame replaces, drawn at the cursor without
// moving it.
#pragma once

#include <string>
#include <string_view>

#include "hosts/picture/frame.h"

namespace hosts {

// Base64 characters in one chunk of a transmission, as the protocol allows at most.
inline constexpr std::size_t kKittyChunk = 4096;

// The whole transmission of `picture` with the palette's colours, as image `image_id`.
std::string EncodeKitty(const picture::IndexedPicture& picture, int image_id);

// The command that deletes image `image_id` and its placements.
std::string DeleteKittyImage(int image_id);

// Base64, with padding.
std::string Base64(std::string_view bytes);

}  // namespace hosts
