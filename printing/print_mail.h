#pragma once
// Sending a finished RTF file by mail. The mail library fills the seam when it is
// built; until then mail is not available, and the file stays where it was written.

#include "platform/ui/window_handle.h"

#include <functional>
#include <string>

struct PrintMailSeam {
  // Sends the file; true when the mail layer took it.
  std::function<bool(HWND parent, const std::string& path)> sendFile;
};

void SetPrintMailSeam(PrintMailSeam seam);
const PrintMailSeam& GetPrintMailSeam();
