#pragma once
// CWinApp: the application object. There is one; AfxGetApp finds it and
// AfxGetMainWnd its main window. It runs the idle handler (OnIdle with the pass
// count: pass 0 updates the main frame's tool bars and indicators) and is the last
// stop of command routing and of PreTranslateMessage. The QApplication is made
// beside it by main() (or by a test).

#include "platform/ui/command_target.h"
#include "platform/ui/message_pump.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CDocTemplate;
class CDocument;

class CWinApp : public CCmdTarget, public MessagePreTranslator {
public:
    explicit CWinApp(std::string_view appName = {});
    ~CWinApp() override;

    virtual bool InitInstance() { return true; }
    virtual int ExitInstance() { return 0; }
    // Runs the event loop until the program quits; ExitInstance's answer.
    virtual int Run();
    virtual bool OnIdle(long count);
    bool PreTranslateMessage(MSG* message) override { return false; }

    void AddDocTemplate(CDocTemplate* docTemplate);  // owned from then on
    const std::vector<std::unique_ptr<CDocTemplate>>& GetDocTemplates() const { return templates_; }
    // OpenDocumentFile of the first template with an empty path.
    virtual CDocument* OnFileNew();

    // Empties itself when the window is deleted, and the window layer empties it
    // when the window is destroyed (DestroyWindow, DestroyFrame): idle passes after
    // that never reach the window.
    QPointer<QWidget> m_pMainWnd;
    std::string m_pszAppName;

private:
    std::vector<std::unique_ptr<CDocTemplate>> templates_;
    IdleHandler previousIdle_;
};

CWinApp* AfxGetApp();
QWidget* AfxGetMainWnd();
// Called by the window layer once a window has been destroyed: the application
// forgets it when it was its main window.
void AfxMainWindowDestroyed(QWidget* window);
