// Extended gets: filters, extractors, reject counts and the filter limit.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/recordmanager/record_manager.h"
#include "platform/recordmanager/record_manager_layouts.h"
#include "rm_test_support.h"

namespace {

using namespace rmtest;

// Builds a request the way the program's filter object does.
class Request {
 public:
  // Keeps the pointer and not a copy, and Build reads two characters through it, so the header
  // must outlive the request. The tests pass string literals.
  Request(const char* header, uint16_t maxRejects) : header_(header), maxRejects_(maxRejects) {}
  // Terms go into the request in the order of the calls. The value follows its head directly and
  // its size is not compared with length, so the caller must pass exactly length bytes, as
  // Z("Paris", 12) does for a 12-byte field.
  Request& Term(uint8_t type, uint16_t length, uint16_t offset, uint8_t comparison, uint8_t connector,
                const std::string& value) {
    rm::ExtendedTermHead head{type, length, offset, comparison, connector};
    terms_.append(reinterpret_cast<const char*>(&head), sizeof head);
    terms_ += value;
    ++termCount_;
    return *this;
  }
  Request& Field(uint16_t length, uint16_t offset) {
    rm::ExtendedExtractorField field{length, offset};
    fields_.append(reinterpret_cast<const char*>(&field), sizeof field);
    ++fieldCount_;
    return *this;
  }
  // Puts the parts together as head, terms, extractor head, fields. The 12 is the 8-byte head plus
  // the 4-byte extractor head; a request with one field and no term is thus 12 + 4 = 16 bytes
  // long. Nothing is changed in the object.
  std::string Build(uint16_t recordCount) const {
    const uint16_t length = static_cast<uint16_t>(12 + terms_.size() + fields_.size());
    rm::ExtendedGetHead head{length, {header_[0], header_[1]}, maxRejects_, termCount_};
    rm::ExtendedExtractorHead extractor{recordCount, fieldCount_};
    std::string out(reinterpret_cast<const char*>(&head), sizeof head);
    out += terms_;
    out.append(reinterpret_cast<const char*>(&extractor), sizeof extractor);
    return out + fields_;
  }

 private:
  const char* header_;
  uint16_t maxRejects_;
  uint16_t termCount_ = 0;
  uint16_t fieldCount_ = 0;
  std::string terms_;
  std::string fields_;
};

// What Run makes of one call; records stays empty when the status is one that brings no answer.
struct Answer {
  int status;
  std::vector<std::pair<uint32_t, std::string>> records;  // position, extracted bytes
};

class ExtendedGetFixture : public OpenFileTest {
 protected:
  // 48-byte records: id at 0 (4, key 0), name at 4 (16, zstring UPPER, key 1 with
  // duplicates), city at 20 (12, zstring), amount at 32 (4, integer).
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(
        CreateAndOpen("x.dat", FileBuilder(48, 1024, rm::kFileVariableLength)
                                   .Key(0, {{1, 4, 0, rm::kTypeInteger}})
                                   .Key(rm::kKeyDuplicates | rm::kKeyModifiable | rm::kKeyAlternate,
                                        {{5, 16, 0, rm::kTypeZString}})
                                   .WithAcs("UPPER", UpperTable())
                                   .Build()));
    // Upper and lower case are mixed on purpose: by plain bytes "Bert" would sort before "anna",
    // so a walk in alphabetical order shows that the collating sequence is used.
    const char* names[] = {"anna", "Bert", "carl", "Dora", "emil", "Fritz", "gert", "Hugo"};
    const char* cities[] = {"Paris", "Rome", "Oslo"};
    for (int32_t id = 1; id <= 24; ++id) {
      std::string rec = Record(48);
      PutU32(&rec, 0, static_cast<uint32_t>(id));
      // Each name comes three times, eight ids apart: "anna" has ids 1, 9 and 17. The cities go by
      // id % 3, so Paris falls to the multiples of 3. Several tests work out their expected ids
      // from these two rules.
      Put(&rec, 4, names[(id - 1) % 8]);
      Put(&rec, 20, cities[id % 3]);
      PutU32(&rec, 32, static_cast<uint32_t>(id * 10));
      ASSERT_EQ(Insert(pb, rec), 0);
    }
  }
  // Sends the request and takes the answer apart. The size is what the engine is told about the
  // data buffer, so a test can make it just too small for a further record; the real buffer is
  // never shorter than the request.
  Answer Run(int operation, const std::string& request, int keyNumber, uint32_t size = 4096) {
    std::string buffer = request;
    buffer.resize(std::max<size_t>(size, request.size()), '\0');
    uint32_t length = size;
    std::string key(256, '\0');
    Answer answer;
    answer.status = RecordManagerCall(operation, pb.bytes, buffer.data(), &length, key.data(), 255, keyNumber);
    // The statuses 9, 60 and 64 end a run early but may still bring records, so the answer is read
    // for them too. After any other error the buffer is not looked at.
    if (answer.status != 0 && answer.status != 9 && answer.status != 60 && answer.status != 64) return answer;
    // The answer starts with a 2-byte record count. Each record then has a 2-byte length, a 4-byte
    // position and its extracted bytes: with 6 bytes extracted, the records start at 2, 14, 26 and
    // so on.
    size_t at = 2;
    for (uint16_t i = 0; i < U16(buffer, 0); ++i) {
      const uint16_t n = U16(buffer, at);
      answer.records.emplace_back(U32(buffer, at + 2), buffer.substr(at + 6, n));
      at += 6 + n;
    }
    return answer;
  }
  void Position(int op, int32_t id) {
    std::string rec, key(4, '\0');
    std::memcpy(key.data(), &id, 4);
    ASSERT_EQ(Get(pb, op, &rec, &key, 0), 0);
  }
};

class ExtendedGet : public OnBothBackends<ExtendedGetFixture> {};

TEST_P(ExtendedGet, FilterAndExtractorOverTheWholeKeyPath) {
  std::string rec;
  // Gives the extended get a place to start from. With the "UC" header the current record is
  // looked at too, with "EG" the run starts after it.
  ASSERT_EQ(Get(pb, rm::kGetFirst, &rec, nullptr, 0), 0);
  // Names from "D" on through the collating sequence, and the city not Paris.
  const std::string request = Request("UC", 0)
                                  .Term(rm::kTypeZString, 16, 4, rm::kCompareGreaterOrEqual | rm::kCompareAlternate,
                                        rm::kConnectorAnd, Z("d", 16))
                                  .Term(rm::kTypeZString, 12, 20, rm::kCompareNotEqual, rm::kConnectorLast, Z("Paris", 12))
                                  .Field(4, 0)
                                  .Field(2, 32)
                                  .Build(100);
  Answer answer = Run(rm::kExtendedGetNext, request, 0);
  EXPECT_EQ(answer.status, rm::kStatusEndOfFile) << "the file ended before 100 records";
  std::vector<int32_t> ids;
  for (auto& [pos, bytes] : answer.records) {
    ASSERT_EQ(bytes.size(), 6u);
    int32_t id = static_cast<int32_t>(U32(bytes, 0));
    ids.push_back(id);
    // The second field takes only the low 2 bytes of the amount, which is enough because the
    // largest is 240.
    EXPECT_EQ(U16(bytes, 4), id * 10);
    std::string direct;
    ASSERT_EQ(GetDirect(pb, rm::kGetDirect, pos, &direct, 0), 0);
    EXPECT_EQ(U32(direct, 0), static_cast<uint32_t>(id)) << "the position is the record's";
  }
  std::vector<int32_t> expected;
  for (int32_t id = 1; id <= 24; ++id) {
    // Names from index 3 ("Dora") on pass the first term, and ids that are not multiples of 3 pass
    // the second. From ids 4 to 8 that leaves 4, 5, 7 and 8.
    if ((id - 1) % 8 >= 3 && id % 3 != 0) expected.push_back(id);
  }
  EXPECT_EQ(ids, expected);
}

// One call that looks through thousands of records reads them in many batches,
// the later ones asked for while the earlier are gone through: it answers every
// record that passes once, in order, by key and in physical order alike.
TEST_P(ExtendedGet, OneCallLooksThroughManyBatches) {
  std::vector<int32_t> expected;
  ASSERT_EQ(GroupCall(rm::kBeginGroup), 0);  // one sync for the whole fill
  for (int32_t id = 25; id <= 4024; ++id) {
    std::string rec = Record(48);
    PutU32(&rec, 0, static_cast<uint32_t>(id));
    Put(&rec, 4, "zeno");
    Put(&rec, 20, "Lima");
    expected.push_back(id);
    ASSERT_EQ(Insert(pb, rec), 0);
  }
  ASSERT_EQ(GroupCall(rm::kEndGroup), 0);
  // No record of the fixture is in Lima, so just the 4000 new ones pass. Asking for 5000 makes the
  // call run on to the end of the file.
  const std::string request = Request("UC", 0)
                                  .Term(rm::kTypeZString, 12, 20, rm::kCompareEqual, rm::kConnectorLast, Z("Lima", 12))
                                  .Field(4, 0)
                                  .Build(5000);
  for (const int operation : {rm::kExtendedGetNext, rm::kExtendedStepNext}) {
    SCOPED_TRACE(operation == rm::kExtendedGetNext ? "by key" : "in physical order");
    std::string rec(48, '\0');
    uint32_t length = 48;
    if (operation == rm::kExtendedGetNext) {
      ASSERT_EQ(Get(pb, rm::kGetFirst, &rec, nullptr, 0), 0);
    } else {
      ASSERT_EQ(RecordManagerCall(rm::kStepFirst, pb.bytes, rec.data(), &length, nullptr, 255, 0), 0);
    }
    // Each answered record takes 6 + 4 bytes, so 4000 of them need 40002 bytes with the count;
    // 60000 leaves room for all in one answer.
    Answer answer = Run(operation, request, 0, 60000);
    EXPECT_EQ(answer.status, rm::kStatusEndOfFile);
    std::vector<int32_t> ids;
    for (auto& [pos, bytes] : answer.records) ids.push_back(static_cast<int32_t>(U32(bytes, 0)));
    EXPECT_EQ(ids, expected);
  }
}

TEST_P(ExtendedGet, BatchesContinueWithoutLosingOrRepeatingRecords) {
  std::string rec;
  ASSERT_EQ(Get(pb, rm::kGetFirst, &rec, nullptr, 1), 0);
  std::vector<int32_t> ids;
  // "UC" for the first call, so that the record Get First stands on is included; the later calls
  // use "EG" and go on after the last one delivered.
  Answer answer = Run(rm::kExtendedGetNext, Request("UC", 0).Field(4, 0).Build(5), 1);
  for (;;) {
    // Taken over before the status is checked, because the last call brings the remaining four of
    // the 24 records together with the end of the file.
    for (auto& [pos, bytes] : answer.records) ids.push_back(static_cast<int32_t>(U32(bytes, 0)));
    if (answer.status != 0) break;
    answer = Run(rm::kExtendedGetNext, Request("EG", 0).Field(4, 0).Build(5), 1);
  }
  EXPECT_EQ(answer.status, rm::kStatusEndOfFile);
  // By name through the collating sequence, duplicates in insertion order.
  std::vector<int32_t> expected;
  for (int n = 0; n < 8; ++n) {
    // The ids of one name in the order they went in: 1, 9, 17 for "anna", then 2, 10, 18 for
    // "Bert".
    for (int32_t id = n + 1; id <= 24; id += 8) expected.push_back(id);
  }
  EXPECT_EQ(ids, expected);
}

TEST_P(ExtendedGet, RejectCountAndFilterLimitStopTheRun) {
  std::string rec;
  ASSERT_EQ(Get(pb, rm::kGetFirst, &rec, nullptr, 0), 0);
  // Amount above 200: ids 21 to 24. Three rejects allowed: stops with 60 and nothing.
  const auto big = [](const char* header, uint16_t rejects) {
    // The value is 200 as a little-endian integer. The string needs its length of 4 given, since
    // it would otherwise end at the first zero byte.
    return Request(header, rejects)
        .Term(rm::kTypeInteger, 4, 32, rm::kCompareGreater, rm::kConnectorLast, std::string("\xC8\0\0\0", 4))
        .Field(4, 0)
        .Build(10);
  };
  Answer answer = Run(rm::kExtendedGetNext, big("UC", 3), 0);
  EXPECT_EQ(answer.status, rm::kStatusRejectCountReached);
  EXPECT_TRUE(answer.records.empty());
  // Goes on from where the first call stopped. A reject limit of 0 does not stop it at the first
  // record that fails: it passes all the smaller amounts and finds the four big ones.
  answer = Run(rm::kExtendedGetNext, big("EG", 0), 0);
  EXPECT_EQ(answer.status, rm::kStatusEndOfFile);
  EXPECT_EQ(answer.records.size(), 4u);

  // Walking the name key with name = "carl": past the last Carl nothing can pass.
  std::string key = Z("CARL", 16);
  // Finds "carl" although the key is in capitals, through the collating sequence of key 1. "UC"
  // then counts this record as the first of the three, ids 3, 11 and 19.
  ASSERT_EQ(Get(pb, rm::kGetEqual, &rec, &key, 1), 0);
  answer = Run(rm::kExtendedGetNext,
               Request("UC", 0)
                   .Term(rm::kTypeZString, 16, 4, rm::kCompareEqual | rm::kCompareAlternate, rm::kConnectorLast, Z("Carl", 16))
                   .Field(4, 0)
                   .Build(50),
               1);
  // Names are walked in key order, so once a later name turns up the run can end. The status says
  // so, where a run without this limit would go on to the end of the file.
  EXPECT_EQ(answer.status, rm::kStatusFilterLimitReached);
  EXPECT_EQ(answer.records.size(), 3u);
}

TEST_P(ExtendedGet, StepsInPhysicalOrderAndCutsFieldsAtTheRecordsEnd) {
  // A variable-length record longer than the fixed part, and one exactly fixed.
  std::string longRec = Record(60);
  PutU32(&longRec, 0, 100);
  // The tail begins right behind the 48 fixed bytes and fills the record to its 60.
  Put(&longRec, 48, "TAILTAILTAIL");
  ASSERT_EQ(Insert(pb, longRec), 0);
  uint32_t length = 48;
  std::string data(48, '\0');
  ASSERT_EQ(RecordManagerCall(rm::kStepFirst, pb.bytes, data.data(), &length, nullptr, 255, 0), 0);
  // The second field asks for offsets 44 to 63. A 48-byte record has 4 of these bytes and the
  // 60-byte one has 16, so the extracted length differs from record to record.
  Answer answer = Run(rm::kExtendedStepNext, Request("UC", 0).Field(4, 0).Field(20, 44).Build(100), 0);
  EXPECT_EQ(answer.status, rm::kStatusEndOfFile);
  ASSERT_EQ(answer.records.size(), 25u);
  EXPECT_EQ(U32(answer.records[0].second, 0), 1u);
  EXPECT_EQ(answer.records[0].second.size(), 4u + 4u) << "only the fixed part's last 4 bytes";
  // Inserted last, the long record comes last in physical order, behind the 24 of the fixture.
  EXPECT_EQ(answer.records[24].second.substr(4), std::string(4, '\0') + "TAILTAILTAIL");
}

// An extended get that looks at a few fields only (on a server it reads only
// those) leaves whole records to the reads that go on from where it stopped.
TEST_P(ExtendedGet, ReadsAfterAnExtendedGetHaveWholeRecords) {
  const char* names[] = {"anna", "Bert", "carl", "Dora", "emil", "Fritz", "gert", "Hugo"};
  const char* cities[] = {"Paris", "Rome", "Oslo"};
  // Builds the record anew from its id by the rules of SetUp and compares all 48 bytes. The two
  // lists above must stay the same as those in SetUp.
  const auto whole = [&](const std::string& rec) {
    const int32_t id = static_cast<int32_t>(U32(rec, 0));
    std::string expected = Record(48);
    PutU32(&expected, 0, static_cast<uint32_t>(id));
    Put(&expected, 4, names[(id - 1) % 8]);
    Put(&expected, 20, cities[id % 3]);
    PutU32(&expected, 32, static_cast<uint32_t>(id * 10));
    return rec == expected;
  };
  struct Case {
    const char* name;
    int extended, next, keyNumber;
  };
  for (const Case& c : {Case{"by key", rm::kExtendedGetNext, rm::kGetNext, 1},
                        Case{"in physical order", rm::kExtendedStepNext, rm::kStepNext, 0}}) {
    SCOPED_TRACE(c.name);
    std::string rec(48, '\0'), key(16, '\0');
    uint32_t length = 48;
    if (c.extended == rm::kExtendedGetNext) {
      ASSERT_EQ(Get(pb, rm::kGetFirst, &rec, &key, 1), 0);
    } else {
      ASSERT_EQ(RecordManagerCall(rm::kStepFirst, pb.bytes, rec.data(), &length, nullptr, 255, 0), 0);
    }
    // The filter and the extractor touch the name alone, so the id, city and amount of the records
    // read afterwards must come from somewhere other than this call's fields.
    const std::string request =
        Request("EG", 0)
            .Term(rm::kTypeZString, 16, 4, rm::kCompareNotEqual | rm::kCompareAlternate, rm::kConnectorLast, Z("emil", 16))
            .Field(16, 4)
            .Build(3);
    Answer answer = Run(c.extended, request, c.keyNumber);
    ASSERT_EQ(answer.status, 0);
    ASSERT_EQ(answer.records.size(), 3u);
    int read = 0;
    for (;;) {
      // Cleared before each read, so that bytes left over from the record before cannot pass for
      // ones the call delivered. The length is set again because the call takes it by pointer.
      rec.assign(48, '\0');
      length = 48;
      const int st = RecordManagerCall(c.next, pb.bytes, rec.data(), &length, key.data(), 255, c.keyNumber);
      if (st == rm::kStatusEndOfFile) break;
      ASSERT_EQ(st, 0);
      ++read;
      EXPECT_TRUE(whole(rec)) << "record " << U32(rec, 0) << " read after the extended get";
    }
    // Keeps the test from passing with hardly a read made: one record is stood on and three are
    // answered, which leaves 20 for the loop.
    EXPECT_GT(read, 10);
  }
}

TEST_P(ExtendedGet, MalformedDescriptorsAreRefused) {
  std::string rec;
  ASSERT_EQ(Get(pb, rm::kGetFirst, &rec, nullptr, 0), 0);
  std::string badHeader = Request("XX", 0).Field(4, 0).Build(1);
  EXPECT_EQ(Run(rm::kExtendedGetNext, badHeader, 0).status, rm::kStatusInvalidDescriptor);
  std::string badComparison = Request("UC", 0).Term(1, 4, 0, 9, 0, std::string(4, '\0')).Field(4, 0).Build(1);
  EXPECT_EQ(Run(rm::kExtendedGetNext, badComparison, 0).status, rm::kStatusInvalidDescriptor);
  std::string claimsMore = Request("UC", 0).Field(4, 0).Build(1);
  // Changes the low byte of the request's own length from 16 to 100, while the call is told of a
  // 40-byte buffer. The answer is the one for a short buffer, not the one for a bad descriptor.
  claimsMore[0] = 100;
  EXPECT_EQ(Run(rm::kExtendedGetNext, claimsMore, 0, 40).status, rm::kStatusDataBufferTooShort);
}

// Extended gets that go on from a walk take rows read ahead by an earlier call;
// these rows must never outlive a write, nor skip one the answer had no room for.
struct ContinuedWalk {
  const char* name;
  int operation;
  int keyNumber;  // of the walk; the step walks physical order
};

class ExtendedGetContinued : public CasesOnBothBackends<ExtendedGetFixture, ContinuedWalk> {
 protected:
  // Stands on id 1 for the walk of the case.
  void Start() {
    // In all three walks the first record is id 1: it went in first, has the lowest id, and "anna"
    // is the first name.
    std::string rec(48, '\0');
    uint32_t length = 48;
    if (TestCase().operation == rm::kExtendedStepNext) {
      ASSERT_EQ(RecordManagerCall(rm::kStepFirst, pb.bytes, rec.data(), &length, nullptr, 255, 0), 0);
    } else {
      ASSERT_EQ(Get(pb, rm::kGetFirst, &rec, nullptr, TestCase().keyNumber), 0);
    }
  }
  // Uses "EG", so each call starts after the record where the last one stopped. Id and city make
  // 16 bytes, or 22 in the answer with length and position.
  Answer Next(uint16_t count, uint32_t size = 4096) {
    return Run(TestCase().operation, Request("EG", 0).Field(4, 0).Field(12, 20).Build(count),
               TestCase().keyNumber, size);
  }
};

TEST_P(ExtendedGetContinued, AWriteByAnotherBlockIsSeenByTheNextCall) {
  ASSERT_NO_FATAL_FAILURE(Start());
  // One record of the two the call reads ahead.
  Answer first = Next(1);
  ASSERT_EQ(first.status, 0);
  ASSERT_EQ(first.records.size(), 1u);
  // Another open changes the city of every record after the first answer.
  Block other;
  ASSERT_EQ(Open(other, path), 0);
  std::string rec;
  ASSERT_EQ(Get(other, rm::kGetFirst, &rec, nullptr, 0), 0);
  // Starts with status 0 so that the record just read is updated before the next one is fetched,
  // and ends when a read no longer answers 0.
  for (int status = 0; status == 0; status = Get(other, rm::kGetNext, &rec, nullptr, 0)) {
    // Padded to the full 12 bytes, so that nothing of a longer city stays behind the new one.
    Put(&rec, 20, Z("Lima", 12));
    ASSERT_EQ(Update(other, rec), 0);
  }
  Close(other);
  Answer rest = Next(100);
  EXPECT_EQ(rest.status, rm::kStatusEndOfFile);
  // Of the 24 records, the one Start stood on and the one in the first answer are gone.
  ASSERT_EQ(rest.records.size(), 22u) << "no record lost or repeated";
  for (auto& [pos, bytes] : rest.records) EXPECT_EQ(bytes.substr(4, 4), "Lima") << "read before the write";
}

TEST_P(ExtendedGetContinued, ARecordWithoutRoomComesFirstInTheNextCall) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_EQ(Next(1).records.size(), 1u);
  // Room for two answered records (2 + 2 * 22 bytes) of the five asked for.
  Answer cut = Next(5, 46 + 21);
  ASSERT_EQ(cut.status, 0);
  ASSERT_EQ(cut.records.size(), 2u);
  Answer next = Next(1);
  ASSERT_EQ(next.records.size(), 1u);
  std::vector<uint32_t> ids;
  for (const Answer* answer : {&cut, &next})
    for (auto& [pos, bytes] : answer->records) ids.push_back(U32(bytes, 0));
  ASSERT_EQ(ids.size(), 3u) << "the record left out is neither skipped nor repeated";
  // Physical order is the order of insertion, which key 0 (the id) follows too.
  const std::vector<int32_t> walk = Walk(TestCase().keyNumber);
  // Entry 0 of the walk is where Start stood and entry 1 was the first answer, so the two calls
  // must bring entries 2, 3 and 4.
  EXPECT_EQ(ids, (std::vector<uint32_t>{static_cast<uint32_t>(walk[2]), static_cast<uint32_t>(walk[3]),
                                        static_cast<uint32_t>(walk[4])}));
}

// The walk by name visits the records in another order than they were inserted, while the other
// two follow it. Together they cover rows read by either key and by position.
INSTANTIATE_TEST_SUITE_P(Walks, ExtendedGetContinued,
                         CasesOnBoth(std::vector<ContinuedWalk>{
                             {"ByName", rm::kExtendedGetNext, 1},
                             {"ById", rm::kExtendedGetNext, 0},
                             {"Physical", rm::kExtendedStepNext, 0}}),
                         CaseAndBackendName<ContinuedWalk>);

INSTANTIATE_TEST_SUITE_P(Backends, ExtendedGet, BothBackends(), BackendName);

}  // namespace
