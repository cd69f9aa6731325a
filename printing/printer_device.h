#pragma once
// The printer of a print kind: its PrinterSetting (data/user_file_record.h) turned
// into a QPrinter. A printer named in the setting that is not installed gives way to
// the default printer, and the user is told once per device made. Measuring (the
// print preview, RTF files) needs no real printer: with none installed it measures
// on a PDF device of the same paper.

#include "data/user_file_record.h"
#include "platform/ui/window_handle.h"
#include "printing/printer_settings.h"

#include <functional>
#include <memory>
#include <string>

class QPrinter;

// Units, paper codes and the default printer are printing/printer_settings.h's.
// The same on the current user's settings in memory: the kind's setting, and the
// label sheet for kind 2. A later save stores hundredths of an inch.
void ConvertMetricPrintSettings(int kind);

// What the device is made for: printing pages, or only measuring them.
enum class PrinterPurpose { kPrint, kMeasure };

// The printer of a setting with its orientation, paper, paper bin (the bin for other
// pages when `otherPagesBin`), duplex and draft choice. Null when nothing can print
// (kPrint with no printer installed and no output file).
std::unique_ptr<QPrinter> CreatePrinterDeviceContext(const PrinterSetting& setting, bool draft,
                                                     bool otherPagesBin, PrinterPurpose purpose);
// Applies the setting to an existing printer (a change of bin for page 2 too).
void ApplyPrinterSetting(QPrinter* printer, const PrinterSetting& setting, bool draft,
                         bool otherPagesBin);

// While set, every printer made for printing writes a PDF file of that path instead
// (the tests, and a user without a printer who asks for a file). Empty: the printer.
void SetPrinterOutputFile(std::string path);
const std::string& PrinterOutputFile();

// Where a job goes when no printer is installed: a PDF file the user names. The
// chooser answers 1 with the path, 0 when the user cancelled. Nobody is asked
// while message boxes are unattended (tests and tools): -1.
using PrintFileChooser = std::function<int(HWND owner, std::string* path)>;
void SetPrintFileChooser(PrintFileChooser chooser);
int ChoosePrintFile(HWND owner, std::string* path);
