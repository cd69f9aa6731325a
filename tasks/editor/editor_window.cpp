/*
 * Runs an editor window around a rich text widget and exchanges its document with the program
 * through requests that carry fixed-size blocks. Attach has to come first: it obtains index_,
 * which later requests use to name the connection, and then lets Load fetch the content piece by
 * piece. Merge fields are names between doubled angle brackets; ResolveFields replaces them in a
 * scratch document, for FillMergeFields on the open text and for MailMerge once per list entry.
 * Save fetches the choices for its dialog, sends back the answers and then streams the HTML.
 * Closing the window ends the connection, at most once.
 */
#include "tasks/editor/editor_window.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include <map>
#include <utility>
#include <vector>

using namespace editor_link;

namespace {

// A field name has 1 to 80 characters with no angle bracket or line feed in it, so fields neither
// nest nor run over a line feed.
const QRegularExpression kFieldPattern(QStringLiteral("<<([^<>\\n]{1,80})>>"));

// The start of the line (a paragraph, or a part of one after a line break) that
// holds the position.
int LineStart(const QTextDocument& document, int position) {
  const QTextBlock block = document.findBlock(position);
  const QString text = block.text();
  const int inBlock = position - block.position();
  const int separator = static_cast<int>(text.lastIndexOf(QChar::LineSeparator, inBlock - 1));
  // The search starts one character before the position, because a break at the position itself
  // ends this line. In a block at 10 with the text "ab", a break and "cd", position 14 gives 10 +
  // 2 + 1 = 13. At the block's start the search index would be -1, which Qt takes as the last
  // character, hence the test for inBlock > 0.
  return block.position() + (inBlock > 0 && separator >= 0 ? separator + 1 : 0);
}

// A line whose merge fields all came out empty says nothing when what is left of
// it is at most one word around punctuation: the "Dear ," of a company, the blank
// name line above it. Such lines are left out of the letter.
void DropLinesOfEmptyFields(QTextDocument& document, const std::vector<std::pair<QTextCursor, bool>>& fields) {
  std::map<int, bool> lines;  // line start: some field there had a value
  // The cursors have followed all the insertions, so their positions are read only now. Fields on
  // one line share a key, and one value among them is enough to keep the line.
  for (const auto& [at, filled] : fields) lines[at.position()] |= filled;
  // Goes from the last line to the first: a removal shifts only what lies behind it, so the starts
  // still to be visited stay right.
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    if (line->second) continue;
    const QTextBlock block = document.findBlock(line->first);
    const QString text = block.text();
    const int from = line->first - block.position();
    const int separator = static_cast<int>(text.indexOf(QChar::LineSeparator, from));
    const int to = separator >= 0 ? separator : static_cast<int>(text.size());
    static const QRegularExpression kWord(QStringLiteral("\\w+"));
    int words = 0;
    for (auto match = kWord.globalMatch(text.mid(from, to - from)); match.hasNext(); match.next()) ++words;
    // "Dear ," has one word left and goes; "Dear Mr ," has two and stays, although its field was
    // empty.
    if (words > 1) continue;
    QTextCursor cursor(&document);
    if (separator >= 0) {
      // A line with a break after it goes together with that break, so the next line moves up into
      // its place.
      cursor.setPosition(line->first);
      cursor.setPosition(block.position() + separator + 1, QTextCursor::KeepAnchor);
    } else if (from > 0) {
      // The last line of a paragraph that has other lines takes the break before it along;
      // otherwise an empty line would remain at the paragraph's end.
      cursor.setPosition(line->first - 1);
      cursor.setPosition(block.position() + to, QTextCursor::KeepAnchor);
    } else if (block.next().isValid()) {
      // The line is the whole paragraph. Selecting up to the start of the next one includes the
      // paragraph break, so no blank paragraph is left.
      cursor.setPosition(block.position());
      cursor.setPosition(block.next().position(), QTextCursor::KeepAnchor);
    } else if (block.previous().isValid()) {
      // The last paragraph has no break after it, so the one before it is removed instead.
      cursor.setPosition(block.position() - 1);
      cursor.setPosition(block.position() + to, QTextCursor::KeepAnchor);
    } else {
      // The only paragraph of a document can be emptied but not removed.
      cursor.setPosition(block.position());
      cursor.setPosition(block.position() + to, QTextCursor::KeepAnchor);
    }
    cursor.removeSelectedText();
  }
}

// The few templates that came as RTF: their text, every control word dropped.
QString PlainTextOfRtf(const QByteArray& rtf) {
  QString out;
  int depth = 0;
  // The depth of the font or colour table group being skipped, -1 outside one. A table opened at
  // depth 2 may hold groups of depth 3; their closing braces do not match, and only the brace at
  // depth 2 ends the skipping.
  int skipDepth = -1;
  for (qsizetype i = 0; i < rtf.size(); ++i) {
    const char c = rtf[i];
    if (c == '{') {
      ++depth;
      if (i + 2 < rtf.size() && rtf[i + 1] == '\\' && (rtf.mid(i + 2, 7) == "fonttbl" || rtf.mid(i + 2, 8) == "colortbl"))
        skipDepth = depth;
      continue;
    }
    if (c == '}') {
      if (depth == skipDepth) skipDepth = -1;
      --depth;
      continue;
    }
    if (skipDepth >= 0) continue;
    if (c == '\\') {
      qsizetype j = i + 1;
      // A backslash before a brace or another backslash stands for that character. Moving i onto
      // it keeps an escaped brace from changing the depth.
      if (j < rtf.size() && !std::isalpha(static_cast<unsigned char>(rtf[j]))) {
        out.append(QChar(rtf[j]));
        i = j;
        continue;
      }
      while (j < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[j]))) ++j;
      const QByteArray word = rtf.mid(i + 1, j - i - 1);
      while (j < rtf.size() && (rtf[j] == '-' || std::isdigit(static_cast<unsigned char>(rtf[j])))) ++j;
      // One blank after a control word belongs to the word and not to the text: "\b0 Hi" gives
      // "Hi".
      if (j < rtf.size() && rtf[j] == ' ') ++j;
      if (word == "par" || word == "line") out.append('\n');
      else if (word == "tab") out.append('\t');
      // The loop's own ++i then lands on j, the first character after the control word.
      i = j - 1;
      continue;
    }
    // Raw line ends in RTF are only layout of the source; breaks in the text come from the words
    // "par" and "line".
    if (c == '\r' || c == '\n') continue;
    out.append(QChar(static_cast<unsigned char>(c)));
  }
  return out;
}

QString HtmlOfContent(const QByteArray& content) {
  // WhiteSpacePre keeps runs of blanks and tabs, which HTML would otherwise fold into one. Content
  // without the RTF signature is read as UTF-8 HTML, the form in which Save sends it.
  if (content.startsWith("{\\rtf")) return Qt::convertFromPlainText(PlainTextOfRtf(content), Qt::WhiteSpacePre);
  return QString::fromUtf8(content);
}

}  // namespace

// Called after the program has accepted a template or standard letter for a newly requested
// connection; it may be unset, so callers test it first.
std::function<void()> EditorWindow::openPendingWindow;

void EditorWindow::OpenTemplate() {
  LinkBlock block{};
  PutInt(block.data(), 0, 1);
  const int count = link_.Request(kTemplateList, 0, block);
  struct Item {
    int32_t type, number;
    QString name;
  };
  std::vector<Item> items;
  QStringList names;
  for (int i = 0; i < count; ++i) {
    // Items have a fixed size: type at byte 0, number at 4 and a name of 32 bytes at 8. A negative
    // count skips the loop, and the empty list then ends the method.
    const uint8_t* item = block.data() + kListItemsAt + i * kTemplateItemSize;
    items.push_back({GetInt(item, 0), GetInt(item, 4), FromWindows1252(reinterpret_cast<const char*>(item + 8), 32)});
    names << items.back().name;
  }
  if (items.empty()) return;
  bool ok = false;
  const QString chosen = QInputDialog::getItem(this, tr("Open Template"), tr("&Template:"), names, 0, false, &ok);
  if (!ok) return;
  // items and names were filled in step, so the position of the chosen name is also that of its
  // item.
  const Item& item = items[static_cast<size_t>(names.indexOf(chosen))];
  // The connection is requested only after the user has chosen, so cancelling leaves none to end.
  // From here on a refused choice has to end it again.
  const int index = link_.Request(kEditorStartedConnection);
  if (index < 0) return;
  LinkBlock choice{};
  PutInt(choice.data(), 0, index);
  PutInt(choice.data(), kChoiceModeAt, 0);
  PutInt(choice.data(), kChoiceTypeAt, item.type);
  PutInt(choice.data(), kChoiceNumberAt, item.number);
  PutText(choice.data(), kChoiceTextAt, kChoiceTextSize, ToWindows1252(item.name).c_str());
  if (link_.Request(kTemplateChoice, 0, choice) < 0) {
    link_.Request(kEndConnection, index);
    return;
  }
  if (openPendingWindow) openPendingWindow();
}

EditorWindow::EditorWindow(LinkClient& link, int number) : link_(link), number_(number) {
  edit_ = new QTextEdit(this);
  edit_->setAcceptRichText(true);
  setCentralWidget(edit_);
  // Qt deletes the window once a close is accepted, so it must be created with new, and pointers
  // to it are dead afterwards.
  setAttribute(Qt::WA_DeleteOnClose);
  resize(720, 560);
  BuildMenus();
}

EditorWindow::~EditorWindow() = default;

void EditorWindow::BuildMenus() {
  QMenu* file = menuBar()->addMenu(tr("&File"));
  // A letter or fax cover of the standard templates to the current entry.
  for (const auto& [text, code] : {std::pair{tr("New &Letter"), int(kStandardLetter)},
                                   std::pair{tr("New &Fax Cover"), int(kStandardFax)}}) {
    // The code is copied into the handler, because the loop's variables are gone by the time the
    // user picks the menu item.
    file->addAction(text, this, [this, code = code] {
      const int index = link_.Request(kEditorStartedConnection);
      if (index < 0) return;
      LinkBlock block{};
      PutInt(block.data(), 0, index);
      // The connection is kept only when the request is accepted and a callback can open a window
      // for it; otherwise it is ended at once.
      if (link_.Request(code, 0, block) == 1 && openPendingWindow) openPendingWindow();
      else link_.Request(kEndConnection, index);
    });
  }
  file->addAction(tr("&Open Template..."), this, [this] { OpenTemplate(); });
  file->addAction(tr("&Save"), QKeySequence::Save, this, [this] { Save(false); });
  file->addAction(tr("Save &As..."), this, [this] { Save(true); });
  file->addSeparator();
  file->addAction(tr("&Print..."), QKeySequence::Print, this, [this] {
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted) edit_->print(&printer);
  });
  // An empty path makes MailMerge print instead of writing a PDF file.
  file->addAction(tr("Merge to &Printer..."), this, [this] { MailMerge(QString(), true); });
  file->addAction(tr("Merge to P&DF File..."), this, [this] {
    const QString path = QFileDialog::getSaveFileName(this, tr("Merge to PDF File"), QString(), tr("PDF files (*.pdf)"));
    if (!path.isEmpty()) MailMerge(path, true);
  });
  file->addSeparator();
  file->addAction(tr("&Close"), QKeySequence::Close, this, &QWidget::close);
  QMenu* insert = menuBar()->addMenu(tr("&Insert"));
  insert->addAction(tr("&Merge Field..."), this, [this] {
    bool ok = false;
    const QString name = QInputDialog::getItem(this, tr("Merge Field"), tr("Field:"), MergeFieldNames(), 0, false, &ok);
    if (ok && !name.isEmpty()) InsertMergeField(name);
  });
  insert->addAction(tr("&Fill Fields for Current Entry"), this, [this] {
    if (FillMergeFields() < 0) QMessageBox::information(this, windowTitle(), tr("There is no current entry."));
  });
}

bool EditorWindow::Attach() {
  int answer = link_.Request(kRegisterWindow, number_);
  if (answer == kFailed) {
    // Started by hand, or asked for another window: a connection of our own.
    if (link_.Request(kEditorStartedConnection) < 0) return false;
  }
  LinkBlock block{};
  greeting_ = link_.Request(kGreeting, 0, block);
  if (greeting_ < 0) return false;
  index_ = GetInt(block.data(), kGreetingIndexAt);
  const QString name = FromWindows1252(reinterpret_cast<const char*>(block.data()), kGreetingNameSize);
  setWindowTitle(tr("%1 - Corvantix Editor").arg(name.isEmpty() ? tr("Document") : name));
  readOnly_ = greeting_ == kGreetingReadOnly || greeting_ == kGreetingTemplateReadOnly;
  return Load();
}

bool EditorWindow::Load() {
  QByteArray content;
  LinkBlock block{};
  bool first = true;
  int answer = 0;
  int32_t total = 0;
  for (;;) {
    block.fill(0);
    PutInt(block.data(), kContentWindowAt, number_);
    PutInt(block.data(), kContentIndexAt, index_);
    PutWord(block.data(), kContinuationAt, first ? 0 : 1);
    answer = link_.Request(kReadContent, 0, block);
    if (answer == kReadEnd || answer < 0) break;
    // Only the first answer decides about the lock. A locked document is still read to its end,
    // but readOnly_ makes a later Save a Save As.
    if (first && answer == kReadLockedElsewhere) readOnly_ = true;
    // Limits the stated length to the largest piece a block carries, so the append does not read
    // past the piece area.
    const uint16_t piece = std::min<uint16_t>(GetWord(block.data(), kPieceLengthAt), kLargestPiece);
    total = GetInt(block.data(), kContentLengthAt);
    content.append(reinterpret_cast<const char*>(block.data() + kPieceOffset), piece);
    first = false;
    // With a total of 100, pieces of 60 and 40 end the loop after the second. The test for an
    // empty piece stops it when the total is never reached.
    if (piece == 0 || content.size() >= total) break;
  }
  // A failure part way returns before the widget is touched, so a partial text is never shown.
  // kReadEnd is the regular end of reading and does not count as a failure.
  if (answer < 0 && answer != kReadEnd) return false;
  // A document of its own is one the program had (opened by it, not from a template).
  LinkBlock info{};
  PutInt(info.data(), 0, index_);
  link_.Request(kConnectionDocument, 0, info);
  const bool fromTemplate = greeting_ == kGreetingTemplateMayChange || greeting_ == kGreetingTemplateReadOnly;
  // An empty document counts as new too, which makes Save use the modes for new documents.
  newDocument_ = fromTemplate || content.isEmpty();
  const QString html = HtmlOfContent(content);
  // Keeps the text with its fields still open. FillMergeFields replaces them in the widget, and
  // MailMerge needs them again for each entry.
  if (fromTemplate) templateHtml_ = html;
  edit_->setHtml(html);
  if (fromTemplate) FillMergeFields();
  // Loading and filling are not the user's changes; with the flag left set, closing an untouched
  // window could ask about saving.
  edit_->document()->setModified(false);
  // Another user has the document: it is shown, and may be saved only as a new one.
  if (readOnly_) statusBar()->showMessage(tr("Another user is working on this document."));
  return true;
}

QStringList EditorWindow::MergeFieldNames() {
  LinkBlock block{};
  const int count = link_.Request(kMergeFieldNames, 0, block);
  QStringList names;
  size_t at = kListItemsAt;
  // The names lie one behind the other with one byte between them, hence the step of length + 1.
  // The test against the block size stops a count that is larger than the names that fit.
  for (int i = 0; i < count && at < kBlockSize; ++i) {
    const size_t length = FieldLength(block.data(), at, kBlockSize - at);
    names << FromWindows1252(reinterpret_cast<const char*>(block.data() + at), length);
    at += length + 1;
  }
  return names;
}

void EditorWindow::InsertMergeField(const QString& name) {
  // The text has to match kFieldPattern, or ResolveFields will not find the field later.
  edit_->textCursor().insertText(QStringLiteral("<<%1>>").arg(name));
}

QString EditorWindow::ResolveFields(QString html, bool* ok) {
  QTextDocument document;
  document.setHtml(html);
  QTextCursor cursor(&document);
  *ok = true;
  // Each field's line, kept as a cursor so that it follows the edits before it,
  // and whether the field had a value.
  std::vector<std::pair<QTextCursor, bool>> fields;
  for (;;) {
    // After an insertion the cursor stands behind the new value, so the search goes on from there
    // and a value that looks like a field is not resolved in turn.
    cursor = document.find(kFieldPattern, cursor);
    if (cursor.isNull()) break;
    QString name = cursor.selectedText().mid(2);
    name.chop(2);
    LinkBlock block{};
    PutInt(block.data(), 0, index_);
    // The list shows blanks as underscores.
    QString asked = name;
    asked.replace('_', ' ');
    const std::string text = ToWindows1252(asked);
    PutText(block.data(), kFieldNameAt, kFieldNameSize, text.c_str());
    PutInt(block.data(), kNotifyWindowAt, 0);
    const int answer = link_.Request(kMergeField, 0, block);
    // One failed field gives up the whole text: the caller gets the HTML it passed in, with no
    // field replaced, and ok set to false.
    if (answer < 0) {
      *ok = false;
      return html;
    }
    // The value comes back in the place where the field's name was sent.
    const QString value = FromWindows1252(reinterpret_cast<const char*>(block.data() + kFieldNameAt),
                                          FieldLength(block.data(), kFieldNameAt, kFieldNameSize));
    QTextCursor line(&document);
    // Has to be worked out before the insertion, which replaces the selection that tells where the
    // field began.
    line.setPosition(LineStart(document, cursor.selectionStart()));
    // Without this, a value inserted right at the line's start would push the cursor behind
    // itself, and the line would be looked up at the wrong place.
    line.setKeepPositionOnInsert(true);
    fields.emplace_back(line, !value.trimmed().isEmpty());
    // Several lines (an address block) stay several lines.
    QStringList lines = value.split(QRegularExpression(QStringLiteral("\r?\n")));
    // Line separators keep the value inside one paragraph, and they are the breaks that LineStart
    // and DropLinesOfEmptyFields look for.
    cursor.insertText(lines.join(QChar::LineSeparator));
  }
  // Waits until all fields are resolved, since a later field on the same line may still have a
  // value that keeps it.
  DropLinesOfEmptyFields(document, fields);
  return document.toHtml();
}

int EditorWindow::FillMergeFields() {
  LinkBlock block{};
  PutInt(block.data(), 0, index_);
  if (link_.Request(kReadEntry, 0, block) < 0) return -1;
  bool ok = false;
  const QString html = ResolveFields(edit_->toHtml(), &ok);
  // Sent whether or not the fields could be resolved, so that a merge begun by kReadEntry is
  // always closed.
  link_.Request(kEndMerge, 0, block);
  if (!ok) return -1;
  // Counted while the widget still holds the unresolved text. The result is the number of fields
  // found there, empty ones included; -1 means that the entry or a field could not be read.
  const int before = static_cast<int>(edit_->toPlainText().count(kFieldPattern));
  edit_->setHtml(html);
  return before;
}

bool EditorWindow::Modified() const { return edit_->document()->isModified(); }

bool EditorWindow::Save(bool saveAs, const SaveAnswers* answers) {
  if (readOnly_) saveAs = true;
  const bool isNew = newDocument_;
  LinkBlock block{};
  PutInt(block.data(), 0, index_);
  // Saving takes two requests: mode 1 (new) or 3 (existing) fetches the values to offer, and 2 or
  // 4 further down sends the choices back.
  PutInt(block.data(), kChoiceModeAt, isNew ? 1 : 3);
  PutInt(block.data(), kSaveAsAt, saveAs ? 1 : 0);
  if (link_.Request(kSaveDialog, 0, block) < 0) return false;
  const uint8_t* b = block.data();
  QString name = FromWindows1252(reinterpret_cast<const char*>(b + kSaveNameAt), kSaveNameSize);
  bool attached = GetInt(b, kSaveAttachedAt) != 0;
  const bool attachEnabled = GetInt(b, kSaveAttachEnabledAt) != 0;
  int owner = GetInt(b, kSaveOwnerSelectedAt);
  int32_t templateNumber = 0;
  QStringList owners;
  {
    // The owners area starts with a 4-byte count, and the names follow it, each with one byte
    // after it.
    size_t at = kSaveOwnersAt + 4;
    const int count = GetInt(b, kSaveOwnersAt);
    for (int i = 0; i < count && at < kSaveOwnersAt + kSaveOwnersSize; ++i) {
      const size_t length = FieldLength(b, at, kSaveOwnersAt + kSaveOwnersSize - at);
      owners << FromWindows1252(reinterpret_cast<const char*>(b + at), length);
      at += length + 1;
    }
  }
  if (answers && answers->given) {
    if (!answers->name.isEmpty()) name = answers->name;
    // Given answers can detach the document but not attach it where the program did not propose
    // that.
    attached = attached && answers->attach;
  } else {
    QDialog dialog(this);
    dialog.setWindowTitle(saveAs ? tr("Save As") : tr("Save"));
    auto* form = new QFormLayout(&dialog);
    auto* nameEdit = new QLineEdit(name, &dialog);
    nameEdit->setMaxLength(31);
    form->addRow(tr("&Name:"), nameEdit);
    auto* ownerBox = new QComboBox(&dialog);
    ownerBox->addItems(owners);
    ownerBox->setCurrentIndex(owner);
    ownerBox->setEnabled(GetInt(b, kSaveOwnerEnabledAt) != 0);
    form->addRow(tr("&Owner:"), ownerBox);
    auto* attach = new QRadioButton(
        FromWindows1252(reinterpret_cast<const char*>(b + kSaveAttachTextAt), kSaveAttachTextSize), &dialog);
    auto* loose = new QRadioButton(tr("&Not attached to an entry"), &dialog);
    attach->setChecked(attached);
    loose->setChecked(!attached);
    attach->setEnabled(attachEnabled);
    form->addRow(attach);
    if (GetInt(b, kSaveCompanyShownAt))
      form->addRow(new QLabel(FromWindows1252(reinterpret_cast<const char*>(b + kSaveCompanyAt), kSaveCompanySize)));
    form->addRow(loose);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted) return false;
    name = nameEdit->text();
    attached = attach->isChecked();
    // An owner box that is disabled gives the user no choice, which is sent as -1.
    owner = ownerBox->isEnabled() ? ownerBox->currentIndex() : -1;
  }
  // Clears the reply so that none of it is sent back. b points into this same block, so everything
  // needed from it must have been read by now.
  block.fill(0);
  PutInt(block.data(), 0, index_);
  PutInt(block.data(), kChoiceModeAt, isNew ? 2 : 4);
  PutInt(block.data(), kSaveAsAt, saveAs ? 1 : 0);
  PutInt(block.data(), kSaveAttachedAt, attached ? 1 : 0);
  PutText(block.data(), kSaveNameAt, kSaveNameSize, ToWindows1252(name).c_str());
  PutInt(block.data(), kSaveOwnerChoiceAt, owner);
  PutInt(block.data(), kSaveTemplateNumberAt, templateNumber);
  if (link_.Request(kSaveDialog, 0, block) < 0) return false;
  // The save dialog left the connection waiting to be taken again.
  LinkBlock greeting{};
  link_.Request(kGreeting, 0, greeting);
  LinkBlock number{};
  PutInt(number.data(), kContentIndexAt, index_);
  link_.Request(kChooseNumber, 0, number);

  const QByteArray content = edit_->toHtml().toUtf8();
  qsizetype sent = 0;
  bool first = true;
  // Each piece carries the total length, and only the first has the continuation word 0. With a
  // limit of 1000, 2500 bytes would go as 1000, 1000 and 500.
  while (sent < content.size()) {
    const auto piece = std::min<qsizetype>(content.size() - sent, kLargestPiece);
    LinkBlock store{};
    PutInt(store.data(), kContentIndexAt, index_);
    PutWord(store.data(), kContinuationAt, first ? 0 : 1);
    PutWord(store.data(), kPieceLengthAt, static_cast<uint16_t>(piece));
    PutInt(store.data(), kContentLengthAt, static_cast<int32_t>(content.size()));
    std::memcpy(store.data() + kPieceOffset, content.constData() + sent, static_cast<size_t>(piece));
    // Returning here leaves the modified mark and newDocument_ as they were, so the document still
    // counts as unsaved. The message is left out for callers that pass answers.
    if (link_.Request(kStoreContent, 0, store) < 0) {
      if (!answers) QMessageBox::warning(this, windowTitle(), tr("The document could not be stored."));
      return false;
    }
    sent += piece;
    first = false;
  }
  LinkBlock stored{};
  PutInt(stored.data(), kContentIndexAt, index_);
  // Sent only after the last piece has been accepted; a failed piece returns before it.
  link_.Request(kDocumentStored, 0, stored);
  // A new letter of an entry goes into the entry's history when the user keeps one.
  if (isNew && attached && link_.Request(kHistoryNotesOn) == 1) {
    LinkBlock note{};
    PutInt(note.data(), 0, index_);
    PutText(note.data(), kNoteTextAt, kBlockSize - kNoteTextAt, ToWindows1252(tr("Document: %1").arg(name)).c_str());
    link_.Request(kHistoryNote, 0, note);
  }
  newDocument_ = false;
  // What is now open is the user's own saved copy, so the next Save need not be turned into a Save
  // As.
  readOnly_ = false;
  edit_->document()->setModified(false);
  setWindowTitle(tr("%1 - Corvantix Editor").arg(name));
  return true;
}

// Returns the number of letters printed, 0 when the user cancels or no entry came, and -1 when a
// request fails or there is no list to merge.
int EditorWindow::MailMerge(const QString& pdf, bool interactive) {
  LinkBlock block{};
  PutInt(block.data(), 0, index_);
  PutInt(block.data(), kSourceModeAt, 1);
  if (link_.Request(kListSourceDialog, 0, block) < 0) return -1;
  int source = GetInt(block.data(), kSourceSelectedAt);
  if (source == 0) {
    if (interactive) QMessageBox::information(this, windowTitle(), tr("No list has entries to merge."));
    return -1;
  }
  bool contacts = false;
  if (interactive) {
    // The lists the program offers; the one of the current entry chosen first.
    QDialog dialog(this);
    dialog.setWindowTitle(tr("Merge From"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* group = new QButtonGroup(&dialog);
    const QString names[] = {tr("&Address Book"), tr("&Contacts"), tr("&Hotlist"), tr("&Related Entries")};
    for (int i = 0; i < 4; ++i) {
      auto* button = new QRadioButton(names[i], &dialog);
      // The sources are numbered from 1, with 0 for none, while the offers lie 4 bytes apart from
      // index 0; so button i stands for source i + 1.
      button->setEnabled(GetInt(block.data(), kSourceOfferedAt + 4 * i) != 0);
      button->setChecked(source == i + 1);
      group->addButton(button, i + 1);
      layout->addWidget(button);
    }
    auto* withContacts = new QCheckBox(tr("Include the &contacts marked for mailing"), &dialog);
    layout->addWidget(withContacts);
    auto update = [&] { withContacts->setEnabled(group->checkedId() == 1 || group->checkedId() == 3); };
    connect(group, &QButtonGroup::idClicked, &dialog, update);
    update();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted) return 0;
    source = group->checkedId();
    // The box keeps its tick while disabled, so a tick set for the Address Book must not count
    // after switching to Related Entries.
    contacts = withContacts->isEnabled() && withContacts->isChecked();
  }
  // The block still holds the program's reply; only the mode and the choices are overwritten
  // before it goes back.
  PutInt(block.data(), kSourceModeAt, 2);
  PutInt(block.data(), kSourceSelectedAt, source);
  PutInt(block.data(), kSourceContactsAt, contacts ? 1 : 0);
  if (link_.Request(kListSourceDialog, 0, block) < 0) return -1;
  const bool notes = link_.Request(kHistoryNotesOn) == 1;
  // A window without a template merges its text as it stands, so fields already filled in it keep
  // the same values in every letter.
  const QString letter = templateHtml_.isEmpty() ? edit_->toHtml() : templateHtml_;
  block.fill(0);
  PutInt(block.data(), 0, index_);
  if (link_.Request(kListToFile, 0, block) < 0) return -1;
  QStringList pages;
  for (;;) {
    LinkBlock next{};
    PutInt(next.data(), 0, index_);
    PutInt(next.data(), kNotifyWindowAt, number_);
    // Each request moves on to the next entry, whose values ResolveFields then asks for; any
    // answer but 1 ends the list.
    if (link_.Request(kNextListEntry, 0, next) != 1) break;
    bool ok = false;
    pages << ResolveFields(letter, &ok);
    if (!ok) break;
    if (notes) {
      LinkBlock note{};
      PutInt(note.data(), 0, index_);
      // The note names the document by the part of the title before the first " - ".
      PutText(note.data(), kNoteTextAt, kBlockSize - kNoteTextAt,
              ToWindows1252(tr("Letter: %1").arg(windowTitle().section(" - ", 0, 0))).c_str());
      link_.Request(kMergeHistoryNote, 0, note);
    }
  }
  block.fill(0);
  PutInt(block.data(), 0, index_);
  // Closes the list opened by kListToFile, also when the loop broke off or gave no pages, which is
  // why it comes before the test for empty pages.
  link_.Request(kEndList, 0, block);
  if (pages.isEmpty()) return 0;
  QPrinter printer(QPrinter::HighResolution);
  if (!pdf.isEmpty()) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
  } else if (interactive) {
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted) return 0;
  }
  QTextDocument document;
  QString body;
  for (int i = 0; i < pages.size(); ++i) {
    QTextDocument page;
    page.setHtml(pages[i]);
    QString html = page.toHtml();
    // Writing the page out again through QTextDocument gives HTML with a body element, whose inner
    // part alone can be joined with the others. The search for the closing bracket skips that
    // element's attributes.
    const auto start = html.indexOf("<body");
    const auto open = html.indexOf('>', start) + 1;
    const auto end = html.lastIndexOf("</body>");
    // Every letter but the last asks for a page break after it, so no blank page follows the final
    // one.
    body += QStringLiteral("<div%1>").arg(i + 1 < pages.size() ? " style=\"page-break-after:always\"" : "") +
            html.mid(open, end - open) + "</div>";
  }
  document.setHtml("<html><body>" + body + "</body></html>");
  document.print(&printer);
  return static_cast<int>(pages.size());
}

void EditorWindow::EndConnection() {
  // A negative index means that there is no connection to end. ended_ is set before the request,
  // so a further call does nothing.
  if (ended_ || index_ < 0) return;
  ended_ = true;
  link_.Request(kEndConnection, index_);
}

void EditorWindow::closeEvent(QCloseEvent* event) {
  // Asks only when there are changes that could still be saved to this document: not for a
  // read-only one, a lost link, or a window whose "noQuestions" property is set.
  if (!ended_ && Modified() && !readOnly_ && link_.Connected() && !property("noQuestions").toBool()) {
    const auto answer = QMessageBox::question(this, windowTitle(), tr("Save the changes to this document?"),
                                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // A save that fails or is cancelled counts like Cancel: the window stays open with its text
    // and its connection.
    if (answer == QMessageBox::Cancel || (answer == QMessageBox::Yes && !Save(false))) {
      event->ignore();
      return;
    }
  }
  // Has to come before the close is accepted, because the window is deleted after that.
  EndConnection();
  event->accept();
}
