// Pictures in the kitty graphics protocol: RGBA pixels compressed with zlib and sent in chunks of
// base64. The first frame makes the image, drawn at the cursor without moving it; each later one
// edits the image in place with only the box that changed, its unchanged pixels transparent, so
// that what the terminal shows there stays.
#pragma once

#include <string>
#include <string_view>

#include "hosts/terminal/scaled_frame.h"

namespace hosts {

// Base64 characters in one chunk of a transmission, as the protocol allows at most.
inline constexpr std::size_t kKittyChunk = 4096;

// `frame` in the palette's colours as image `image_id`: the whole image where nothing was sent
// before, else an edit of its first frame; nothing where nothing changed.
std::string EncodeKitty(const ScaledFrame& frame, int image_id);

// What a later chunk of a transmission says before its `m` key: of an edit (`edit`), or of a
// new image.
std::string KittyLaterChunkKeys(bool edit, int image_id);

// The command that deletes image `image_id` and its placements.
std::string DeleteKittyImage(int image_id);

// Base64, with padding.
std::string Base64(std::string_view bytes);

}  // namespace hosts
