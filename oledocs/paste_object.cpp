/*
 * Turns clipboard or dropped data into a document or note of the current address book entry.
 * RunPasteObjectDialog looks up the entry, lets Examine classify the data through
 * ExaminePasteData, runs the dialog, and on OK StoreChoice writes what the controls say. A
 * PasteRun on the stack carries the state through these steps, and the clipboard watch writes into
 * it, so the watch must end first. Drops arrive through DropFilter, which keeps the answer of
 * DragEnter until the drop and then runs the same dialog. The automation hooks, where set, take
 * the place of the real store calls.
 */
#include "oledocs/paste_object.h"

#include <QClipboard>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QMimeData>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <cstring>
#include <filesystem>
#include <memory>

#include "addressbook/windows/note_insert.h"
#include "addressbook/windows/note_rows.h"
#include "core/error_report.h"
#include "core/fields/icon_list_box.h"
#include "core/file_paths.h"
#include "core/main_frame_seams.h"
#include "core/text_store.h"
#include "data/record_calls.h"
#include "data/record_heads.h"
#include "folders/access.h"
#include "folders/owner_lists.h"
#include "framework/list_loader.h"
#include "framework/window_operations.h"
#include "oledocs/document_insert.h"
#include "oledocs/document_layer.h"
#include "platform/codepage/cp1252.h"
#include "platform/desktop/desktop_open.h"
#include "platform/resources/resource_module.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/drawing_context.h"
#include "platform/ui/keyed_picture.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_messages.h"
#include "printing/merge_fields.h"

namespace {

constexpr int kDocumentRadio = 1178;
constexpr int kNoteRadio = 1179;
constexpr int kKindGroup = 1180;
constexpr int kNoteEdit = 1002;
constexpr int kInformationList = 1003;
constexpr int kNameGroup = 1014;
constexpr int kOptionsGroup = 1015;
constexpr int kLinkBox = 1016;
constexpr int kIconBox = 1017;
constexpr int kActivateBox = 1019;
constexpr int kOwnerCombo = 1020;
constexpr int kNameEdit = 1037;
constexpr int kOwnerLabel = 1264;
constexpr unsigned kBringToFront = 1147;

constexpr char kEmbeddedObjectFormat[] = "Embedded Object";
constexpr char kLinkSourceFormat[] = "Link Source";
constexpr char kLinkFormat[] = "Link";
constexpr char kLinkSourceDescriptorFormat[] = "Link Source Descriptor";

// Tests that DragEnter asks before anything else; one left unset refuses nothing.
DropRefusals refusals;

// Fills the first %1 and the first %2 only. "%1 for %2" with "Note" and "Smith" gives "Note for
// Smith"; without a second argument a %2 is simply removed.
std::string WithArguments(std::string text, const std::string& first, const std::string& second = {}) {
  if (const auto at = text.find("%1"); at != std::string::npos) text.replace(at, 2, first);
  if (const auto at = text.find("%2"); at != std::string::npos) text.replace(at, 2, second);
  return text;
}

// Qt's data is keyed by MIME type, so a clipboard format name is registered and then mapped before
// it can be looked up.
QString MimeOf(const char* format) {
  return QString::fromStdString(ClipboardFormatMimeType(RegisterClipboardFormat(format)));
}

bool Offers(const QMimeData& data, const char* format) { return data.hasFormat(MimeOf(format)); }

// The first dropped file, when the data is a list of local files.
std::string FirstLocalFile(const QMimeData& data) {
  if (!data.hasUrls()) return {};
  // Only one file is taken from a drop: later local files are passed over, and so are addresses
  // that are not local.
  for (const QUrl& url : data.urls())
    if (url.isLocalFile()) return url.toLocalFile().toStdString();
  return {};
}

// The object descriptor's fields: its type name and where it was copied from.
void ReadDescriptor(const QMimeData& data, std::string* type, std::string* source, std::string* mime) {
  // The descriptor is read as text lines of the form key=value. Only the first equals sign splits,
  // so "name=a=b" gives the source "a=b". Lines without one and unknown keys are skipped, and an
  // output whose key is missing keeps its old value.
  const QByteArray bytes = data.data(MimeOf(kObjectDescriptorFormat));
  for (const QByteArray& line : bytes.split('\n')) {
    const qsizetype equals = line.indexOf('=');
    if (equals < 0) continue;
    const std::string key = line.left(equals).toStdString(), value = line.mid(equals + 1).toStdString();
    if (key == "type") *type = value;
    else if (key == "name") *source = value;
    else if (key == "mime") *mime = value;
  }
}

// Compares identity, not content: another object with equal data does not count. The pointer is
// never followed, so it may be one the clipboard has already deleted.
bool ClipboardHolds(const QMimeData* data) {
  return qGuiApp != nullptr && data != nullptr && QGuiApplication::clipboard()->mimeData() == data;
}

// A copy the clipboard may own.
QMimeData* CopyOf(const QMimeData& data) {
  auto* copy = new QMimeData;
  // The bytes are read now, so the copy no longer depends on the drag's data, which goes away
  // after the drop.
  for (const QString& format : data.formats()) copy->setData(format, data.data(format));
  if (data.hasUrls()) copy->setUrls(data.urls());
  if (data.hasText()) copy->setText(data.text());
  return copy;
}

// The error text is not passed on; with a null module the caller reports that the dialog could not
// be created.
std::unique_ptr<ResourceModule> LoadProgramOwnModule() {
  std::string error;
  return ResourceModule::Load(
      std::filesystem::path(NativePath(TextStoreFilePath(kPasteObjectModuleFile).c_str()).toStdString()), &error);
}

// The desktop gives its programs' and files' icons as theme names this layer
// cannot draw from; the program's own pictures stand for them.
HICON LineIcon(PasteLineIcon icon) {
  switch (icon) {
    case kProgramLineIcon: return LoadIcon(nullptr, ResourceId::Named(kPasteProgramIcon));
    case kFileLineIcon: return LoadIcon(nullptr, ResourceId::Named(kPasteFileIcon));
    case kInformationLineIcon: return LoadStandardIcon(IDI_ASTERISK);
    default: return nullptr;
  }
}

// Bitmap 403 in the lower left corner, black left out.
void ShowCornerPicture(HWND dialog) {
  QWidget* window = dialog.widget();
  if (window == nullptr) return;
  const QPixmap picture = LoadKeyedPicture(nullptr, ResourceId(kPasteCornerBitmap), kPasteCornerSeeThrough);
  if (picture.isNull()) return;
  // The window is the label's parent and deletes it. The label lets mouse clicks through and is
  // lowered beneath the controls, so it cannot cover or block them. Its top is measured up from
  // the window's bottom edge.
  auto* corner = new QLabel(window);
  corner->setObjectName(kPasteCornerName);
  corner->setAttribute(Qt::WA_TransparentForMouseEvents);
  corner->setPixmap(picture);
  corner->resize(picture.size());
  corner->move(kPasteCornerLeft, window->height() - kPasteCornerAbove);
  corner->lower();
  corner->show();
}

// The state of one paste. found stays as examined, while mode starts from found.mode and then
// follows the radio buttons. The clipboard owns what placed points to, so that pointer serves only
// for comparing.
struct PasteRun {
  const QMimeData* dropped = nullptr;
  EntryKey entry{};
  std::string entryName;
  PasteExamination found;
  int mode = kPasteNothing;
  bool ownerComboFilled = false;
  // The clipboard's data when the formats were examined, and whether it changed
  // since; the data a drop put there.
  const QMimeData* examined = nullptr;
  bool clipboardChanged = false;
  const QMimeData* placed = nullptr;
  QMetaObject::Connection watch;
  PasteOutcome outcome;
  IconListBox list;
};

// Switches the dialog between its two faces: the note edit alone, or the document controls. It
// runs at start and again on each switch of the radio buttons.
void SetNoteLayout(HWND dialog, PasteRun& run, bool note) {
  SetWindowText(dialog, WithArguments(Text(kPasteCaptionText), Text(note ? kPasteNoteText : kPasteDocumentText),
                                      run.entryName));
  for (int id : {kInformationList, kNameGroup, kOptionsGroup, kNameEdit, kLinkBox, kIconBox, kActivateBox})
    ShowWindow(GetDlgItem(dialog, id), !note);
  // The owner controls show only while the folder keeps owners.
  const auto& securityOn = GetPasteObjectAutomation().securityOn;
  // A hook, if set, decides in place of the SecurityOn global whether the owner controls show.
  const bool owners = securityOn ? securityOn() : SecurityOn != 0;
  for (int id : {kOwnerCombo, kOwnerLabel}) ShowWindow(GetDlgItem(dialog, id), !note && owners);
  ShowWindow(GetDlgItem(dialog, kNoteEdit), note);
  // Filled only on the first call, so switching between note and document keeps the owner the user
  // has picked.
  if (!run.ownerComboFilled) {
    FillOwnerCombo(GetDlgItem(dialog, kOwnerCombo), "", 0, SecurityOn);
    run.ownerComboFilled = true;
  }
}

void Examine(PasteRun& run) {
  const QMimeData* data = run.dropped;
  // A drop takes precedence over the clipboard. Without an application or clipboard data the
  // function returns early, the mode stays kPasteNothing and no dialog opens.
  if (data == nullptr) {
    if (qGuiApp == nullptr) return;
    data = QGuiApplication::clipboard()->mimeData();
    if (data == nullptr) return;
  } else if (HWND frame = GetMainFrameWindow()) {
    // The program comes to the front over the program the drop came from.
    SendMessage(frame, kBringToFront, 1234, 56789);
  }
  run.found = ExaminePasteData(*data, MayAddDocuments(), (NotesRights() & kNotesRightAdd) != 0);
  run.mode = run.found.mode;
  // Data that cannot be pasted is not copied, so a useless drop leaves the user's clipboard as it
  // was.
  if (run.dropped != nullptr && run.mode != kPasteNothing && qGuiApp != nullptr) {
    // A drop goes through the clipboard, so that both ways end in the same paste.
    QMimeData* copy = CopyOf(*run.dropped);
    QGuiApplication::clipboard()->setMimeData(copy);
    run.placed = copy;
  }
  if (qGuiApp != nullptr) {
    run.examined = QGuiApplication::clipboard()->mimeData();
    // Connected after the drop's data was placed, so that placing it is not taken for a change.
    // The lambda holds run by reference: each way out of RunPasteObjectDialog must disconnect the
    // watch before run is gone.
    run.watch = QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged,
                                 [&run] { run.clipboardChanged = true; });
  }
}

// The owner text the document command takes: a group by its name, a user by id.
std::string OwnerArgument(const char* owner) {
  char name[kOwnerFieldSize + 1] = {};
  if (DecodeGroupOwner(owner, name) == 0) return FieldText(name, sizeof name);
  return FieldText(owner, kOwnerFieldSize);
}

bool StoreChoice(HWND dialog, PasteRun& run) {
  // Zeroed because the owner combo is read only while SecurityOn is set. Otherwise the paste is
  // stored with an empty owner and the private flag 0.
  char owner[kOwnerFieldSize + 1] = {};
  int privateFlag = 0;
  if (SecurityOn) ReadOwnerCombo(GetDlgItem(dialog, kOwnerCombo), owner, &privateFlag);
  if (run.mode == kPasteText) {
    bool cut = false;
    // Cleaned a second time, since the user may have edited the text after the examination and
    // made it too long again. The limit and the control characters are checked on what is really
    // stored.
    const std::string text = CleanPastedText(AnsiToQString(GetDlgItemText(dialog, kNoteEdit)), &cut);
    if (cut) ShowInfoMessage(kNoteTooLongText);
    if (const auto& add = GetPasteObjectAutomation().addNote)
      return add(dialog, text, privateFlag, OwnerArgument(owner)) == 0;
    const std::string id = FieldText(run.entry.IDentification, kEntryIdLength);
    return AddEntryNote(id.c_str(), run.entry.Contact_Number, text, privateFlag, owner) == 0;
  }
  // A drop's data must still be where it was put.
  if (run.dropped != nullptr && run.mode == kPasteObject && !ClipboardHolds(run.placed)) return false;
  // From here on a document is stored. The clipboard test above covers object mode only, because a
  // file paste goes by its name and does not read the clipboard.
  std::string name = GetDlgItemText(dialog, kNameEdit);
  if (name.size() > kLongestPastedName) name.resize(kLongestPastedName);
  if (name.empty()) name = Text(kUntitledDocumentText);
  const bool fromFile = run.mode == kPasteFile;
  auto flag = [dialog](int id) -> std::string { return IsDlgButtonChecked(dialog, id) == BST_CHECKED ? "1" : "0"; };
  DocumentCommand command;
  // The arguments go by position, so their order must not change: source, file name, name,
  // private, activate, icon, link, a fixed "0", owner. Flags are the texts "1" and "0". A
  // clipboard paste has no file name: the command gets nullopt, the hook an empty string.
  command.arguments = {Text(fromFile ? kCommandSourceFileText : kCommandSourceClipboardText),
                       fromFile ? std::optional<std::string>(run.found.fileName) : std::nullopt,
                       name,
                       privateFlag == 1 ? "1" : "0",
                       flag(kActivateBox),
                       flag(kIconBox),
                       flag(kLinkBox),
                       "0",
                       OwnerArgument(owner)};
  // Set before storing, because Drop reads it to answer a copy for files.
  run.outcome.file = fromFile;
  if (const auto& add = GetPasteObjectAutomation().addDocument) {
    std::vector<std::string> arguments;
    for (const std::optional<std::string>& argument : command.arguments) arguments.push_back(argument.value_or(""));
    return add(dialog, arguments) == 0;
  }
  // The command finds the entry through the Address Book's file.
  if (OpenDataFile(kEntryFile, 0, "", 0, MainFileTable(), 0) != 0) return false;
  // The command runs in two passes, 0 and then 1, and the second is reached only when the first
  // returned 0. The data file is closed whichever pass fails.
  const bool stored = AddDocumentCommand(0, command, fromFile ? 1 : 0) == 0 &&
                      AddDocumentCommand(1, command, fromFile ? 1 : 0) == 0;
  CloseDataFile(kEntryFile, MainFileTable());
  return stored;
}

// The list's lines are records it owns: they go while the list is whole.
void EndPaste(HWND dialog, INT_PTR result) {
  SendDlgItemMessage(dialog, kInformationList, LB_RESETCONTENT);
  EndDialog(dialog, result);
}

LRESULT PasteProc(PasteRun& run, HWND dialog, UINT message, WPARAM wParam) {
  if (message == WM_INITDIALOG) {
    SendDlgItemMessage(dialog, kNameEdit, EM_LIMITTEXT, kLongestPastedName);
    // The box is free only when the data can be both linked and embedded, and it then starts
    // unchecked. With link-only data it is checked and disabled, with embed-only data unchecked
    // and disabled. StoreChoice reads it in either state, so the disabled box still carries the
    // right answer.
    const int option = run.found.linkOption;
    EnableWindow(GetDlgItem(dialog, kLinkBox), option == kLinkOrEmbed);
    CheckDlgButton(dialog, kLinkBox, option == kLinkOnly ? BST_CHECKED : BST_UNCHECKED);
    run.list.Attach(GetDlgItem(dialog, kInformationList));
    // A line without a matching icon entry is shown without an icon.
    for (std::size_t i = 0; i < run.found.lines.size(); ++i)
      run.list.AddItem(run.found.lines[i], LineIcon(i < run.found.icons.size() ? run.found.icons[i] : kNoLineIcon));
    ShowCornerPicture(dialog);
    SetDlgItemText(dialog, kNoteEdit, run.found.noteText);
    if (run.found.textCut) ShowInfoMessage(kNoteTooLongText);
    if (run.mode == kPasteText) {
      EnableWindow(GetDlgItem(dialog, kDocumentRadio), false);
      CheckDlgButton(dialog, kDocumentRadio, BST_UNCHECKED);
      CheckDlgButton(dialog, kNoteRadio, BST_CHECKED);
      SetNoteLayout(dialog, run, true);
    } else {
      // Data that can go either way starts as a document. The mode is narrowed to kPasteObject
      // because StoreChoice and the OK button test for the single modes, not for
      // kPasteObjectOrText. The note text is already in its edit, ready for a switch.
      const bool either = run.mode == kPasteObjectOrText;
      EnableWindow(GetDlgItem(dialog, kNoteRadio), either);
      CheckDlgButton(dialog, kDocumentRadio, BST_CHECKED);
      CheckDlgButton(dialog, kNoteRadio, BST_UNCHECKED);
      if (either) run.mode = kPasteObject;
      SetNoteLayout(dialog, run, false);
    }
    CenterWindowOnScreen(dialog);
    return 1;
  }
  if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return 0;
  switch (LOWORD(wParam)) {
    case kDocumentRadio:
      // In file mode the note button is disabled and a click here changes nothing. Without the
      // test, it would turn the file paste into a clipboard paste.
      if (run.mode != kPasteFile) {
        run.mode = kPasteObject;
        SetNoteLayout(dialog, run, false);
      }
      return 1;
    case kNoteRadio:
      run.mode = kPasteText;
      SetNoteLayout(dialog, run, true);
      return 1;
    case IDOK:
      // Only an object is still read from the clipboard at this point. A note has its text in the
      // edit and a file its name, so a change does not matter to them. The dialog closes as
      // cancelled, since its lines describe data that is gone.
      if (run.mode == kPasteObject && run.clipboardChanged) {
        ShowInfoMessage(kClipboardChangedText);
        EndPaste(dialog, IDCANCEL);
        return 1;
      }
      // Must come before the dialog ends, because StoreChoice reads the controls.
      run.outcome.stored = StoreChoice(dialog, run);
      // Errors of the insert are the insert's own to report: the dialog ends
      // with OK either way, but only a stored paste counts as one.
      EndPaste(dialog, IDOK);
      return 1;
    case IDCANCEL: EndPaste(dialog, IDCANCEL); return 1;
    default: return 0;
  }
}

}  // namespace

std::string CleanPastedText(const QString& text, bool* cut) {
  // The limit counts bytes of the converted text, not QString characters, so the conversion comes
  // first. cut may be null when the caller does not care.
  std::string bytes = QStringToAnsi(text);
  if (cut) *cut = bytes.size() > static_cast<std::size_t>(kLongestPastedNote);
  if (bytes.size() > static_cast<std::size_t>(kLongestPastedNote)) bytes.resize(kLongestPastedNote);
  for (char& c : bytes) {
    // Where char is signed, letters above 0x7F are negative and would pass for control characters;
    // the cast prevents that. Each bad byte becomes one space, so "a\tb" gives "a b" and the
    // length stays the same.
    const auto byte = static_cast<unsigned char>(c);
    // A note keeps its lines and every letter of the code page; tabs and the
    // other controls would upset the lists that show a note's first line.
    if ((byte < 0x20 && byte != '\r' && byte != '\n') || byte == 0x7F) c = ' ';
  }
  return bytes;
}

std::string GroupedDecimal(uint64_t value) {
  std::string digits = std::to_string(value);
  // Works from the right, so an inserted comma does not shift the places still to come. For
  // 1234567 the commas go in at 4 and then at 1, giving "1,234,567"; for 999 the start is 0 and
  // nothing is inserted.
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<std::size_t>(at), ",");
  return digits;
}

std::string FileInformationLine(uint64_t size, const QDateTime& modified) {
  // The C locale keeps the month names English whatever language the desktop uses.
  const QString when = QLocale::c().toString(modified, "MMM dd, yyyy  HH:mm");
  return WithArguments(Text(kFileInformationText), GroupedDecimal(size), QStringToAnsi(when));
}

// The rights filter the formats first, then an object wins over a file and a file over text. An
// embed source with text and both rights gives kPasteObjectOrText with kEmbedOnly; without the
// document right the same data gives kPasteText. If nothing fits, the mode is left as
// PasteExamination starts it.
PasteExamination ExaminePasteData(const QMimeData& data, bool mayAddDocuments, bool mayAddNotes) {
  PasteExamination e;
  auto line = [&e](std::string text, PasteLineIcon icon) {
    e.lines.push_back(std::move(text));
    e.icons.push_back(icon);
  };
  const bool embed = mayAddDocuments && (Offers(data, kEmbedSourceFormat) || Offers(data, kEmbeddedObjectFormat));
  const bool link = mayAddDocuments && (Offers(data, kLinkSourceFormat) || Offers(data, kLinkFormat));
  // Without the document right this is empty, but the text test below looks for the file again. A
  // dropped file is therefore never offered as a note of its name.
  const std::string file = mayAddDocuments ? FirstLocalFile(data) : std::string();
  // A file list carries its names as text too; a dropped file is a file.
  const bool text = mayAddNotes && data.hasText() && FirstLocalFile(data).empty();
  if (embed || link) {
    e.linkOption = embed && link ? kLinkOrEmbed : embed ? kEmbedOnly : kLinkOnly;
    e.mode = text ? kPasteObjectOrText : kPasteObject;
    std::string type, source, mime;
    if (Offers(data, kObjectDescriptorFormat) || Offers(data, kLinkSourceDescriptorFormat))
      ReadDescriptor(data, &type, &source, &mime);
    const std::string server = DesktopHandlerForType(mime);
    // The details are shown only when both the type and a program for it are known; otherwise one
    // general line stands for them. A source equal to the type is not listed twice.
    if (!type.empty() && !server.empty()) {
      line(type, kProgramLineIcon);
      if (!source.empty() && source != type) line(source, kNoLineIcon);
      line(WithArguments(Text(kServerText), server), kProgramLineIcon);
    } else {
      line(Text(kNoObjectInformationText), kInformationLineIcon);
    }
  } else if (!file.empty()) {
    e.mode = kPasteFile;
    e.linkOption = kLinkOrEmbed;
    e.fileName = file;
    const QFileInfo info(QString::fromStdString(file));
    line(QStringToAnsi(info.fileName()), kFileLineIcon);
    line(FileInformationLine(static_cast<uint64_t>(info.size()), info.lastModified()), kNoLineIcon);
    // A file that no program opens can still be pasted from the clipboard; it only lacks this
    // line. DragEnter is stricter and refuses such a file unless object formats come with it.
    if (const std::string handler = DesktopHandlerForFile(file); !handler.empty())
      line(WithArguments(Text(kServerText), handler), kProgramLineIcon);
  }
  // Also runs for an object that has text beside it, so that the note edit is filled should the
  // user choose the note.
  if (text && (e.mode == kPasteNothing || e.mode == kPasteObjectOrText)) {
    e.noteText = CleanPastedText(data.text(), &e.textCut);
    if (e.mode == kPasteNothing) e.mode = kPasteText;
  }
  return e;
}

PasteOutcome RunPasteObjectDialog(HWND owner, const QMimeData* dropped) {
  PasteRun run;
  run.dropped = dropped;
  run.entry = CurrentDocumentEntry();
  MergeEntry entry;
  bool known = false;
  // The file is closed again before the dialog runs, and StoreChoice opens it anew. No current
  // entry, a file that does not open and a record that cannot be read all leave known false, kind
  // empty, and end in the same message below.
  if (run.entry.IDentification[0] != '\0' && OpenDataFile(kEntryFile, 0, "", 0, MainFileTable(), 1) == 0) {
    const std::string id = FieldText(run.entry.IDentification, kEntryIdLength);
    known = ReadAddressBookRecord(id, run.entry.Contact_Number, &entry) == 0;
    CloseDataFile(kEntryFile, MainFileTable());
  }
  const std::string kind = known ? FieldText(entry.record.RecType, sizeof entry.record.RecType) : std::string();
  if (kind != "1" && kind != "2" && kind != "31" && kind != "32") {
    ShowInfoMessage(kNoCurrentEntryText);
    return {};
  }
  const EntryRecord& r = entry.record;
  if (const auto& field = GetPasteObjectAutomation().fieldValue) {
    run.entryName = field("RecType") == "1" ? field("Company") : field("First_Name") + " " + field("Last_Name");
  } else {
    // Kind "1" is named by Last_Name alone, the other kinds by first and last name with a space
    // between.
    run.entryName = kind == "1" ? FieldText(r.Last_Name, sizeof r.Last_Name)
                                : FieldText(r.First_Name, sizeof r.First_Name) + " " +
                                      FieldText(r.Last_Name, sizeof r.Last_Name);
  }
  Examine(run);
  // Nothing was placed on the clipboard in this case, so only the watch has to be undone. The
  // default outcome counts as neither accepted nor stored.
  if (run.found.mode == kPasteNothing) {
    QObject::disconnect(run.watch);
    return {};
  }
  std::unique_ptr<ResourceModule> module = LoadProgramOwnModule();
  // Stays -1 when the module does not load, so that case is reported like a dialog that could not
  // be created.
  INT_PTR result = -1;
  if (module)
    result = DialogBoxParam(module.get(), kPasteObjectTemplate, owner,
                            [&run](HWND dialog, UINT message, WPARAM wParam, LPARAM) {
                              return PasteProc(run, dialog, message, wParam);
                            },
                            0);
  // Ended before the clear below, which would otherwise raise the signal. The clear itself happens
  // only while the clipboard still holds the drop's copy, so something copied in the meantime is
  // kept.
  QObject::disconnect(run.watch);
  if (result == -1) ReportDialogCreateFailure();
  // What a drop put on the clipboard leaves with the dialog.
  if (run.placed != nullptr && ClipboardHolds(run.placed)) QGuiApplication::clipboard()->clear();
  run.outcome.accepted = result == IDOK;
  if (!run.outcome.accepted) run.outcome.stored = false;
  return run.outcome;
}

// Answers whether the user pressed OK, not whether the insert succeeded.
int PasteObjectForEntry(HWND owner) { return RunPasteObjectDialog(owner, nullptr).accepted ? 1 : 0; }

// ---- Drop target ------------------------------------------------------------------

void SetDropRefusals(DropRefusals given) { refusals = std::move(given); }

namespace {
PasteObjectAutomation& Automation() {
  static PasteObjectAutomation automation;
  return automation;
}
}  // namespace

// Replaces the whole set at once: a hook left empty in the new set is no longer used, and the real
// call runs again.
void SetPasteObjectAutomation(PasteObjectAutomation automation) { Automation() = std::move(automation); }
const PasteObjectAutomation& GetPasteObjectAutomation() { return Automation(); }

// Decides from the offered formats, the rights and the current entry alone, before any dialog.
// Text dropped without Ctrl answers a move, with Ctrl a copy; a file answers a copy either way.
DropEffect OleDropTarget::DragEnter(HWND frame, const QMimeData& data, bool controlDown) {
  auto refused = [](const std::function<bool()>& test) { return test && test(); };
  if (refused(refusals.libraryShown) || refused(refusals.previewShown) || refused(refusals.macroPlaying))
    return DropEffect::kNone;
  if (frame && !IsWindowEnabled(frame)) return DropEffect::kNone;
  const EntryKey entry = CurrentDocumentEntry();
  if (entry.IDentification[0] == '\0') return DropEffect::kNone;
  const bool documents = MayAddDocuments(), notes = (NotesRights() & kNotesRightAdd) != 0;
  const std::string file = FirstLocalFile(data);
  bool accepted = documents && (Offers(data, kEmbedSourceFormat) || Offers(data, kEmbeddedObjectFormat) ||
                                Offers(data, kLinkSourceFormat) || Offers(data, kLinkFormat));
  if (!file.empty()) {
    // A file goes in only when the desktop has a program that opens it.
    accepted = accepted || (documents && !DesktopHandlerForFile(file).empty());
  } else {
    // Plain text counts only when no local file comes with it, as in ExaminePasteData.
    accepted = accepted || (notes && data.hasText());
  }
  if (!accepted) return DropEffect::kNone;
  // A file is always copied: a file manager may act on the answer of the drag
  // before the dialog has stored anything (or been cancelled), and a "move"
  // would let it delete the file.
  if (!file.empty()) return DropEffect::kCopy;
  return controlDown ? DropEffect::kCopy : DropEffect::kMove;
}

// Runs the whole dialog before it answers, since the source may delete its data on a move. entered
// is the earlier answer of DragEnter, so the Ctrl key counts as it was when the drag came in.
DropEffect OleDropTarget::Drop(HWND frame, const QMimeData& data, DropEffect entered) {
  if (entered == DropEffect::kNone) return DropEffect::kNone;
  const PasteOutcome outcome = RunPasteObjectDialog(frame, &data);
  // Only what was stored may be taken from its source: a failed insert answers no
  // effect, and a linked file stays where it is.
  if (!outcome.accepted || !outcome.stored) return DropEffect::kNone;
  if (outcome.file) return DropEffect::kCopy;
  return entered;
}

namespace {

// The frame's drag events, turned into the target's answers.
class DropFilter : public QObject {
 public:
  explicit DropFilter(QWidget* frame) : QObject(frame), frame_(frame) {}

 protected:
  // Returning true keeps the frame's own handlers from seeing the drag events; all other events
  // pass through.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != frame_) return false;
    switch (event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        // A drag-enter event is derived from the move event, so one cast serves both.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        // The data is judged once, on entering. Moves repeat the stored answer, which spares the
        // rights and handler lookups on each mouse step.
        if (event->type() == QEvent::DragEnter)
          entered_ = OleDropTarget::DragEnter(HWND(frame_.data()), *drag->mimeData(),
                                              (drag->modifiers() & Qt::ControlModifier) != 0);
        if (entered_ == DropEffect::kNone) {
          drag->ignore();
        } else {
          drag->setDropAction(entered_ == DropEffect::kCopy ? Qt::CopyAction : Qt::MoveAction);
          drag->accept();
        }
        return true;
      }
      case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        // The modal dialog runs inside this call, so the event is answered only after the user has
        // finished.
        const DropEffect effect = OleDropTarget::Drop(HWND(frame_.data()), *drop->mimeData(), entered_);
        if (effect == DropEffect::kNone) {
          drop->setDropAction(Qt::IgnoreAction);
          drop->ignore();
        } else {
          drop->setDropAction(effect == DropEffect::kCopy ? Qt::CopyAction : Qt::MoveAction);
          drop->accept();
        }
        return true;
      }
      default: return false;
    }
  }

 private:
  QPointer<QWidget> frame_;
  DropEffect entered_ = DropEffect::kNone;
};

}  // namespace

void OleDropTarget::Register(HWND frame) {
  QWidget* widget = frame.widget();
  if (widget == nullptr) return;
  // Without this Qt delivers no drag events to the widget, and the filter would have nothing to
  // see.
  widget->setAcceptDrops(true);
  // The filter lives and dies with the frame.
  widget->installEventFilter(new DropFilter(widget));
}
