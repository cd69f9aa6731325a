#pragma once
// Copying the records that hang on one entry to another entry id and contact
// numbering, as combining and splitting entries do: each record is read from the
// source, given the new key and inserted, and the walk goes back to the source by
// its position. Records the current user may not see are never copied.
//
// A record can be recognised again by its fingerprint: for notes, appointments and
// tasks their date, time, text length and the CRC-16 of the text; for documents
// their date, time, title, size field and the CRC-16 of the whole content. The
// contact number takes part after mapping, so the same note of two contacts is
// not the same record.

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "addressbook/entry/entry_dependants.h"

// The contact number a source record's copy takes; none when the record it hangs
// on was not taken (the user may not see it), so that the copy would hang on
// another person or on nothing.
using ContactNumberMap = std::function<std::optional<uint16_t>(uint16_t sourceContact)>;
using Fingerprints = std::set<std::string>;

// The fingerprint of a record of the kind as it lies in the buffer (its contact
// number given apart); empty for kinds without one (field values). Documents need
// their content CRC (see DocumentContentCrc).
std::string RecordFingerprint(const DependantFile& kind, const void* record, uint16_t contactNumber,
                              uint16_t contentCrc);
// The CRC-16 of a document's content, read chunk by chunk from its position.
uint16_t DocumentContentCrc(uint32_t position);

// Collects the fingerprints of every record of the kind that the id holds.
void CollectFingerprints(const DependantFile& kind, const char* id, Fingerprints& out);

struct CopyRange {
    uint16_t from;
    uint16_t to;
};

struct CopyOutcome {
    bool copied = false;
    // A record stayed behind because the user may not see it or what it hangs on.
    bool hiddenLeft = false;
};

// Copies the records of the kind of {sourceId, range} to targetId with the mapped
// contact numbers; field values only below field number 60000. Records whose
// fingerprint is in `known` are left out (and copied ones join it, when given).
// outcome (may be null) gathers what happened. 0, or the status of a failed read.
int CopyDependants(const DependantFile& kind, const char* sourceId, CopyRange range, const char* targetId,
                   const ContactNumberMap& map, Fingerprints* known, CopyOutcome* outcome);
