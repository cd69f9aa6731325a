#pragma once
// A caller may pass a text of the text store as an argument (a file's display name,
// GetText(...) of a field). The report looks up further texts before it formats,
// which would overwrite that shared buffer under the argument, so the reports copy
// every string argument first.

#include "core/checked_format.h"

#include <string>
#include <vector>

class StableArgs {
 public:
  explicit StableArgs(FormatArgs args) {
    texts_.reserve(args.size());  // no reallocation: args_ points into texts_
    args_.reserve(args.size());
    for (const FormatArg& arg : args) {
      if (arg.kind() == FormatArg::Kind::String && arg.text()) {
        texts_.emplace_back(arg.text(), arg.text_length());
        args_.emplace_back(texts_.back());
      } else {
        args_.push_back(arg);
      }
    }
  }
  StableArgs(const StableArgs&) = delete;
  StableArgs& operator=(const StableArgs&) = delete;

  FormatArgs args() const { return args_; }

 private:
  std::vector<std::string> texts_;
  std::vector<FormatArg> args_;
};
