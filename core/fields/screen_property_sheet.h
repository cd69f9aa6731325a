#pragma once
// Property sheets whose pages each hold one dialog run-time screen (the page's
// first child window). Focus, Tab, Enter, mnemonics and F1 behave across the
// border between page and screen: Tab leaves the screen's last field for the
// sheet's OK button and comes back into its first field, a newly shown page puts
// the focus on its screen's first field, Alt+letter reaches the screen.

#include "platform/ui/dialog_runtime.h"
#include "platform/ui/property_sheet.h"

// Set while a screen property sheet exists: the application's help command then
// does nothing, as the sheet answers F1 itself.
extern int DialogHelpBlocked;

class CProtoViewPage : public CPropertyPage {
 public:
  // Template 371 (an empty page) and no caption.
  CProtoViewPage();
  CProtoViewPage(UINT templateId, std::string_view caption);

  // The page's screen window: its first child window.
  HWND GetScreenWindow();
  // The screen inside the page: an embedded screen window is reparented here.
  void EmbedScreen(PVSCREEN screen);

  virtual void DoDataExchange() {}
  bool PreTranslateMessage(MSG* message) override;
  bool OnSetActive() override;
  bool OnKillActive() override;
};

class CProtoViewSheet : public CPropertySheet {
 public:
  explicit CProtoViewSheet(std::string_view caption = {}, QWidget* parent = nullptr, UINT firstPage = 0);
  ~CProtoViewSheet() override;

  bool PreTranslateMessage(MSG* message) override;
  bool OnInitDialog() override;
  // Maps the requested start page to a page index.
  virtual int GetStartPage() { return startPage; }

  std::uint16_t startPage = 0;
};

// Gives the field the focus when the focus lies inside the screen's window. 1
// when the focus moved.
int FocusScreenField(PVSCREEN screen, int fieldId);

// The first and last controls of a window's tab order (null when it has none).
QWidget* FirstTabItem(QWidget* container);
QWidget* LastTabItem(QWidget* container);
