/*
 * Keeps one mail seam for the program; setting it replaces both earlier contents.
 */
#include "printing/print_mail.h"

#include <utility>

namespace {
PrintMailSeam mailSeam;
}

void SetPrintMailSeam(PrintMailSeam seam) { mailSeam = std::move(seam); }
const PrintMailSeam& GetPrintMailSeam() { return mailSeam; }
