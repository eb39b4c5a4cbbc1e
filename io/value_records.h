#pragma once

// Item and value records: an item with all its variables, and a value with its definition and
// lock statuses and its sub-values, written to and read from the host's binary file.
//
// Item record (no block of its own): the variable count (16-bit), then per variable one block
// (version 1) holding the name as a text and the value record.
// Value record: one block (version 3) holding the definition status (8-bit), the type code
// (written 32-bit, read 16-bit), the lock status (8-bit; versions 3 and later) and the payload
// of the type: 2 a boolean widened to 32 bits, 8 a 32-bit integer, 32 a double, 64 a text,
// 0x8000 the count of sub-values and per sub-value its name field and its own value record.
// Old value record (read only, inside node records of version 1 and earlier): no block, no lock
// status, no booleans and no sub-value names.
// A text is its length in bytes counting the terminating NUL (32-bit), then the bytes with the
// NUL.
//
// Readers never trust a number from the file for an allocation: a text's length must lie
// between 1 and kMaxTextBytes, its bytes are taken in pieces only as the file delivers them,
// and the last of them must be the NUL (and the only one). Sub-values nest at most
// kMaxValueDepth deep, on writing as on reading. A double is stored and read as any bit pattern,
// NaN and infinity included (a host may write them), and nothing tests it on the way: a test of
// a signalling NaN would itself raise the invalid-operation exception. A record of type 0 empties
// the value it is read into. Each function stops at the first failure and undoes nothing.

#include <string>

#include "platform/files/binary_file.h"
#include "platform/object_model/cp_item.h"
#include "platform/object_model/cp_value.h"
#include "platform/runtime/export.h"

namespace henflow {

constexpr int kVariableEntryVersion = 1;
constexpr int kValueRecordVersion = 3;

//! Deepest nesting of sub-values below a variable (the variable's own value is level 0).
constexpr int kMaxValueDepth = 256;
//! Longest text of a record, in bytes with its NUL.
constexpr int kMaxTextBytes = 1 << 24;

//! Why a record function failed.
enum class RecordFault : int {
    kNone = 0,
    kFile,           //!< a file operation failed (the file object knows where and why)
    kTextLength,     //!< a text length below 1 or above kMaxTextBytes
    kTextNul,        //!< a text not ended by its NUL, or with a NUL inside
    kTooDeep,        //!< sub-values nested deeper than kMaxValueDepth
    kNotFinite,      //!< no longer raised: every double is stored and read (kept for its number)
    kBadCount,       //!< a negative count
    kTooManyValues,  //!< an item with more variables than its 16-bit count holds
    kNoSubvalue,     //!< no sub-value could be found or made for a vector entry
    kUnknownClass,   //!< a node class that recall cannot make
    kNoArgument,     //!< a null file, item, value or node
};

//! A short text for `fault`.
HENFLOW_API const char* describeFault(RecordFault fault);

//! Why the record or persistence function last called on this thread failed; kNone when it
//! succeeded.
HENFLOW_API RecordFault lastRecordFault();

//! Notes `fault` as the reason of the running call's failure; returns false.
bool noteFault(RecordFault fault);
//! Forgets the reason of an earlier call (done when an exported function starts).
void clearFault();

//! Writes a text field; a null text is written as the empty text.
bool writeText(ITarvoBinaryFile* file, const char* text);
//! Reads a text field.
bool readText(ITarvoBinaryFile* file, std::string& out);
//! Reads the bytes of a text field whose length was already read.
bool readTextBytes(ITarvoBinaryFile* file, int length, std::string& out);

//! The record functions with their depth; the exported ones start at 0.
bool writeValue(ITarvoBinaryFile* file, CPValue* value, int depth);
bool readValue(ITarvoBinaryFile* file, CPValue* value, int depth);
bool readOldValue(ITarvoBinaryFile* file, CPValue* value, int depth);
bool writeItem(ITarvoBinaryFile* file, CPItem* item);
//! `namesAreKeys`: every value of the item carries the name it is held under (an item that
//! only its node's constructor and its flowsheet filled, where no value was renamed). A record
//! names the variables in the item's order, so that each entry is then first tried against the
//! value at its own position, by name, before the item is asked.
bool readItem(ITarvoBinaryFile* file, CPItem* item, bool namesAreKeys = false);

}  // namespace henflow

//! Writes the item record: the variable count, then one entry per variable in index order.
HENFLOW_API unsigned char WriteCPItem(ITarvoBinaryFile* file, CPItem* item);
//! Reads an item record into an existing item: each variable is found by its exact name (or
//! added) and read into in place, so handles to it stay valid. Variables the record does not
//! name are left as they are.
HENFLOW_API unsigned char ReadCPItem(ITarvoBinaryFile* file, CPItem* item);
//! Writes a value record.
HENFLOW_API unsigned char WriteCPValue(ITarvoBinaryFile* file, CPValue* value);
//! Reads a value record into an existing value.
HENFLOW_API unsigned char ReadCPValue(ITarvoBinaryFile* file, CPValue* value);
//! Reads an old value record into an existing value.
HENFLOW_API unsigned char ReadOldCPValue(ITarvoBinaryFile* file, CPValue* value);
