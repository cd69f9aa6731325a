#include "shell/own_text.h"

#include "core/text_store.h"
#include "platform/resources/resource_module.h"

int LoadOwnString(std::string& out, unsigned id) {
  const ResourceModule* module = GetResourceModule();
  if (!module) return 0;
  const auto text = module->FindString(id);
  if (!text || text->empty()) return 0;
  // The table holds at most what a 512-byte buffer took.
  out.assign(text->substr(0, 511));
  return 1;
}
