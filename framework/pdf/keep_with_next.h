#pragma once

#include "framework/pdf/element.h"

namespace korvane::pdf {

// `lead` above `next`, in a multi-page body kept on the same page as the first block of `next`
// that is not part of its head: a caption or a bar never ends a page without what it
// introduces. `next` still breaks as it would alone; a repeated head comes without `lead`.
ElementPtr keepWithNext(ElementPtr lead, ElementPtr next);

} // namespace korvane::pdf
