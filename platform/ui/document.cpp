/*
 * Ties documents, views and frames together and lets templates own the documents. OpenDocumentFile
 * drives the sequence: it creates the document, builds a frame whose view is attached to it, loads
 * or initialises the content, then runs the views' first update. The template's documents_ list
 * holds the ownership, while a document and its views keep plain pointers to each other that
 * AddView and RemoveView hold in step. Losing the last view can close and delete a document, so
 * m_closing keeps that path from running twice.
 */
#include "platform/ui/document.h"

#include "platform/ui/app.h"
#include "platform/ui/frames.h"
#include "platform/ui/view.h"

#include <algorithm>

CDocument::CDocument() = default;

CDocument::~CDocument() {
    // Views may outlive the document, so their back pointers are cleared here.
    for (CView* v : m_views) v->m_pDocument = nullptr;
}

void CDocument::SetTitle(std::string_view title) {
    m_strTitle = std::string(title);
    for (CView* v : m_views)
        if (CFrameWnd* f = v->GetParentFrame()) f->OnUpdateFrameTitle(true);
}

void CDocument::SetPathName(std::string_view path) {
    m_strPathName = std::string(path);
    // The title is the file's name without its folder.
    const std::size_t slash = m_strPathName.find_last_of("\\/");
    // "C:\data\a.txt" gives the title "a.txt"; a path without a separator is used whole. SetTitle
    // also refreshes the frames.
    SetTitle(slash == std::string::npos ? m_strPathName : m_strPathName.substr(slash + 1));
}

void CDocument::AddView(CView* view) {
    if (!view || std::find(m_views.begin(), m_views.end(), view) != m_views.end()) return;
    // A view belongs to one document at a time. Taking the last view from an auto-deleting
    // document closes that document.
    if (view->m_pDocument && view->m_pDocument != this) view->m_pDocument->RemoveView(view);
    m_views.push_back(view);
    view->m_pDocument = this;
}

void CDocument::RemoveView(CView* view) {
    auto it = std::find(m_views.begin(), m_views.end(), view);
    if (it == m_views.end()) return;
    m_views.erase(it);
    view->m_pDocument = nullptr;
    // Must stay last: it can end in OnCloseDocument deleting this object. The view is already
    // unlinked by then.
    OnChangedViewList();
}

void CDocument::OnChangedViewList() {
    if (m_views.empty() && m_bAutoDelete && !m_closing) OnCloseDocument();
}

void CDocument::UpdateAllViews(CView* sender, std::intptr_t hint, void* hintObject) {
    // A copy is walked, so an OnUpdate that adds or removes views cannot invalidate the iteration.
    const std::vector<CView*> views = m_views;
    for (CView* v : views)
        if (v != sender) v->OnUpdate(sender, hint, hintObject);
}

bool CDocument::OnNewDocument() {
    DeleteContents();
    m_strPathName.clear();
    SetModifiedFlag(false);
    return true;
}

bool CDocument::OnOpenDocument(std::string_view path) {
    DeleteContents();
    SetModifiedFlag(false);
    return true;
}

bool CDocument::OnSaveDocument(std::string_view path) {
    SetModifiedFlag(false);
    return true;
}

void CDocument::OnCloseDocument() {
    if (m_closing) return;
    m_closing = true;
    // The frames are gathered first, each once, because destroying them can change m_views and one
    // frame may hold several views.
    std::vector<CFrameWnd*> frames;
    for (CView* v : m_views)
        if (CFrameWnd* f = v->GetParentFrame(); f && std::find(frames.begin(), frames.end(), f) == frames.end())
            frames.push_back(f);
    for (CFrameWnd* f : frames) f->DestroyFrame();
    DeleteContents();
    if (m_bAutoDelete && m_pDocTemplate) m_pDocTemplate->RemoveDocument(this);  // deletes this
    else m_closing = false;
}

bool CDocument::OnCmdMsg(UINT id, int code, CCmdUI* ui, bool probe) {
    if (CCmdTarget::OnCmdMsg(id, code, ui, probe)) return true;
    return m_pDocTemplate && m_pDocTemplate->OnCmdMsg(id, code, ui, probe);
}

CDocTemplate::CDocTemplate(UINT resourceId, DocumentFactory document, FrameFactory frame, ViewFactory view)
    : m_nIDResource(resourceId), makeDocument_(std::move(document)), makeFrame_(std::move(frame)),
      makeView_(std::move(view)) {}

CDocTemplate::~CDocTemplate() {
    // The list is destroyed after this body; with the pointer cleared, a dying document cannot
    // call back into RemoveDocument.
    for (auto& d : documents_) d->m_pDocTemplate = nullptr;
}

std::vector<CDocument*> CDocTemplate::GetDocuments() const {
    std::vector<CDocument*> result;
    for (const auto& d : documents_) result.push_back(d.get());
    return result;
}

void CDocTemplate::AddDocument(CDocument* document) {
    document->m_pDocTemplate = this;
    // Takes ownership, so the document must come from new and must not be in the list already.
    documents_.emplace_back(document);
}

void CDocTemplate::RemoveDocument(CDocument* document) {
    auto it = std::find_if(documents_.begin(), documents_.end(), [&](const auto& d) { return d.get() == document; });
    if (it == documents_.end()) return;
    // Moved out before the erase, so the list is consistent when the destructor runs at the end of
    // the scope.
    std::unique_ptr<CDocument> gone = std::move(*it);
    documents_.erase(it);
    gone->m_pDocTemplate = nullptr;
}

CDocument* CDocTemplate::CreateNewDocument() {
    CDocument* d = makeDocument_ ? makeDocument_() : nullptr;
    if (d) AddDocument(d);
    return d;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* document) {
    CFrameWnd* frame = makeFrame_ ? makeFrame_() : nullptr;
    if (!frame) return nullptr;
    CView* view = makeView_ ? makeView_() : nullptr;
    if (!view || !PlaceFrame(frame)) {
        delete view;
        delete frame->GetWidget();
        return nullptr;
    }
    if (auto* child = dynamic_cast<CMDIChildWnd*>(frame)) child->OnCreateClient(view);
    else view->setParent(frame->GetWidget());
    // Attached before OnCreate, so the view can already reach its document there.
    if (document) document->AddView(view);
    if (view->OnCreate() == -1) {
        if (document) {
            document->m_closing = true;  // the failed view must not close the document
            document->RemoveView(view);
            document->m_closing = false;
        }
        delete frame->GetWidget();
        return nullptr;
    }
    frame->SetActiveView(view, false);
    return frame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* frame, CDocument* document, bool makeVisible) {
    for (CView* v : frame->GetViews()) v->OnInitialUpdate();
    frame->OnUpdateFrameTitle(true);
    if (makeVisible) {
        frame->GetWidget()->show();
        if (auto* child = dynamic_cast<CMDIChildWnd*>(frame)) child->MDIActivate();
    }
}

CDocument* CDocTemplate::OpenDocumentFile(std::string_view path, bool makeVisible) {
    CDocument* document = CreateNewDocument();
    if (!document) return nullptr;
    const bool autoDelete = document->m_bAutoDelete;
    document->m_bAutoDelete = false;  // a failure below must not delete it twice
    CFrameWnd* frame = CreateNewFrame(document);
    // Restored before loading, because the failure path below relies on the document's own
    // setting.
    document->m_bAutoDelete = autoDelete;
    if (!frame) {
        RemoveDocument(document);
        return nullptr;
    }
    const bool ok = path.empty() ? document->OnNewDocument() : document->OnOpenDocument(path);
    if (!ok) {
        frame->DestroyFrame();  // the last view goes: the document closes itself
        if (!autoDelete) RemoveDocument(document);
        return nullptr;
    }
    // The path and title are recorded after a successful load.
    if (!path.empty()) document->SetPathName(path);
    InitialUpdateFrame(frame, document, makeVisible);
    return document;
}

bool CMultiDocTemplate::PlaceFrame(CFrameWnd* frame) {
    auto* child = dynamic_cast<CMDIChildWnd*>(frame);
    auto* main = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
    return child && main && main->AddChildFrame(child);
}
