// The screen's colour indexes brought to another size by whole factors, for outputs that take
// indexed pixels (a terminal's sixel pictures): enlarged by repetition, or reduced so that a thin
// line stays visible and no colour is made that the palette lacks.
#pragma once

#include <cstdint>

#include "hosts/picture/frame.h"

namespace hosts::picture {

// The whole factor by which a picture of `source_width` x `source_height` is enlarged (above 1)
// or reduced (below -1) to fit `width` x `height` as large as it can; 1 where it fits as it is,
// and 0 where even a reduction by `max_reduction` does not fit.
int WholeFactorToFit(int source_width, int source_height, int width, int height, int max_reduction);

// The size `source` has at `factor` (as WholeFactorToFit gives it).
int ResizedLength(int source, int factor);

// `source` at `factor`: each pixel repeated factor times each way, or each block of -factor
// pixels each way one pixel, the block's first drawn (not black) pixel where it has one.
void ResizeIndexed(const IndexedPicture& source, int factor, IndexedPicture& out);

}  // namespace hosts::picture
