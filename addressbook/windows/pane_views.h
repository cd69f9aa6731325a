#pragma once
// Views that live inside another window rather than in a frame of their own: the
// pages of the tabbed data window, of the split Address Book window and of the
// Personal window. Each page is the ordinary view of its window with a document
// of its own, so a window behaves in a tab as it does in its own frame; the
// window holding the pages owns their documents.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QSize>

class CDocument;
class CView;
class QWidget;
class SECTabWnd;

// The notice shown where a window is not available yet.
inline constexpr int kNotAvailableText = 34260;

// Makes the document and the view of one kind of page; an empty maker stands for
// a window that is not built yet.
struct PaneMaker {
    std::function<CDocument*()> document;
    std::function<CView*()> view;
};

class PaneDocuments {
public:
    PaneDocuments() = default;
    // The views are detached first: the windows holding them may outlive the list.
    ~PaneDocuments();
    PaneDocuments(const PaneDocuments&) = delete;
    PaneDocuments& operator=(const PaneDocuments&) = delete;

    // A view of a new document as a visible child of parent (object name: the id),
    // created and then given its new document; null when either step fails, and
    // nothing is left behind.
    CView* Create(QWidget* parent, const PaneMaker& maker, int id);
    // Destroys a view made here together with its document.
    void Destroy(CView* view);

private:
    std::vector<std::unique_ptr<CDocument>> documents_;
};

// A page made by maker in parent, or the not-available notice when the window is
// not built; null when the view cannot be made.
QWidget* CreatePaneOrNotice(PaneDocuments& documents, QWidget* parent, const PaneMaker& maker, int id);

// The label of a tab: the program's string, else the given text.
std::string TabLabel(int number, const char* fallback);

// One page of a tab window: its label (string number and the text without the
// string module), its maker and its window id.
struct PageSpec {
    int label;
    const char* fallback;
    PaneMaker maker;
    int id;
};

// A tab window in host with the given style and id and the pages (a notice for a
// window not built), its first tab selected; null when the tab window cannot be
// made.
std::unique_ptr<SECTabWnd> CreatePageTabs(QWidget* host, unsigned style, int id, const std::vector<PageSpec>& pages,
                                          PaneDocuments& documents);

// The first child window of a host and the window after it fill the host: the
// hosted view and a hidden one that shares its place.
void FillWithFirstTwoChildren(QWidget* host, QSize size);

// The program's user profile as the windows here read and write it: values by
// section and entry name. The shell fills it; while it is empty every read gives
// its default and writes go nowhere.
struct WindowSettingsStore {
    std::function<int(const std::string& section, const std::string& entry, int defaultValue)> readInt;
    std::function<std::string(const std::string& section, const std::string& entry, const std::string& defaultText)>
        readText;
    std::function<void(const std::string& section, const std::string& entry, int value)> writeInt;
    std::function<void(const std::string& section, const std::string& entry, const std::string& text)> writeText;
};
void SetWindowSettingsStore(WindowSettingsStore store);
int ReadWindowSetting(const std::string& section, const std::string& entry, int defaultValue);
std::string ReadWindowText(const std::string& section, const std::string& entry, const std::string& defaultText);
void WriteWindowSetting(const std::string& section, const std::string& entry, int value);
void WriteWindowText(const std::string& section, const std::string& entry, const std::string& text);
