#pragma once
// What the mail tests share: the program's texts, fixture files, and a scratch
// folder of their own.

#include <QTemporaryDir>

#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "core/file_paths.h"
#include "core/text_store.h"
#include "mail/mail_item.h"

inline void OpenProgramTexts() {
  CloseTextStore();
  SetProgramFolder(CRV_PROGRAM_DIR);
  ASSERT_EQ(OpenTextStore(), 0);
}

// The file's bytes; none when it cannot be read to its end (a /proc file of a
// process that ended while it was read fails the read, which the stream throws).
inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  try {
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  } catch (const std::ios_base::failure&) {
    return std::string();
  }
}

inline std::string Fixture(const std::string& name) { return ReadWholeFile(std::string(CRV_MAIL_FIXTURES) + "/" + name); }

inline void WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A message of Tom Lane's to Ann, sent on 9 December 2026 at 8:15.
inline void FillTomToAnn(MailItem& item, const std::string& subject, const std::string& body) {
  item.subject = subject;
  item.body = body;
  item.day = 9;
  item.month = 12;
  item.year = 2026;
  item.hour = 8;
  item.minute = 15;
  item.originatorName = "Tom Lane";
  item.originatorAddress = "tom@example.com";
  AddMailRecipient(item, {"Ann", "ann@example.com", 0, 0, kRecipientTo});
}
