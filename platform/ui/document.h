#pragma once
// Documents and document templates of the class library. A template makes the
// document, frame and view of one kind of window from three factories (in place of
// run-time classes); it owns its documents. A document knows its views; when the
// last view goes, an auto-deleting document closes itself.

#include "platform/ui/command_target.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CDocTemplate;
class CFrameWnd;
class CView;

class CDocument : public CCmdTarget {
public:
    CDocument();
    ~CDocument() override;

    // The Windows-1252 title and path name.
    const std::string& GetTitle() const { return m_strTitle; }
    virtual void SetTitle(std::string_view title);
    const std::string& GetPathName() const { return m_strPathName; }
    virtual void SetPathName(std::string_view path);
    CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }

    bool IsModified() const { return m_bModified; }
    void SetModifiedFlag(bool modified = true) { m_bModified = modified; }

    const std::vector<CView*>& GetViews() const { return m_views; }
    void AddView(CView* view);
    void RemoveView(CView* view);
    // OnUpdate of every view but the sender.
    void UpdateAllViews(CView* sender, std::intptr_t hint = 0, void* hintObject = nullptr);

    virtual bool OnNewDocument();
    virtual bool OnOpenDocument(std::string_view path);
    virtual bool OnSaveDocument(std::string_view path);
    // Destroys every frame showing the document, then the document when it deletes itself.
    virtual void OnCloseDocument();
    virtual void DeleteContents() {}
    virtual bool CanCloseFrame(CFrameWnd* frame) { return SaveModified(); }
    virtual bool SaveModified() { return true; }
    virtual void OnChangedViewList();

    // Document first, then its template.
    bool OnCmdMsg(UINT id, int code, CCmdUI* ui, bool probe) override;

    bool m_bAutoDelete = true;

protected:
    std::string m_strTitle;
    std::string m_strPathName;
    bool m_bModified = false;

private:
    friend class CDocTemplate;
    CDocTemplate* m_pDocTemplate = nullptr;
    std::vector<CView*> m_views;
    bool m_closing = false;
};

// The class library's OLE document base; OLE items are added by the code that
// needs them.
class COleDocument : public CDocument {};

class CDocTemplate : public CCmdTarget {
public:
    using DocumentFactory = std::function<CDocument*()>;
    using FrameFactory = std::function<CFrameWnd*()>;
    using ViewFactory = std::function<CView*()>;

    CDocTemplate(UINT resourceId, DocumentFactory document, FrameFactory frame, ViewFactory view);
    ~CDocTemplate() override;

    UINT GetResourceId() const { return m_nIDResource; }
    std::vector<CDocument*> GetDocuments() const;

    // A new document (path empty: OnNewDocument, else OnOpenDocument) in a new frame
    // with its view; null when any step fails (nothing is left behind).
    virtual CDocument* OpenDocumentFile(std::string_view path, bool makeVisible = true);
    virtual CDocument* CreateNewDocument();
    // A frame for `document` with a new view inside it; null on failure.
    virtual CFrameWnd* CreateNewFrame(CDocument* document);
    virtual void InitialUpdateFrame(CFrameWnd* frame, CDocument* document, bool makeVisible = true);

    void AddDocument(CDocument* document);
    // Takes the document out and deletes it.
    void RemoveDocument(CDocument* document);

protected:
    // Puts a new frame where this kind of template shows its frames.
    virtual bool PlaceFrame(CFrameWnd* frame) = 0;

private:
    UINT m_nIDResource;
    DocumentFactory makeDocument_;
    FrameFactory makeFrame_;
    ViewFactory makeView_;
    std::vector<std::unique_ptr<CDocument>> documents_;
};

// Frames are MDI children of the application's main frame.
class CMultiDocTemplate : public CDocTemplate {
public:
    using CDocTemplate::CDocTemplate;

protected:
    bool PlaceFrame(CFrameWnd* frame) override;
};
