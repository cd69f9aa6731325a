#pragma once
// A document window of the editor: one connection of the link, a text edit
// whose content is stored as the text document's HTML, and what the user does
// with it (merge fields, save, mail merge, close).

#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <functional>

#include "tasks/editor/link_client.h"

class QTextEdit;

// What a test or a script asks of the save dialog instead of a user.
struct SaveAnswers {
  bool given = false;
  QString name;
  bool attach = true;
};

class EditorWindow : public QMainWindow {
  Q_OBJECT
 public:
  EditorWindow(LinkClient& link, int number);
  ~EditorWindow() override;

  // Registers the window (request 33, or 35 and 1 for a connection of its own)
  // and loads the document: false when the link gave it nothing.
  bool Attach();
  int number() const { return number_; }
  int index() const { return index_; }
  QTextEdit* edit() const { return edit_; }

  // The user's commands.
  void InsertMergeField(const QString& name);
  QStringList MergeFieldNames();
  // Fills every merge field with the current entry's values: the number filled,
  // -1 without a current entry.
  int FillMergeFields();
  bool Save(bool saveAs, const SaveAnswers* answers = nullptr);
  // A letter per entry of the list (the marked rows, else all) into a PDF file,
  // or to a printer when `pdf` is empty: the number of letters, -1 on failure.
  int MailMerge(const QString& pdf, bool interactive);
  // Ends the connection (34); the window closes.
  void EndConnection();
  bool Modified() const;
  // Opens a template (or a new document of no entry) in a window of its own.
  void OpenTemplate();
  // The editor's way to open a window for a connection the program made pending.
  static std::function<void()> openPendingWindow;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  bool Load();
  QString ResolveFields(QString html, bool* ok);
  void BuildMenus();

  LinkClient& link_;
  int number_;
  int index_ = -1;
  bool newDocument_ = true;
  bool readOnly_ = false;
  bool ended_ = false;
  int greeting_ = 0;
  QString templateHtml_;
  QTextEdit* edit_ = nullptr;
};
