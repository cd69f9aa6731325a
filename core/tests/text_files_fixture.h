/*
 * Tables of numbered texts go through writers into real module, message and error files in a
 * temporary folder, which the fixture makes the program folder. SetUp writes no files: a test
 * calls OpenWith for a working store, or calls WriteTextStore, damages a file and opens the store
 * itself. Close the store before rewriting its files, since opening again skips what is already
 * open. Each message box request lands in boxes_, and answer_ may choose the reply.
 */
#pragma once
// A program folder of the test's own: string and resource modules, message file
// and error file written from small tables, and every message box answered by a
// recorder instead of a modal wait.

#include "core/error_report.h"
#include "core/file_paths.h"
#include "core/message_file_writer.h"
#include "core/text_store.h"
#include "platform/resources/resource_module.h"
#include "platform/ui/message_box.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace text_files_test {

// 19999 and 20000 stand in both module tables, and the copy on the wrong side of the boundary
// reads "wrong source", so a lookup in the wrong module gives a telling text rather than an empty
// one.
inline const std::map<uint32_t, std::string> kStrings = {
    {38, "Info caption"},     {41, "Question caption"},   {100, "module text 100"},
    {500, "Cannot open %s."}, {501, "Code %d in %s"},     {1003, "missing messages"},
    {1004, "damaged messages"}, {1005, "damaged errors"}, {1006, "missing errors"},
    {1984, "dialog caption"}, {1985, "dialog failed"},    {3318, "file access"},
    {3319, "reading"},        {3320, "writing"},          {19999, "string 19999"},
    {20000, "wrong source"}};

inline const std::map<uint32_t, std::string> kResources = {{19999, "wrong source"},
                                                           {20000, "resource 20000"}};

// Bit 15 marks a message number and the low 15 bits name the index entry: 32800 is 0x8020, thus
// entry 32. Gaps matter too: 32801 is left out so that its index entry is 0.
inline const std::map<int, std::string> kMessages = {
    {32768, "entry zero"},
    {32770, "generic text %s"},
    {32800, "alpha"},
    {32802, "gamma"},
    {32848, "short read of %s, %d expected"},
    {32856, "no slot %d"},
    {32879, "number -1"},
    {32880, "no text"},
    {32881, "Error"},
    {32882, "no message"},
    {33000, "code text %d"},
    {33001, "file error %d: %s"},
    {33039, "Corvantix: %s (%d)"}};

struct ErrorMessage {
  int number;
  std::string title;
  std::vector<ErrorPair> pairs;
};

// 32848 is too large for a signed 16-bit number; the cast turns it into -32688.
inline const std::vector<ErrorMessage> kErrors = {
    {32770, "General Error", {{0, -1}}},
    {32848, "File Read Error", {{static_cast<int16_t>(32848), -2}}},
};

inline ErrorFileWriter ErrorsOf(const std::vector<ErrorMessage>& messages) {
  ErrorFileWriter writer;
  for (const ErrorMessage& m : messages) {
    std::string error;
    // ASSERT_TRUE needs a void function, so a refused entry is reported here and the remaining
    // ones are still added.
    EXPECT_TRUE(writer.Add(m.number, m.title, m.pairs, &error)) << error;
  }
  return writer;
}

inline MessageFileWriter MessagesOf(const std::map<int, std::string>& texts) {
  MessageFileWriter writer;
  for (const auto& [number, text] : texts) EXPECT_TRUE(writer.Add(number, text, nullptr));
  return writer;
}

class ProgramFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    CloseTextStore();
    CloseErrorFile();
    SetProgramFolder(folder_.path().toStdString().c_str());
    // The sink captures this, so TearDown must put the previous one back before the fixture is
    // destroyed.
    previous_sink_ = SetMessageBoxAnswerSink([this](const MessageBoxRequest& request) {
      boxes_.push_back(request);
      // Looked up for each box, so a test may set answer_ at any time after SetUp.
      return answer_ ? answer_(request) : IDOK;
    });
  }

  void TearDown() override {
    CloseTextStore();
    CloseErrorFile();
    SetProgramFolder(nullptr);
    SetMessageBoxAnswerSink(previous_sink_);
  }

  std::string PathOf(const std::string& name) const {
    return folder_.filePath(QString::fromStdString(name)).toStdString();
  }

  void WriteModule(const std::string& name, const std::map<uint32_t, std::string>& texts) {
    ResourceModuleWriter writer;
    for (const auto& [number, text] : texts) writer.AddString(number, text);
    std::string error;
    // A failed ASSERT leaves only this helper; the calling test runs on.
    ASSERT_TRUE(writer.WriteFile(PathOf(name), &error)) << error;
  }

  void WriteBytes(const std::string& name, const std::string& bytes) {
    std::string error;
    ASSERT_TRUE(WriteBinaryFile(PathOf(name), bytes, &error)) << error;
  }

  std::string ReadBytes(const std::string& name) const {
    QFile file(QString::fromStdString(PathOf(name)));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll().toStdString();
  }

  // Where a text file of the folder has its index, and how long it is.
  struct Extent {
    int64_t index_start;
    int64_t size;
  };
  Extent ExtentOf(const std::string& name) const {
    const std::string bytes = ReadBytes(name);
    // The index starts after the 0x1A, three signature bytes and three version bytes: with 0x1A at
    // offset 8 it starts at 15. The file must contain a 0x1A.
    return {static_cast<int64_t>(bytes.find('\x1A')) + 7, static_cast<int64_t>(bytes.size())};
  }

  // Puts a little-endian 32-bit value `at` bytes after the index start.
  void PatchIndex(const std::string& name, int64_t at, int32_t value) {
    std::string bytes = ReadBytes(name);
    const size_t where = bytes.find('\x1A') + 7 + static_cast<size_t>(at);
    for (size_t i = 0; i < 4; ++i) {
      // The unsigned cast keeps the bit pattern of negative offsets: -1 becomes four 0xFF bytes.
      // All four positions must already lie inside the file.
      bytes[where + i] = static_cast<char>(static_cast<uint32_t>(value) >> (8 * i));
    }
    WriteBytes(name, bytes);
  }

  void WriteMessages(const MessageFileWriter& writer) {
    std::string bytes;
    std::string error;
    ASSERT_TRUE(writer.Build("test messages\r\n", &bytes, &error)) << error;
    WriteBytes(kMessageFile, bytes);
  }

  void WriteErrors(const ErrorFileWriter& writer) {
    std::string bytes;
    std::string error;
    ASSERT_TRUE(writer.Build("test errors\r\n", &bytes, &error)) << error;
    WriteBytes(kErrorFile, bytes);
  }

  void WriteTextStore(const std::map<int, std::string>& messages = kMessages,
                      const std::vector<ErrorMessage>& errors = kErrors) {
    WriteModule(kStringModuleFile, kStrings);
    WriteModule(kResourceModuleFile, kResources);
    WriteMessages(MessagesOf(messages));
    WriteErrors(ErrorsOf(errors));
  }

  // The text store and the error file, opened; no box shown so far.
  void OpenWith(const std::map<int, std::string>& messages = kMessages,
                const std::vector<ErrorMessage>& errors = kErrors) {
    CloseTextStore();
    CloseErrorFile();
    WriteTextStore(messages, errors);
    ASSERT_EQ(OpenTextStore(), 0);
    ASSERT_EQ(OpenErrorFile(), 0);
    // Drops boxes shown while opening, so tests count only their own.
    boxes_.clear();
  }

  QTemporaryDir folder_;
  std::vector<MessageBoxRequest> boxes_;
  std::function<int(const MessageBoxRequest&)> answer_;

 private:
  MessageBoxAnswerSink previous_sink_;
};

}  // namespace text_files_test
