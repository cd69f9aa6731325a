#pragma once
// The document library's automation objects: programs of the user's keep data of
// their own in documents of kind 4 (kAutomationDocument), whose compound file
// they fill with named storages and with values kept as streams.
//
//   CDocumentRecordQuery    walks the kind-4 records of one entry or by date,
//                           filtered by the record's type name, and opens one;
//   CDocumentRootStorage    an open record: its document object and root storage;
//   CDocumentRecordStorage  one storage of such a record: values and sub-storages.
//
// The automation layer puts them on the session bus and calls the members by
// their dispatch ids (numbered from 1 in the order of the declarations below);
// the creators the application and current-record objects offer are the free
// functions at the end. Nothing here shows a message: failures answer false,
// null, an empty text or 0.
//
// Stream contents (little-endian): a text is its Windows-1252 bytes and a zero; a
// date the 8-byte double of days since 30 December 1899; a BOOL 4 bytes, a long 4,
// a double 8; an array its elements in storage order, a text array each text in
// UTF-16 with a wide zero.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QString>

#include "data/record_context.h"
#include "tasks/document_records.h"

struct DocumentObject;
class Storage;

// The element types an array value may have (the VARIANT types of automation).
enum AutomationType : uint16_t {
  kAutomationI2 = 2,
  kAutomationI4 = 3,
  kAutomationR4 = 4,
  kAutomationR8 = 5,
  kAutomationCurrency = 6,
  kAutomationDate = 7,
  kAutomationText = 8,
  kAutomationBool = 11,
  kAutomationUi1 = 17,
};

// A VARIANT as the automation layer hands it over: an array of one of the types
// above (isArray) with its bounds, or a single value, which the array members
// refuse.
struct AutomationVariant {
  bool isArray = false;
  uint16_t elementType = 0;
  std::vector<std::pair<int32_t, int32_t>> bounds;  // lower and upper bound per dimension
  std::vector<uint8_t> data;   // fixed-size elements, in storage order
  std::vector<QString> texts;  // kAutomationText elements
};
// The byte size of one element; 0 for a type arrays may not hold.
int AutomationElementSize(uint16_t type);
// Elements the bounds give (1 for no dimensions).
int64_t AutomationElementCount(const AutomationVariant& value);

// An OLE date (days since 30 December 1899, the time as the fraction) and back.
double ToAutomationDate(const CalendarDate& date, const ClockTime& time);
void FromAutomationDate(double value, CalendarDate* date, ClockTime* time);

class CDocumentRecordStorage {
 public:
  // Over a storage another object keeps alive (a record's root, or a storage of
  // it); writes reach the record when the record is closed.
  explicit CDocumentRecordStorage(Storage* storage) : storage_(storage) {}

  // 1, 2: a new or an existing sub-storage; null when refused or missing.
  std::unique_ptr<CDocumentRecordStorage> CreateStorage(const QString& name);
  std::unique_ptr<CDocumentRecordStorage> OpenStorage(const QString& name);
  // 3: lets go of the storage; its changes stay for the record's close.
  bool CloseStorage();
  // 4: the storage itself, for callers in the program.
  Storage* GetStorageInterface() const { return storage_; }
  // 5 to 10.
  bool WriteStringToStorage(const QString& name, const QString& text);
  bool WriteDateToStorage(const QString& name, double date);
  bool WriteBoolToStorage(const QString& name, bool value);
  bool WriteDoubleToStorage(const QString& name, double value);
  bool WriteLongToStorage(const QString& name, int32_t value);
  bool WriteArrayToStorage(const QString& name, const AutomationVariant& array);
  // 11 to 16: a missing stream answers an empty text or 0. A text ends at its
  // zero or at the stream's end, whichever comes first.
  QString ReadStringFromStorage(const QString& name) const;
  double ReadDoubleFromStorage(const QString& name) const;
  double ReadDateFromStorage(const QString& name) const;
  bool ReadBoolFromStorage(const QString& name) const;
  // Fills the caller's array (already dimensioned) in place: texts element by
  // element while the stream has wide strings, other types byte for byte up to
  // the array's size. False only for a value that is no array; a missing stream
  // leaves the array as it was.
  bool ReadArrayFromStorage(const QString& name, AutomationVariant* array) const;
  int32_t ReadLongFromStorage(const QString& name) const;

 private:
  bool Write(const QString& name, std::vector<uint8_t> bytes);
  const std::vector<uint8_t>* Stream(const QString& name) const;
  Storage* storage_;
};

class CDocumentRootStorage {
 public:
  // Takes the open object; with writeDisplayName its "Display Name" stream is
  // written.
  CDocumentRootStorage(std::unique_ptr<DocumentObject> object, bool writeDisplayName,
                       const QString& displayName);
  ~CDocumentRootStorage();
  CDocumentRootStorage(const CDocumentRootStorage&) = delete;
  CDocumentRootStorage& operator=(const CDocumentRootStorage&) = delete;

  // 1: the record's root storage; null after CloseDocumentRecord.
  CDocumentRecordStorage* RootStorage();
  // 2: commits the compound file into the record, stores its size, tells the
  // entry and gives the record back. False when there was nothing open.
  bool CloseDocumentRecord();
  int32_t number() const;

 private:
  std::unique_ptr<DocumentObject> object_;
  std::unique_ptr<CDocumentRecordStorage> root_;
};

class CDocumentRecordQuery {
 public:
  CDocumentRecordQuery();
  ~CDocumentRecordQuery();
  CDocumentRecordQuery(const CDocumentRecordQuery&) = delete;
  CDocumentRecordQuery& operator=(const CDocumentRecordQuery&) = delete;

  // 1 to 5: the record fetched last.
  QString Description() const;
  QString ClientID() const;
  int32_t ContactNo() const;
  QString Owner() const;
  double date() const;
  // 6: by date (or all dates), or for the current entry (none: nothing found).
  bool StartQuery(const QString& typeFilter, bool allDates, double from, double to, bool currentEntry);
  // 7: the next record the user may see; false at the end, and after it.
  bool FetchNext(int32_t* number);
  // 8.
  void EndQuery();
  // 9: opens a kind-4 record the user may see and open, with a record lock;
  // null when it cannot.
  std::unique_ptr<CDocumentRootStorage> OpenDocumentRecord(int32_t number);
  // 10: for one entry, all dates.
  bool StartQuery2(const QString& clientId, int32_t contactNumber, const QString& typeFilter);

 private:
  bool Start(const std::string& typeFilter);
  void OpenKey();
  void CloseFiles();
  RecordContext context_;
  bool open_ = false;
  bool first_ = true;
  bool entryMode_ = false;
  bool anyType_ = true;
  std::string typeFilter_;
  std::string clientId_;
  uint16_t contact_ = 0;
  CalendarDate from_{0, 0, 0};
  CalendarDate to_{9999, 12, 31};
  uint8_t key_[kDocumentKeySize] = {};
  int keyNumber_ = 1;
  std::unique_ptr<DocumentRecord> record_;
  bool fetched_ = false;
};

// Whether the user may see a document record: its entry (when it has one) and
// its owner pass the access tests.
bool MaySeeDocumentRecord(const DocumentRecord& record);

// The creators of the application object (GetDocumentRecordQuery,
// CreateDocumentRecord2) and of the current-record object (CreateDocumentRecord):
// a new kind-4 record of the type name, described by the display name, for the
// entry (an empty id for none, as the application object makes them) or for the
// current entry. Null when it could not be made or the user may not add documents.
std::unique_ptr<CDocumentRecordQuery> GetDocumentRecordQuery();
std::unique_ptr<CDocumentRootStorage> CreateDocumentRecord2(const QString& typeName, const QString& displayName,
                                                            const QString& clientId, int32_t contactNumber);
std::unique_ptr<CDocumentRootStorage> CreateDocumentRecord(const QString& typeName, const QString& displayName);

// The application object's CreateDocumentRecord2 and the current-record object's
// CreateDocumentRecord as other programs call them: a kind-4 record of an entry
// that exists and that the user may see (an empty id: the current entry), with
// the description (31 characters), the second text (its type name, 39) and the
// display name written (forCurrentEntry: the current entry's record, the id and
// number given are not read). A private record's owner is the logged-in user for an
// empty text, a group named by its description, else the text must be the user's
// own id in any letter case; a user who may not change owners makes none. Null
// when refused or when it could not be made.
struct ClientDocumentRequest {
  QString clientId;
  int32_t contactNumber = 0;
  QString description;
  QString secondText;
  QString displayName;
  QString owner;
  bool privateFlag = false;
  bool forCurrentEntry = false;
};
std::unique_ptr<CDocumentRootStorage> CreateClientDocumentRecord(const ClientDocumentRequest& request);
