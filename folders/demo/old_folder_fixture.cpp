// Makes a folder in the form of one of the program's older generations, to try
// the conversion by hand: companies with a contact and a note each, users MASTER
// (password "master") and EVE (password "eve"), and every other old file empty.
//
//   crv_old_folder previous|oldest FOLDER [COMPANIES]
//
// The previous generation's folder is converted by File > Convert > Previous
// Version Folder (or offered when it is opened); the oldest one by Oldest Version
// Folder, which finds it by its WQC.DAT.

#include <QDir>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "folders/tests/old_folder_writer.h"
#include "platform/recordmanager/record_manager.h"

using old_folder::OldRecord;
using old_folder::Segment;

namespace {

// Depending on the first argument, main has WritePrevious or WriteOldest build a set of old data
// files in the given folder. Both fill records in memory by byte offset, then pass them to Write
// file by file with the record length and key segments of that generation. The offsets in the
// records and in the key segments must agree, or the keys would be taken from the wrong bytes. The
// Write calls are chained with &&, so the first failure is printed, the remaining files are not
// written and the program ends with 1; files written earlier stay.
bool Write(const std::string& folder, const std::string& name, uint16_t length, bool variable,
           const std::vector<Segment>& key, const std::vector<OldRecord>& records,
           const std::vector<Segment>& key1 = {}) {
  std::string error;
  if (old_folder::WriteOldDataFile(folder + "/" + name, length, variable, key, records, key1, &error)) return true;
  std::fprintf(stderr, "crv_old_folder: %s\n", error.c_str());
  return false;
}

// Company i gets the same id in its company, contact and note records, which ties them together.
// Id(0) is "CO100000" and Id(19) is "CO100019"; starting at 100000 keeps the ids at eight
// characters up to i = 899999, so they sort in number order.
std::string Id(int i) { return "CO" + std::to_string(100000 + i); }

bool WritePrevious(const std::string& folder, int companies) {
  OldRecord system(1566), master(1566), eve(1566);
  system.Word(0, 1).Text(2, "SYSTEM").Long(56, 19970601);
  // The word at 0 and the name at 2 form the key of KVZU.DAT. The name field takes 12 bytes, so
  // the password starts at 2 + 12 = 14.
  master.Word(0, 2).Text(2, "MASTER").Text(14, "master");
  eve.Word(0, 2).Text(2, "EVE").Text(14, "eve");
  std::vector<OldRecord> entries, notes;
  for (int i = 0; i < companies; ++i) {
    OldRecord company(1221), contact(1221), note(38 + 60);
    company.Text(0, "1").Text(2, "MASTER").Text(16, Id(i)).Text(32, "Company " + std::to_string(i)).Date(74, 1, 6, 1997)
        .Text(92, "555-" + std::to_string(1000 + i)).Text(548, std::to_string(i) + " Main Street")
        .Text(708, i % 2 ? "Springfield" : "Shelbyville").Text(828, std::to_string(10000 + i));
    // The contact repeats the company's id at 16 and differs in the key's second segment, the
    // number at 28, which is set to 1 here.
    contact.Text(0, "3").Text(1, "1").Text(2, "MASTER").Text(16, Id(i)).Word(28, 1).Text(32, "Smith").Text(306, "Pat");
    // The first 38 bytes are the fixed part declared for KVZN.DAT, and the text starts right
    // behind them. Cut(38 + 40) leaves 40 bytes for it, enough for the 19 characters of the
    // wording and the digits of i.
    note.Text(0, "EVE").Text(12, Id(i)).Word(26, 1).Date(30, 2, 6, 1997).Time(34, 9, 15, 0)
        .Text(38, "Called about order " + std::to_string(i));
    entries.push_back(company);
    entries.push_back(contact);
    notes.push_back(note.Cut(38 + 40));
  }
  // A segment gives offset, length and a flag, which is true for the number fields and false for
  // the text fields. This three-word key serves several of the files below.
  const std::vector<Segment> words = {{0, 2, true}, {2, 2, true}, {4, 2, true}};
  // Files with an empty record list are still written, so that the folder has its full set. For a
  // variable file such as KVZN.DAT the length covers the fixed part only, and its records may be
  // longer.
  return Write(folder, "KVZU.DAT", 1566, false, {{0, 2, true}, {2, 12, false}}, {system, master, eve}) &&
         Write(folder, "KVZX.DAT", 44, false, words, {}) &&
         Write(folder, "KVZC.DAT", 1221, false, {{16, 12, false}, {28, 2, true}}, entries) &&
         Write(folder, "KVZD.DAT", 72, false, {{0, 12, false}, {14, 2, true}}, {}) &&
         Write(folder, "KVZN.DAT", 38, true, {{12, 12, false}}, notes) &&
         Write(folder, "KVZH.DAT", 222, false, {{0, 12, false}}, {}) &&
         Write(folder, "KVZL.DAT", 76, true, {{28, 2, true}, {30, 4, true}, {34, 2, true}}, {}) &&
         Write(folder, "KVZM.DAT", 82, true, words, {}) &&
         Write(folder, "KVZP.DAT", 222, false, {{0, 12, false}}, {}) &&
         Write(folder, "KVZA.DAT", 68, false, {{14, 2, true}, {16, 16, false}}, {}) &&
         Write(folder, "KVZE.DAT", 302, false, {{12, 2, true}}, {}) &&
         Write(folder, "KVZS.DAT", 70, true, words, {});
}

bool WriteOldest(const std::string& folder, int companies) {
  OldRecord system(1518), master(1518), eve(1518);
  system.Word(0, 1).Text(2, "SYSTEM");
  // User names take 10 bytes in this generation, not 12, so the password starts at 2 + 10 = 12.
  master.Word(0, 2).Text(2, "MASTER").Text(12, "master");
  eve.Word(0, 2).Text(2, "EVE").Text(12, "eve");
  std::vector<OldRecord> entries, notes;
  for (int i = 0; i < companies; ++i) {
    OldRecord company(816), contact(816), note(36 + 60);
    // Texts in code page 850: "M\x81hle" is "Muehle" with an umlaut.
    company.Text(0, "3").Text(2, "MASTER").Text(14, Id(i)).Text(30, "M\x81hle " + std::to_string(i)).Text(108, "030-" + std::to_string(1000 + i))
        .Text(516, "Hauptstra\xE1" "e " + std::to_string(i)).Text(716, "Berlin");
    contact.Text(0, "4").Text(14, Id(i)).Word(26, 1).Text(30, "Schmidt").Text(274, "Anna");
    // The triple fills three words from 24 to 29, the single words follow at 30, 32 and 34, and
    // the text begins at 36, the fixed length given for WQN.DAT. The literal is split before "ch"
    // because "c" is a hex digit too.
    note.Text(0, "EVE").Text(10, Id(i)).Triple(24, 1995, 3, 1).Word(30, 10).Word(32, 5).Word(34, 101)
        .Text(36, "Gespr\x84" "ch Nummer " + std::to_string(i));
    entries.push_back(company);
    entries.push_back(contact);
    notes.push_back(note);
  }
  const std::vector<Segment> words = {{0, 2, true}, {2, 2, true}, {4, 2, true}};
  // WQD.DAT is the one file here with a second key, passed as the last argument.
  return Write(folder, "WQU.DAT", 1518, false, {{0, 2, true}, {2, 10, false}}, {system, master, eve}) &&
         Write(folder, "WQX.DAT", 38, false, words, {}) &&
         Write(folder, "WQC.DAT", 816, false, {{14, 12, false}, {26, 2, true}}, entries) &&
         Write(folder, "WQD.DAT", 20, false, {{0, 12, false}, {14, 2, true}}, {}, {{14, 2, true}}) &&
         Write(folder, "WQN.DAT", 36, true, {{10, 12, false}}, notes) &&
         Write(folder, "WQH.DAT", 40, true, {{0, 10, false}}, {}) &&
         Write(folder, "WQL.DAT", 50, true, {{0, 10, false}}, {}) &&
         Write(folder, "WQM.DAT", 82, true, {{0, 2, true}, {2, 2, true}}, {}) &&
         Write(folder, "WQP.DAT", 142, false, {{0, 10, false}}, {}) &&
         Write(folder, "WQA.DAT", 66, false, {{12, 2, true}, {14, 16, false}}, {}) &&
         Write(folder, "WQE.DAT", 300, false, {{10, 2, true}}, {});
}

}  // namespace

int main(int argc, char** argv) {
  // The count is tested first, so argv[1] is not touched when it is absent. Wrong usage returns 2,
  // a failure while making the folder or its files 1.
  if (argc < 3 || (std::string(argv[1]) != "previous" && std::string(argv[1]) != "oldest")) {
    std::fprintf(stderr, "usage: crv_old_folder previous|oldest FOLDER [COMPANIES]\n");
    return 2;
  }
  const std::string folder = argv[2];
  // Without a count 20 companies are made. A negative count or text that is no number gives 0,
  // which leaves the three user records and otherwise empty files.
  const int companies = argc > 3 ? std::max(0, std::atoi(argv[3])) : 20;
  // mkpath also creates missing parent folders and succeeds when the folder already exists.
  if (!QDir().mkpath(QString::fromStdString(folder))) {
    std::fprintf(stderr, "crv_old_folder: cannot make %s\n", folder.c_str());
    return 1;
  }
  SetRecordManager(nullptr);
  const bool ok = std::string(argv[1]) == "previous" ? WritePrevious(folder, companies) : WriteOldest(folder, companies);
  return ok ? 0 : 1;
}
