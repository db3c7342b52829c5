/*
 * Writes warnings to the run listing, skipping it while closed; input_warning also prints them to
 * standard error.
 */
#include "common/warning.hpp"

#include <cstdio>

namespace quelm {

void listing_warning(Channels& io, const std::string& text) {
  if (io.is_open(ch::listing)) io.write(ch::listing, " WARNING: " + text + "\n");
}

void input_warning(Channels& io, const std::string& text) {
  listing_warning(io, text);
  std::fprintf(stderr, "quelm: warning: %s\n", text.c_str());
}

}  // namespace quelm
