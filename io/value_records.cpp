#include "io/value_records.h"

#include <cmath>
#include <cstring>

namespace henflow {

namespace {

thread_local RecordFault t_lastFault = RecordFault::kNone;

//! Texts up to this length are read in one piece into a buffer on the stack.
constexpr int kTextPieceBytes = 4096;

//! Type codes as they appear in a record (the 16-bit pattern read back).
constexpr unsigned short kCodeEmpty = 0;
constexpr unsigned short kCodeBool = 2;
constexpr unsigned short kCodeLong = 8;
constexpr unsigned short kCodeDouble = 32;
constexpr unsigned short kCodeText = 64;
constexpr unsigned short kCodeVector = 0x8000;

//! Length of the name field of a sub-value without a name: the NUL alone, and no bytes.
constexpr int kNoNameLength = 1;

bool fileFault() { return noteFault(RecordFault::kFile); }

bool finish(const char* data, int length, std::string& out) {
    // The length counts the NUL: it must be the last byte, and the only NUL.
    if (data[length - 1] != '\0'
        || std::memchr(data, '\0', static_cast<std::size_t>(length - 1)) != nullptr) {
        return noteFault(RecordFault::kTextNul);
    }
    out.assign(data, static_cast<std::size_t>(length - 1));
    return true;
}

//! Reads the name field of a sub-value in a value block of `version`; `named` tells whether
//! the sub-value has a name.
bool readSubvalueName(ITarvoBinaryFile* file, int version, std::string& name, bool& named) {
    int length = 0;
    if (file->ReadInt(&length) == 0) {
        return fileFault();
    }
    named = false;
    if (version == 0 || (version >= 2 && length == kNoNameLength)) {
        return true;  // no name bytes follow
    }
    if (!readTextBytes(file, length, name)) {
        return false;
    }
    named = !name.empty();
    return true;
}

}  // namespace

const char* describeFault(RecordFault fault) {
    switch (fault) {
        case RecordFault::kNone:
            return "no fault";
        case RecordFault::kFile:
            return "a file operation failed";
        case RecordFault::kTextLength:
            return "text length out of range";
        case RecordFault::kTextNul:
            return "text not ended by its NUL";
        case RecordFault::kTooDeep:
            return "sub-values nested too deep";
        case RecordFault::kNotFinite:
            return "double value not finite";
        case RecordFault::kBadCount:
            return "negative count";
        case RecordFault::kTooManyValues:
            return "more variables than an item record holds";
        case RecordFault::kNoSubvalue:
            return "no sub-value for a vector entry";
        case RecordFault::kUnknownClass:
            return "node class that cannot be recalled";
        case RecordFault::kNoArgument:
            return "null argument";
    }
    return "unknown fault";
}

RecordFault lastRecordFault() { return t_lastFault; }

bool noteFault(RecordFault fault) {
    t_lastFault = fault;
    return false;
}

void clearFault() { t_lastFault = RecordFault::kNone; }

// ---- texts -----------------------------------------------------------------------------------

bool writeText(ITarvoBinaryFile* file, const char* text) {
    const std::size_t size = text != nullptr ? std::strlen(text) + 1 : 1;
    if (size > static_cast<std::size_t>(kMaxTextBytes)) {
        return noteFault(RecordFault::kTextLength);
    }
    const int length = static_cast<int>(size);
    if (file->WriteInt(length) == 0
        || file->WriteBytes(text != nullptr ? text : "", static_cast<unsigned int>(length)) == 0) {
        return fileFault();
    }
    return true;
}

bool readText(ITarvoBinaryFile* file, std::string& out) {
    int length = 0;
    if (file->ReadInt(&length) == 0) {
        return fileFault();
    }
    return readTextBytes(file, length, out);
}

bool readTextBytes(ITarvoBinaryFile* file, int length, std::string& out) {
    if (length < 1 || length > kMaxTextBytes) {
        return noteFault(RecordFault::kTextLength);
    }
    if (length <= kTextPieceBytes) {
        char piece[kTextPieceBytes];
        if (file->ReadBytes(piece, static_cast<unsigned int>(length)) == 0) {
            return fileFault();
        }
        return finish(piece, length, out);
    }
    // A long text grows only as far as the file really delivers it, never to a length that a
    // damaged record claims.
    std::string bytes;
    int left = length;
    while (left > 0) {
        const int piece = left < kTextPieceBytes ? left : kTextPieceBytes;
        const std::size_t at = bytes.size();
        bytes.resize(at + static_cast<std::size_t>(piece));
        if (file->ReadBytes(&bytes[at], static_cast<unsigned int>(piece)) == 0) {
            return fileFault();
        }
        left -= piece;
    }
    return finish(bytes.data(), length, out);
}

// ---- values ----------------------------------------------------------------------------------

bool writeValue(ITarvoBinaryFile* file, CPValue* value, int depth) {
    if (depth > kMaxValueDepth) {
        return noteFault(RecordFault::kTooDeep);
    }
    // Every double is written as it is, NaN and infinity included: the record holds any bit
    // pattern, and a host may have written one.
    const int type = value->GetType();
    std::uint64_t block = 0;
    if (file->BeginWriteBlock(&block, kValueRecordVersion) == 0
        || file->WriteUChar(value->_get_nDefStatus()) == 0
        || file->WriteLong(static_cast<std::int32_t>(type)) == 0
        || file->WriteUChar(value->_get_nLockStatus()) == 0) {
        return fileFault();
    }
    bool ok = true;
    switch (type) {
        case kCPTypeBool:
            ok = file->WriteInt(value->GetAsBool() ? 1 : 0) != 0;
            break;
        case kCPTypeLong:
            ok = file->WriteLong(value->GetAsLong()) != 0;
            break;
        case kCPTypeDouble:
            ok = file->WriteDouble(value->GetAsDouble()) != 0;
            break;
        case kCPTypeText:
            if (!writeText(file, value->GetBuffer())) {
                return false;
            }
            break;
        case kCPTypeVector: {
            const int count = value->GetSubvalueCount();
            if (file->WriteInt(count) == 0) {
                return fileFault();
            }
            for (int i = 0; i < count; ++i) {
                CPValue* sub = value->GetSubvalueByIndex(i);
                const char* name = sub->_get_szName();
                const bool named = name != nullptr && name[0] != '\0';
                if (named ? !writeText(file, name) : file->WriteInt(kNoNameLength) == 0) {
                    return named ? false : fileFault();
                }
                if (!writeValue(file, sub, depth + 1)) {
                    return false;
                }
            }
            break;
        }
        default:
            break;  // statuses only
    }
    if (!ok || file->EndBlock(block) == 0) {
        return fileFault();
    }
    return true;
}

namespace {

//! The two forms of a value record a payload is read from.
struct RecordForm {
    bool old;     //!< the old value record: no booleans, sub-values are old records
    int version;  //!< the block version of a value record (sub-value name fields)
};

bool readOldValueAt(ITarvoBinaryFile* file, CPValue* value, int depth);

//! Makes the value empty, as a value record of type 0 holds it, keeping both statuses: a
//! stored empty value comes back empty also into a variable that a new node's constructor
//! gave a default datum.
void makeEmpty(CPValue* value) {
    const unsigned char definition = value->_get_nDefStatus();
    const unsigned char lock = value->_get_nLockStatus();
    *value = CPValue();
    value->_set_nDefStatus(definition);
    value->_set_nLockStatus(lock);
}

//! The sub-values of a vector: a count, then each entry. An entry of a value record carries a
//! name field and is read into the named sub-value or the one at its position; an entry of an
//! old record is a new unnamed sub-value, kept only when it reads whole.
bool readSubvalues(ITarvoBinaryFile* file, CPValue* value, int depth, const RecordForm& form) {
    int count = 0;
    if (file->ReadInt(&count) == 0) {
        return fileFault();
    }
    if (count < 0) {
        return noteFault(RecordFault::kBadCount);
    }
    std::string name;
    for (int i = 0; i < count; ++i) {
        if (form.old) {
            auto* sub = new CPValue;
            if (!readOldValueAt(file, sub, depth + 1)) {
                delete sub;
                return false;
            }
            value->AddSubvalue(sub);
            continue;
        }
        bool named = false;
        if (!readSubvalueName(file, form.version, name, named)) {
            return false;
        }
        CPValue* sub = nullptr;
        if (named) {
            sub = value->InternSubvalue(name.c_str());
        } else {
            sub = value->GetSubvalueByIndex(i);
            if (sub == nullptr) {
                sub = new CPValue;
                value->AddSubvalue(sub);
            }
        }
        if (sub == nullptr) {
            return noteFault(RecordFault::kNoSubvalue);
        }
        if (!readValue(file, sub, depth + 1)) {
            return false;
        }
    }
    return true;
}

//! Reads the payload of the type `code` into the value, the same in every record form. A
//! double comes back bit for bit, NaN and infinity included: what a host wrote is data, and no
//! test of it here may raise an exception. A type code with no payload changes nothing.
bool readPayload(ITarvoBinaryFile* file, unsigned short code, CPValue* value, int depth,
                 const RecordForm& form) {
    switch (code) {
        case kCodeEmpty:
            makeEmpty(value);
            return true;
        case kCodeBool: {
            if (form.old) {
                return true;  // the old record has no booleans: no payload
            }
            int widened = 0;
            if (file->ReadInt(&widened) == 0) {
                return fileFault();
            }
            value->SetBool((static_cast<unsigned int>(widened) & 0xFFFFu) != 0);
            return true;
        }
        case kCodeLong: {
            std::int32_t number = 0;
            if (file->ReadLong(&number) == 0) {
                return fileFault();
            }
            value->Set(number, 0);
            return true;
        }
        case kCodeDouble: {
            double number = 0.0;
            if (file->ReadDouble(&number) == 0) {
                return fileFault();
            }
            value->Set(number);
            return true;
        }
        case kCodeText: {
            std::string text;
            if (!readText(file, text)) {
                return false;
            }
            value->Set(text.c_str());
            return true;
        }
        case kCodeVector:
            return readSubvalues(file, value, depth, form);
        default:
            return true;  // statuses only
    }
}

//! The statuses and payload of an old value record (no block, no lock status).
bool readOldValueAt(ITarvoBinaryFile* file, CPValue* value, int depth) {
    if (depth > kMaxValueDepth) {
        return noteFault(RecordFault::kTooDeep);
    }
    unsigned char status = 0;
    if (file->ReadUChar(&status) == 0) {
        return fileFault();
    }
    value->_set_nDefStatus(status);
    short code = 0;
    if (file->ReadShort(&code) == 0) {
        return fileFault();
    }
    return readPayload(file, static_cast<unsigned short>(code), value, depth, {true, 0});
}

}  // namespace

bool readValue(ITarvoBinaryFile* file, CPValue* value, int depth) {
    if (depth > kMaxValueDepth) {
        return noteFault(RecordFault::kTooDeep);
    }
    std::uint64_t block = 0;
    if (file->BeginReadBlock(&block) == 0) {
        return fileFault();
    }
    const int version = file->GetBlockVersion(block);
    unsigned char status = 0;
    if (file->ReadUChar(&status) == 0) {
        return fileFault();
    }
    value->_set_nDefStatus(status);
    short code = 0;
    if (file->ReadShort(&code) == 0) {
        return fileFault();
    }
    if (version > 2) {
        unsigned char lock = 0;
        if (file->ReadUChar(&lock) == 0) {
            return fileFault();
        }
        value->_set_nLockStatus(lock);
    }
    if (!readPayload(file, static_cast<unsigned short>(code), value, depth, {false, version})) {
        return false;
    }
    if (file->EndBlock(block) == 0) {
        return fileFault();
    }
    return true;
}

bool readOldValue(ITarvoBinaryFile* file, CPValue* value, int depth) {
    return readOldValueAt(file, value, depth);
}

// ---- items -----------------------------------------------------------------------------------

bool writeItem(ITarvoBinaryFile* file, CPItem* item) {
    const int count = item->ValCount();
    if (count > 32767) {
        // The count is 16-bit: a wrapped count would silently drop variables.
        return noteFault(RecordFault::kTooManyValues);
    }
    if (file->WriteShort(static_cast<short>(count)) == 0) {
        return fileFault();
    }
    for (int i = 0; i < count; ++i) {
        CPValue* value = item->GetValByIndex(i);
        std::uint64_t block = 0;
        if (file->BeginWriteBlock(&block, kVariableEntryVersion) == 0) {
            return fileFault();
        }
        if (!writeText(file, value->_get_szName()) || !writeValue(file, value, 0)) {
            return false;
        }
        if (file->EndBlock(block) == 0) {
            return fileFault();
        }
    }
    return true;
}

bool readItem(ITarvoBinaryFile* file, CPItem* item, bool namesAreKeys) {
    short count = 0;
    if (file->ReadShort(&count) == 0) {
        return fileFault();
    }
    if (count < 0) {
        return noteFault(RecordFault::kBadCount);
    }
    std::string name;
    for (int i = 0; i < count; ++i) {
        std::uint64_t block = 0;
        if (file->BeginReadBlock(&block) == 0) {
            return fileFault();
        }
        if (!readText(file, name)) {
            return false;
        }
        // Read into the value the item holds, so that every handle to it stays valid. Keys are
        // unique in an item, so a value at this position with this name is the one the item's
        // look-up would give, when no value was renamed.
        CPValue* value = nullptr;
        if (namesAreKeys && i < item->ValCount()) {
            CPValue* candidate = item->GetValByIndex(i);
            if (std::strcmp(candidate->_get_szName(), name.c_str()) == 0) {
                value = candidate;
            }
        }
        if (value == nullptr) {
            value = item->GetVariable(name.c_str());
        }
        if (value == nullptr) {
            value = new CPValue;
            item->AddVariable(name.c_str(), value);
        }
        if (!readValue(file, value, 0)) {
            return false;
        }
        if (file->EndBlock(block) == 0) {
            return fileFault();
        }
    }
    return true;
}

}  // namespace henflow

namespace {

unsigned char flag(bool ok) { return ok ? 1 : 0; }

template <class T>
bool present(ITarvoBinaryFile* file, T* object) {
    henflow::clearFault();
    return file != nullptr && object != nullptr
               ? true
               : henflow::noteFault(henflow::RecordFault::kNoArgument);
}

}  // namespace

unsigned char WriteCPItem(ITarvoBinaryFile* file, CPItem* item) {
    return flag(present(file, item) && henflow::writeItem(file, item));
}

unsigned char ReadCPItem(ITarvoBinaryFile* file, CPItem* item) {
    return flag(present(file, item) && henflow::readItem(file, item));
}

unsigned char WriteCPValue(ITarvoBinaryFile* file, CPValue* value) {
    return flag(present(file, value) && henflow::writeValue(file, value, 0));
}

unsigned char ReadCPValue(ITarvoBinaryFile* file, CPValue* value) {
    return flag(present(file, value) && henflow::readValue(file, value, 0));
}

unsigned char ReadOldCPValue(ITarvoBinaryFile* file, CPValue* value) {
    return flag(present(file, value) && henflow::readOldValue(file, value, 0));
}
