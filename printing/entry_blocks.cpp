/*
 * Prints Address Book entries as two-column blocks and builds the address list report from them.
 * The address block and the name block both take their data from the shared EntryBuffer and hand
 * it to one routine that lays out left texts and phones, through RTF tab stops or by drawing. The
 * report walks the rows of a list, reads each entry into EntryBuffer, prints its block and, when
 * asked, the blocks of its contacts, which overwrite that buffer. A non-zero result from a print
 * call means stop and is passed up.
 */
#include "printing/entry_blocks.h"

#include "addressbook/list/entry_rows.h"
#include "addressbook/list/list_state.h"
#include "addressbook/windows/contacts_pane.h"
#include "core/collation.h"
#include "core/text_store.h"
#include "data/entry_record.h"
#include "data/record_calls.h"
#include "data/user_file_record.h"
#include "platform/codepage/cp1252.h"
#include "platform/recordmanager/record_manager_codes.h"
#include "printing/list_print.h"
#include "printing/mailing_address.h"
#include "printing/print_helpers.h"
#include "printing/rtf_writer.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cstring>

namespace {

constexpr int kTextBlankSeparator = 36451;
constexpr int kTextContactsHeading = 576;
constexpr int kRightSeesOthers = 0x200;

struct Phone {
  std::string number, label;
};

// The entry's telephone numbers that are filled, from the top.
std::vector<Phone> PhonesOf(const EntryRecord& record) {
  std::vector<Phone> phones;
  for (const EntryPhone& phone : record.phones) {
    const std::string number = RecordText(phone.number);
    if (number.empty()) continue;
    phones.push_back({number, std::string(GetText(kTextBlankSeparator)) + RecordText(phone.extension)});
  }
  return phones;
}

// Prints the left texts of a block with the phones at the right of its first
// four lines.
int PrintBlockLines(const std::vector<std::string>& left, const std::vector<Phone>& phones, bool alwaysAdvanceSecond,
                    bool measure, PrintDc* dc, const QFont& font, int kind) {
  const QFontMetrics m(font, dc->device);
  int labelWidth = 0;
  if (measure) {
    for (const Phone& p : phones) labelWidth = std::max(labelWidth, m.horizontalAdvance(AnsiToQString(p.label)));
  } else {
    // Without measuring, the column is five of the font's widest characters, whatever the labels
    // hold, so blocks in one font line up.
    labelWidth = 5 * m.maxWidth();
  }
  int jobLeft = 0, jobRight = 0;
  GetPrintMargins(&jobLeft, &jobRight, nullptr, nullptr);
  const bool rtf = RtfModeActive();
  if (rtf) {
    RtfTabStops stops{};
    const int right = GetRtfRightTab(dc);
    stops.positions[0] = right - DeviceUnitsToTwips(dc, labelWidth, 1);
    stops.right[0] = true;
    stops.positions[1] = right;
    stops.right[1] = true;
    if (!WriteRtfParagraphTabs(0, 2, stops)) return 1;
  }
  // Two left texts and three phones give max(2, 3) = 3 lines; one left text and five phones give
  // max(1, 4) = 4, and the fifth phone is not printed.
  const int lines = std::max<int>(static_cast<int>(left.size()), std::min<int>(4, static_cast<int>(phones.size())));
  for (int i = 0; i < lines; ++i) {
    const bool hasLeft = i < static_cast<int>(left.size()) && !left[i].empty();
    const Phone* phone = i < 4 && i < static_cast<int>(phones.size()) ? &phones[i] : nullptr;
    int x = 0, y = 0;
    GetPrintPosition(&x, &y);
    SetPrintPosition(jobLeft, y);
    if (hasLeft && PrintText(&font, dc, kind, left[i])) return 1;
    if (phone) {
      if (rtf) {
        if (!WriteRtfTabs(1) || PrintText(&font, dc, kind, phone->number) || !WriteRtfTabs(1) ||
            PrintText(&font, dc, kind, phone->label))
          return 1;
      } else {
        // The label is printed against the right margin first; the number is then drawn into a
        // rectangle that ends where the label column starts. With margins at 100 and 1100 and a
        // label column of 200 it runs from 100 to 900.
        if (PrintFormattedText(&font, dc, kind, phone->label, kPrintAlignRight)) return 1;
        if (dc->painter && PrintDrawsNow()) {
          GetPrintPosition(&x, &y);
          QPainter& p = *dc->painter;
          p.save();
          p.setFont(font);
          p.setPen(PrintColourOfKind(kind));
          p.drawText(QRect(jobLeft, y, std::max(0, jobRight - labelWidth - jobLeft), m.height()),
                     Qt::AlignRight | Qt::TextSingleLine, AnsiToQString(phone->number));
          p.restore();
        }
      }
    }
    // A line with neither text nor phone takes no height. The name block asks for its second line
    // regardless, so an entry without a position still fills two lines.
    if ((hasLeft || phone || (alwaysAdvanceSecond && i == 1)) && AdvancePrintLines(&font, dc, kind, 1)) return 1;
  }
  return 0;
}

struct ContactRecord {
  std::string name;
  EntryRecord record;
};

// The contacts of an entry the user may see, by name.
std::vector<ContactRecord> VisibleContacts(const std::string& id) {
  std::vector<ContactRecord> contacts;
  const int othersRight = UserRecordBuffer.user.rights[0] & kRightSeesOthers;
  EntryRecord next;
  uint16_t from = 0;
  // Each read asks for the first record after the last contact number, starting behind number 0,
  // the entry itself. The loop ends at another id, at a number past the last contact, or when the
  // number does not grow, which rules out an endless loop.
  while (ReadEntryRecord(rm::kGetGreater, id, from, &next) == 0 && CollateCompare(EntryIdOf(next).c_str(), id.c_str()) == 0 &&
         next.key.Contact_Number > from && next.key.Contact_Number <= kLastContactNumber) {
    // Moved on before the access check; otherwise a hidden contact would be read again and again.
    from = next.key.Contact_Number;
    if (!CanAccessRecordOwner(next.privateFlag, next.owner, othersRight)) continue;
    char name[325] = {};
    FormatEntryName(&next, name, 0);
    contacts.push_back({name, next});
  }
  // Contacts of the same name keep the order of their contact numbers, because the sort is stable
  // and they were read in that order.
  std::stable_sort(contacts.begin(), contacts.end(), [](const ContactRecord& a, const ContactRecord& b) {
    return CollateCompare(a.name.c_str(), b.name.c_str()) < 0;
  });
  return contacts;
}

int PrintContactBlocks(const std::string& id, PrintDc* dc, const QFont& font, int kind) {
  const std::vector<ContactRecord> contacts = VisibleContacts(id);
  if (contacts.empty()) return 0;
  QFont heading = font;
  heading.setBold(true);
  heading.setUnderline(true);
  const bool rtf = RtfModeActive();
  if (rtf) SetRtfFontForPrintKind(kind, true, true, false);
  int result = PrintTextLine(&heading, dc, kind, GetText(kTextContactsHeading));
  // The plain font is set again before the result is tested, so a stopped heading does not leave
  // its style in force.
  if (rtf) SetRtfFontForPrintKind(kind, false, false, false);
  if (result) return 1;
  for (const ContactRecord& contact : contacts) {
    // Both block routines work from EntryBuffer, so the contact is put there and read is false.
    // Afterwards the buffer holds the last contact printed, no longer the entry itself.
    EntryBuffer = contact.record;
    // A contact with an address of its own prints it; the others their name.
    result = contact.record.listRowWord != 0
                 ? PrintEntryAddressBlock(false, false, dc, font, kind, id, contact.record.key.Contact_Number)
                 : PrintEntryNameBlock(false, dc, font, kind);
    if (result || AdvancePrintLines(&font, dc, kind, 1)) return 1;
  }
  return 0;
}

}  // namespace

int PrintEntryAddressBlock(bool read, bool measure, PrintDc* dc, const QFont& font, int kind,
                           const std::string& entryId, uint16_t contactNumber) {
  if (read && ReadEntryRecord(rm::kGetEqual, entryId, contactNumber, &EntryBuffer) != 0) return 1;
  if (BuildMailingAddress(nullptr, false, "", MailingAddressOptions{}) != 0) {
    FreeMailingAddressLines();
    return 1;
  }
  std::vector<std::string> left;
  for (int i = 0; i < kMailingAddressLines; ++i)
    if (const char* line = GetMailingAddressLine(i)) left.emplace_back(line);
  const int result = PrintBlockLines(left, PhonesOf(EntryBuffer), false, measure, dc, font, kind);
  FreeMailingAddressLines();
  return result;
}

int PrintEntryNameBlock(bool measure, PrintDc* dc, const QFont& font, int kind) {
  char name[325] = {};
  FormatEntryName(&EntryBuffer, name, 1);
  return PrintBlockLines({name, RecordText(EntryBuffer.Position)}, PhonesOf(EntryBuffer), true, measure, dc, font, kind);
}

int PrintAddressListReport(PrintDc* dc, int kind, int, const QFont& font, std::any& parameters) {
  const auto* p = std::any_cast<AddressListParameters>(&parameters);
  if (!p) return 0;
  const QPen pen = CreatePrintPen(kind, 1);
  int result = 0;
  auto body = [&] {
    const std::vector<ItemNode*> rows = ListRowsToPrint(p->list, true);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const std::string id = RowEntryId(rows[i]->data).c_str();
      const uint16_t contact = RowContactNumber(rows[i]->data);
      if (AdvancePrintLines(&font, dc, kind, 1) || PrintEntryAddressBlock(true, false, dc, font, kind, id, contact) ||
          AdvancePrintLines(&font, dc, kind, 1)) {
        result = 1;
        return;
      }
      // Contacts are added only under a row for the entry itself, contact number 0, and never in
      // the Contacts list.
      if (p->listKind != 0 && p->includeContacts && contact == 0 && PrintContactBlocks(id, dc, font, kind)) {
        result = 1;
        return;
      }
      // Three entries give three rules but only two page breaks, as no new page follows the last
      // entry.
      if (p->noPageBreak) {
        DrawHorizontalRule(dc, &pen);
      } else if (i + 1 < rows.size()) {
        if (RtfModeActive() && !WriteRtfControlWord("page")) {
          result = 1;
          return;
        }
        if (StartNewPrintPage(&font, dc, kind)) {
          result = 1;
          return;
        }
      }
    }
  };
  // The Contacts and Related Entries lists each have a list state of their own, and the body runs
  // under it; for other kinds it runs in the state already in force.
  ListState* state = p->listKind == 0 ? &ContactsListState : p->listKind == 2 ? &RelatedEntriesListState : nullptr;
  if (state)
    WithListState(state, body);
  else
    body();
  return result;
}
