// Tuning values as fields of a permanent-memory record: big-endian numbers of 1, 2 or 4 bytes.
#pragma once

#include "communicationstream/frame.h"
#include "feature_hidden_gsmpermupdate/index_tables.h"

// A field takes what it can hold as a signed or as an unsigned number.
bool FitsField(double value, std::uint32_t size);

// Truncates toward zero; a negative value goes in two's complement. Returns whether the record had to be lengthened.
bool PlaceField(Bytes& record, CPlace place, double value);

// As an unsigned number; 0 for a field that does not end inside `record`.
double ReadField(ByteView record, std::size_t offset, std::size_t size);

// Each record of Tx power levels has one of these.
bool IsLowPaBase(std::int32_t id);

// What a record that the phone does not have starts from. `length` serves unless the record's own is known.
Bytes NewRecord(std::uint32_t record, std::uint32_t length, bool holdsLowPaBase);
