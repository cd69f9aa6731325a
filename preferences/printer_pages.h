#pragma once
// The Reports, Labels and Envelopes pages of both sheets.

#include <span>
#include <string>
#include <vector>

#include "data/user_file_record.h"
#include "preferences/page_settings.h"
#include "preferences/preference_sheets.h"
#include "printing/page_setup.h"

// Which printer setting a page edits and the controls of its screen.
struct PrinterPageLayout {
  PrefPage kind;
  int screen;
  std::uint16_t help;
  int setting;       // 0 reports, 2 labels, 3 envelopes
  int margins[4];    // left, right, top, bottom
  int inches;
  int centimetres;
  int portrait;
  int landscape;
  int labelTypes;    // the label type list, 0 when the page has none
  int printer;       // the printer list
  int sources[2];    // paper source lists: first page, other pages (0 none)
  int paper;         // the paper list and the field beside it
  int paperSize;
  int font;          // the font button; its line beside it is kFontLineField
};
inline constexpr int kFontLineField = 38150;
std::span<const PrinterPageLayout> PrinterPageLayouts();

// The margins are shown in the unit of the setting, in hundredths. Saving the
// Labels page applies the chosen label type (label_types.h) to the record.
void LoadPrinterPage(const PrinterPageLayout& page, const UserFileRecord& record, PageFields& fields);
void SavePrinterPage(const PrinterPageLayout& page, const PageFields& fields, UserFileRecord& record);
// 0, or the margin field whose text is no margin.
int CheckPrinterPage(const PrinterPageLayout& page, const PageFields& fields);
// The Labels page's list item of a label type and back; -1 for a type the list
// does not offer, or no item.
int LabelTypeItem(int type);
int LabelTypeOfItem(int item);
// Whether the labels' printer (the default printer when none is named) takes a
// custom paper.
bool LabelPrinterTakesCustomPaper(const PrinterSetting& labels);
// A predefined label type's page margins into the margin texts, in inches; a
// type without a definition changes nothing.
void ShowLabelTypeMargins(const PrinterPageLayout& page, int type, PageFields& fields);
// The margins' texts in the other unit.
void ConvertMarginTexts(const PrinterPageLayout& page, PageFields& fields, bool toCentimetres);

// The printer, paper, paper source and font a page shows, over a working copy of
// the user's record: the page-setup operations clear a stored choice that the
// printer does not offer, yet such a choice is kept unless the user picks another.
struct PrinterLists {
  PageSetupState state;
  UserRecord working{};
  int shownPaper = -1;
  int shownFirstBin = -1;
  int shownOtherBin = -1;
  bool printerPicked = false;
  bool customPaperChosen = false;
  bool fontChosen = false;
};
// Fills the lists from the record and puts their selections into the fields.
void LoadPrinterLists(const PrinterPageLayout& page, const UserFileRecord& record, PrinterLists& lists,
                      PageFields& fields);
// The user picked another printer: its papers and sources, the choices kept where
// the new printer offers them.
void PickPrinter(const PrinterPageLayout& page, PrinterLists& lists, int item, PageFields& fields);
// The items of the page's lists, as the screen shows them.
std::vector<std::string> PrinterItems(const PrinterLists& lists);
std::vector<std::string> PaperItems(const PrinterLists& lists);
std::vector<std::string> SourceItems(const PrinterLists& lists, int which);
// The font line ("Arial, 10 pt") and the custom paper's measures of the working copy.
std::string FontLine(const PrinterPageLayout& page, const PrinterLists& lists);
std::string CustomPaperLine(const PrinterPageLayout& page, const PrinterLists& lists);
// What the user picked into the record; what the user did not touch stays as stored.
void SavePrinterLists(const PrinterPageLayout& page, const PrinterLists& lists, const PageFields& fields,
                      UserFileRecord& record);
// The margins against the printable area of the chosen printer and paper: the check
// of the page-setup operations (labels check nothing).
MarginCheck CheckPrinterMargins(const PrinterPageLayout& page, const PrinterLists& lists, const PageFields& fields);

void InstallPrinterPages();

// The Page Setup sheet of one kind over the logged-in user's record, locked while
// it runs: the sheet's result (1), or 0 when no folder is open or the users file
// cannot be opened or the record read. The Reports page's font button is offered
// when fontFlag is set (the print dialogs pass 1).
int RunReportPageSetup(HWND owner, int fontFlag);
int RunLabelPageSetup(HWND owner);
int RunEnvelopePageSetup(HWND owner);
// Whether the Reports page offers its font button (while a sheet runs).
extern int ReportFontFlag;
