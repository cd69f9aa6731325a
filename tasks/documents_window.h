#pragma once
// The Documents window: an MDI child frame (CDocumentsWnd) with one view
// (CDocumentsView) of one document (CDocumentsDoc). The view hosts the documents
// list, its loader, and a view bar with the filter combo, the "Show All" check
// box and the previous and next entry buttons. The document keeps the filter;
// Show All also lives in the user's settings.

#include "framework/base_documents.h"
#include "framework/base_view.h"
#include "tasks/documents_window_list.h"
#include "tasks/documents_window_loader.h"

class CDocTemplate;
class QCheckBox;
class QComboBox;
class QLabel;
class QWidget;

inline constexpr int kDocumentsFilterComboId = 34404;
inline constexpr int kDocumentsShowAllId = 195;
inline constexpr int kDocumentsWindowCommand = 34151;
inline constexpr int kDocumentsTemplate = 141;
inline constexpr int kCommandDocumentsPrint = 10041;
inline constexpr int kCommandDocumentProperties = 10253;
inline constexpr int kCommandToggleDocumentSearch = 10304;
inline constexpr int kFirstDocumentVerbCommand = 10850;

class CDocumentsDoc : public CBaseFollowingDoc {
 public:
  CDocumentsDoc();
  ~CDocumentsDoc() override;
  const char* GetClassName() const override { return "CDocumentsDoc"; }

  // Fills the combo with the filters ("Document Search" only while a search
  // filter exists) and selects the document's; the item count.
  int FillFilterCombo(QComboBox* combo);

  int Filter() const { return GetListSetting(1); }
  void SetFilter(int filter) { SetListSetting(filter, 1); }
  bool showAll = true;
};

class CDocumentsView : public CBaseFollowingView {
 public:
  CDocumentsView();
  ~CDocumentsView() override;
  const char* RunTimeClassName() const override { return "CDocumentsView"; }

  CDocumentsDoc* GetDocumentsDocument() const;
  EntryDocumentsLoader* GetDocumentsLoader() const;
  HWND GetListWindow() const { return list_; }
  QComboBox* FilterCombo() const { return combo_; }
  QCheckBox* ShowAllBox() const { return showAll_; }

  int OnCreate() override;
  void OnInitialUpdate() override;
  bool OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnDestroy() override;
  int OnViewBarNotify(int code) override;
  int LayoutView(int width, int height) override;
  int ApplyListSetting() override;

  // Stores the filter in the document and lists the entry again.
  void ApplyFilter(int filter);
  int FindFilterItem(int filter) const;
  void SetShowAll(bool on);
  void RestartLoader();

 protected:
  void focusInEvent(QFocusEvent* event) override;

 private:
  void BuildViewBar();

  HWND list_;
  QWidget* bar_ = nullptr;
  QLabel* label_ = nullptr;
  QComboBox* combo_ = nullptr;
  QCheckBox* showAll_ = nullptr;
  bool showAllOn_ = true;
};

class CDocumentsWnd : public CBaseMDIChildWnd {
 public:
  CDocumentsWnd();
  int NotifyActiveView(int code) override;
  // The saved placement; without one the frame covers the MDI client.
  void ApplySavedPlacement();
};

// Lets an open Documents window take a filter and, with apply, show it: the
// document search turns the window to "Document Search" and back to "All".
void SetDocumentsListSetting(int value, bool apply);

// The template of the Documents window.
CDocTemplate* CreateDocumentsTemplate(int resource);
