// crvmsgc: builds the message file or the error file from its text source.
//
//   crvmsgc messages <crvmsg.txt> <CRVMSG.001>
//   crvmsgc errors <crverr.txt> <CRVERR.001>
//
// The source formats are described in core/message_file_writer.h.

#include "core/message_file_writer.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Both banners end in CR LF, written out because they go to Build as plain bytes.
constexpr const char* kMessageBanner = "Corvantix message texts\r\n";
constexpr const char* kErrorBanner = "Corvantix error texts\r\n";

int Usage() {
  std::fprintf(stderr, "usage: crvmsgc messages|errors <source> <output>\n");
  return 2;
}

}  // namespace

// The exit code is 2 for wrong usage, 1 when reading, building or writing fails, and 0 once the
// output is written.
int main(int argc, char** argv) {
  if (argc != 4) return Usage();
  const std::string kind = argv[1];
  const std::string source_path = argv[2];
  const std::string output_path = argv[3];

  // Binary mode hands the parsers the source's bytes as they are, with no line-end translation.
  std::ifstream source_file(source_path, std::ios::binary);
  if (!source_file) {
    std::fprintf(stderr, "crvmsgc: cannot read %s\n", source_path.c_str());
    return 1;
  }
  std::ostringstream source;
  source << source_file.rdbuf();

  std::string bytes;
  std::string error;
  bool built = false;
  if (kind == "messages") {
    MessageFileWriter writer;
    // The && stops at the first failing step, so Build runs only on a source that parsed.
    built = ParseMessageSource(source.str(), &writer, &error) &&
            writer.Build(kMessageBanner, &bytes, &error);
  } else if (kind == "errors") {
    ErrorFileWriter writer;
    built = ParseErrorSource(source.str(), &writer, &error) &&
            writer.Build(kErrorBanner, &bytes, &error);
  } else {
    return Usage();
  }
  // After a failed build the write is not tried, so this program leaves an existing output as it
  // was.
  if (!built || !WriteBinaryFile(output_path, bytes, &error)) {
    std::fprintf(stderr, "%s: %s\n", source_path.c_str(), error.c_str());
    return 1;
  }
  return 0;
}
