// The call entry can be given a scripted stand-in and given back the engine.
#include "platform/recordmanager/record_manager.h"

#include <gtest/gtest.h>

namespace {

// Answers without touching the buffers and keeps the operation number, so a test can tell that a
// call reached it.
class Scripted : public RecordManager {
 public:
  int Call(int operation, void*, void*, uint32_t*, void*, int, int) override {
    lastOperation = operation;
    return operation == rm::kVersion ? rm::kStatusNotPresent : rm::kStatusNotStarted;
  }
  int lastOperation = -1;
};

TEST(RecordManagerCall, GoesToTheInstalledManagerUntilTheEngineIsPutBack) {
  Scripted fake;
  RecordManager* previous = SetRecordManager(&fake);
  EXPECT_EQ(previous, DefaultRecordManager());
  uint8_t data[5] = {};
  uint32_t length = 5;
  EXPECT_EQ(RecordManagerCall(rm::kVersion, nullptr, data, &length, nullptr, 0, 0), rm::kStatusNotPresent);
  EXPECT_EQ(fake.lastOperation, rm::kVersion);
  // Null puts the engine back, which must happen before `fake` goes out of scope.
  EXPECT_EQ(SetRecordManager(nullptr), &fake);
  EXPECT_EQ(RecordManagerCall(rm::kVersion, nullptr, data, &length, nullptr, 0, 0), rm::kOk);
}

}  // namespace
