#pragma once
// Go's %q quoting, so that error texts read exactly as nsc users know them.

#include "base/quote.h"

namespace corvane::nsc {

using base::Quote;

}  // namespace corvane::nsc
