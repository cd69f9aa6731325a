#pragma once
// User-defined field values carried into the target folder of a transfer: every
// field and table value is mapped to the target's definition of the same name,
// definitions the target lacks are made there, and the values are reconciled
// with those the target entry already holds.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "data/field_definitions.h"
#include "data/field_values.h"

#include "exchange/copy_engine.h"

// The source field and value pairs already mapped during one transfer.
class FieldValueKeyMap {
 public:
  void Clear() { pairs_.clear(); fields_.clear(); }
  bool Find(uint16_t field, uint16_t value, uint16_t* targetField, uint16_t* targetValue) const;
  void Store(uint16_t field, uint16_t value, uint16_t targetField, uint16_t targetValue);
  bool FindField(uint16_t field, uint16_t* targetField) const;
  void StoreField(uint16_t field, uint16_t targetField);

 private:
  std::map<std::pair<uint16_t, uint16_t>, std::pair<uint16_t, uint16_t>> pairs_;
  std::map<uint16_t, uint16_t> fields_;
};
FieldValueKeyMap& TransferKeyMap();

// The field's number in the target: mapped by name, or made (under the source's
// number when free there, else the first free number below 59,900). 0 when the
// value is to be skipped (owner refused, the reserved field missing, no number
// free, an insert failed).
uint16_t MapField(uint16_t sourceField, const char* targetUser);
// A table value's number in the target field, made when missing; 0 to skip.
uint16_t MapTableValue(uint16_t sourceField, uint16_t sourceValue, uint16_t targetField);

// Copies the field values of an entry. 0 or the status that ended the reading.
int CopyEntryFieldValues(const char* sourceId, const char* targetId, int state, bool idChanged,
                         const char* targetUser, const TargetContactItems& items);

// The same over the values an import holds in memory (the entry's and its
// contacts'). With the single-table-value setting a table value takes the target
// field's only table value when it has exactly one.
int ImportFieldValues(const std::vector<FieldValueRecord>& values, const char* targetId, int state, bool idChanged,
                      const char* targetUser, const TargetContactItems& items);

// What a transfer into a new folder writes of an entry's field values: its values
// below 60,000 as they are, and the definitions (fields, table values) of those
// not yet in `written`, owners resolved for the target user; the values of a
// refused field stay out.
int CollectNewTargetFieldValues(const char* id, const char* targetUser, std::set<std::pair<uint16_t, uint16_t>>* written,
                                std::vector<FieldValueRecord>* values, std::vector<DefinitionRecord>* definitions);

// A change-note line of a value of the target: "field : value" and the suffix
// text, ended by a line end.
std::string FieldValueNoteLine(const FieldValueRecord& value, int32_t suffixText);

// The first field number from 1 below 59,900 that the target's definitions do not
// use; 0 when none is free.
uint16_t NextFreeFieldNumber();
