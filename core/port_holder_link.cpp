/*
 * Keeps one process-wide callback in a function-local static; a request made before one is
 * installed does nothing.
 */
#include "core/port_holder_link.h"

#include <utility>

namespace {
std::function<void(int)>& Link() {
  static std::function<void(int)> link;
  return link;
}
}  // namespace

void SetPortHolderLink(std::function<void(int flag)> link) { Link() = std::move(link); }
bool IsPortHolderLinkInstalled() { return static_cast<bool>(Link()); }

void RequestPortHolderLink(int flag) {
  if (Link()) Link()(flag);
}
