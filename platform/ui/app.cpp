/*
 * Keeps the one global pointer to the application object and ties that object to message
 * pretranslation and idle handling. The hooks go in only if the QApplication exists when the
 * object is constructed, so it has to be made first for idle updates to run.
 */
#include "platform/ui/app.h"

#include "platform/ui/document.h"
#include "platform/ui/frames.h"

#include <QApplication>

namespace {
CWinApp* g_app = nullptr;
}

CWinApp::CWinApp(std::string_view appName) : m_pszAppName(appName) {
    g_app = this;
    if (qApp) {
        SetApplicationPreTranslator(this);
        previousIdle_ = SetIdleHandler([this](long count) { return OnIdle(count); });
    }
}

CWinApp::~CWinApp() {
    // An object that a later one has replaced leaves the pointer and the hooks alone.
    if (g_app == this) {
        g_app = nullptr;
        if (qApp) {
            SetApplicationPreTranslator(nullptr);
            SetIdleHandler(previousIdle_);
        }
    }
}

int CWinApp::Run() {
    QApplication::exec();
    return ExitInstance();
}

bool CWinApp::OnIdle(long count) {
    if (count <= 0) {
        // A missing main window, or one that is no CMDIFrameWnd, is passed over.
        if (auto* main = dynamic_cast<CMDIFrameWnd*>(m_pMainWnd.data())) main->OnIdleUpdateCmdUI();
        return true;
    }
    return false;
}

void CWinApp::AddDocTemplate(CDocTemplate* docTemplate) { templates_.emplace_back(docTemplate); }

CDocument* CWinApp::OnFileNew() {
    return templates_.empty() ? nullptr : templates_.front()->OpenDocumentFile({}, true);
}

CWinApp* AfxGetApp() { return g_app; }
QWidget* AfxGetMainWnd() { return g_app ? g_app->m_pMainWnd : nullptr; }

void AfxMainWindowDestroyed(QWidget* window) {
    if (g_app && window && g_app->m_pMainWnd == window) g_app->m_pMainWnd = nullptr;
}
