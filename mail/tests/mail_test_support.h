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

inline void OpenProgramTexts() {
  CloseTextStore();
  SetProgramFolder(CRV_PROGRAM_DIR);
  ASSERT_EQ(OpenTextStore(), 0);
}

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::string Fixture(const std::string& name) { return ReadWholeFile(std::string(CRV_MAIL_FIXTURES) + "/" + name); }

inline void WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}
