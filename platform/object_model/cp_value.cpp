#include "platform/object_model/cp_value.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

#include "platform/object_model/cell_pool.h"
#include "platform/object_model/value_name.h"

#if defined(__LP64__) && defined(__GNUC__)
// The value every variable is: 8 bytes of table pointer, the count, type and both statuses in
// one word, the datum, the name and the rare part.
static_assert(sizeof(CPValue) == 32, "a value is four words");
#endif

void* CPValue::operator new(std::size_t size) { return henflow::allocateCell(size); }

void CPValue::operator delete(void* pointer, std::size_t size) noexcept {
    henflow::freeCell(pointer, size);
}

void* CPValue::Extra::operator new(std::size_t size) { return henflow::allocateCell(size); }

void CPValue::Extra::operator delete(void* pointer, std::size_t size) noexcept {
    henflow::freeCell(pointer, size);
}

CPValue::CPValue(const char* name) {
    if (name != nullptr && *name != '\0') {
        std::size_t length = 0;
        const std::uint32_t hash = henflow::hashName(name, &length);
        assignName(name, length, hash);
    }
}

CPValue::CPValue(const CPValue& other) : Navigable(other) {
    if ((other.flags_ & kOwnsName) != 0) {
        std::size_t length = 0;
        const std::uint32_t hash = henflow::hashName(other._get_szName(), &length);
        assignName(other._get_szName(), length, hash);
    } else {
        at_.name = other._get_szName();
    }
    copyFrom(other);
}

CPValue& CPValue::operator=(const CPValue& other) {
    if (this != &other) {
        copyFrom(other);
    }
    return *this;
}

CPValue::~CPValue() {
    DeleteAllSubvalues();
    releaseName();
    if (hasExtra()) {
        delete at_.extra;
    }
}

void CPValue::assignName(const char* name, std::size_t length, std::uint32_t hash) {
    // Build the new name before letting go of the old: `name` may be the old one.
    const char* shared = length == 0 ? "" : henflow::internName(name, length, hash);
    bool owns = false;
    if (shared == nullptr) {
        char* own = new char[length + 1];
        std::memcpy(own, name, length);
        own[length] = '\0';
        shared = own;
        owns = true;
    }
    releaseName();
    nameSlot() = shared;
    if (owns) {
        flags_ |= kOwnsName;
    }
}

void CPValue::releaseName() {
    const char*& name = nameSlot();
    if ((flags_ & kOwnsName) != 0) {
        delete[] name;
    }
    name = "";
    flags_ &= static_cast<unsigned char>(~kOwnsName);
}

void CPValue::_set_szName(const char* name) {
    if (name == nullptr) {
        name = "";
    }
    std::size_t length = 0;
    const std::uint32_t hash = henflow::hashName(name, &length);
    assignName(name, length, hash);
}

CPValue::Extra& CPValue::extra() {
    if (!hasExtra()) {
        auto* made = new Extra;
        made->name = at_.name;  // the name moves into the rare part
        at_.extra = made;
        flags_ |= kHasExtra;
    }
    return *at_.extra;
}

void CPValue::trimExtra() {
    Extra* rare = extraOrNull();
    if (rare != nullptr && rare->text.empty() && rare->subvalues.empty()) {
        const char* name = rare->name;
        delete rare;
        at_.name = name;  // and back
        flags_ &= static_cast<unsigned char>(~kHasExtra);
    }
}

const std::vector<CPValue*>& CPValue::_get_pclValues() const {
    static const std::vector<CPValue*> none;
    return hasExtra() ? at_.extra->subvalues : none;
}

void CPValue::copyFrom(const CPValue& other) {
    // Copy the sub-values and the text first: `other` may be one of our own sub-values.
    std::vector<CPValue*> copies;
    std::string text;
    if (const Extra* rare = other.extraOrNull()) {
        copies.reserve(rare->subvalues.size());
        for (const CPValue* sub : rare->subvalues) {
            copies.push_back(new CPValue(*sub));
        }
        text = rare->text;
    }
    type_ = other.type_;
    datum_ = other.datum_;
    nDefStatus = other.nDefStatus;
    nLockStatus = other.nLockStatus;
    DeleteAllSubvalues();
    if (!copies.empty() || !text.empty()) {
        Extra& own = extra();
        own.text = std::move(text);
        own.subvalues = std::move(copies);
    } else if (Extra* own = extraOrNull()) {
        own->text.clear();
        trimExtra();
    }
}

void CPValue::Set(double value) {
    type_ = kCPTypeDouble;
    datum_.d = value;
}

void CPValue::Set(std::int32_t value, int /*unused*/) {
    type_ = kCPTypeLong;
    datum_.l = value;
}

void CPValue::Set(short value, int /*unused*/) {
    type_ = kCPTypeLong;
    datum_.l = value;
}

void CPValue::Set(const char* text) {
    type_ = kCPTypeText;
    if (text == nullptr || *text == '\0') {
        if (Extra* own = extraOrNull()) {
            own->text.clear();
            trimExtra();
        }
        return;
    }
    extra().text = text;
}

void CPValue::SetBool(bool value) {
    type_ = kCPTypeBool;
    datum_.b = value;
}

double CPValue::GetAsDouble() const {
    switch (type_) {
        case kCPTypeBool:
            return datum_.b ? 1.0 : 0.0;
        case kCPTypeLong:
            return static_cast<double>(datum_.l);
        case kCPTypeDouble:
            return datum_.d;
        case kCPTypeText: {
            const char* text = GetBuffer();
            char* end = nullptr;
            const double parsed = std::strtod(text, &end);
            return end != text && std::isfinite(parsed) ? parsed : 0.0;
        }
        default:
            return 0.0;
    }
}

std::int32_t CPValue::GetAsLong() const {
    switch (type_) {
        case kCPTypeBool:
            return datum_.b ? 1 : 0;
        case kCPTypeLong:
            return datum_.l;
        case kCPTypeDouble:
        case kCPTypeText: {
            // Truncate toward zero; out-of-range or non-finite values saturate (NaN gives 0),
            // since a plain cast would be undefined behaviour.
            const double d = GetAsDouble();
            if (!(d == d)) {
                return 0;
            }
            if (d >= 2147483647.0) {
                return std::numeric_limits<std::int32_t>::max();
            }
            if (d <= -2147483648.0) {
                return std::numeric_limits<std::int32_t>::min();
            }
            return static_cast<std::int32_t>(d);
        }
        default:
            return 0;
    }
}

bool CPValue::GetAsBool() const {
    switch (type_) {
        case kCPTypeBool:
            return datum_.b;
        case kCPTypeLong:
            return datum_.l != 0;
        case kCPTypeDouble:
            return datum_.d != 0.0;
        case kCPTypeText: {
            const char* text = GetBuffer();
            return *text != '\0' && std::strcmp(text, "0") != 0;
        }
        default:
            return false;
    }
}

CPString CPValue::GetAsString(int format) const {
    CPString out;
    switch (type_) {
        case kCPTypeBool:
            out = datum_.b ? "1" : "0";
            break;
        case kCPTypeLong:
            out.SPrintF("%d", static_cast<int>(datum_.l));
            break;
        case kCPTypeDouble: {
            const int digits = format > 0 && format <= 17 ? format : 6;
            out.SPrintF("%.*g", digits, datum_.d);
            break;
        }
        case kCPTypeText:
            out = GetBuffer();
            break;
        default:
            break;
    }
    return out;
}

CPValue* CPValue::GetSubvalueByIndex(int index) const {
    if (index < 0 || index >= GetSubvalueCount()) {
        return nullptr;
    }
    return at_.extra->subvalues[static_cast<std::size_t>(index)];
}

void CPValue::AddSubvalue(CPValue* value) {
    if (value == nullptr || value == this) {
        return;
    }
    extra().subvalues.push_back(value);
}

CPValue* CPValue::FindSubvalue(const char* name) const {
    if (name == nullptr || !hasExtra()) {
        return nullptr;
    }
    for (CPValue* sub : at_.extra->subvalues) {
        if (std::strcmp(sub->_get_szName(), name) == 0) {
            return sub;
        }
    }
    return nullptr;
}

CPValue* CPValue::InternSubvalue(const char* name) {
    if (CPValue* found = FindSubvalue(name)) {
        return found;
    }
    auto* sub = new CPValue(name);
    extra().subvalues.push_back(sub);
    return sub;
}

void CPValue::DeleteAllSubvalues() {
    if (!hasExtra()) {
        return;
    }
    // Detach first: a sub-value's destructor must not find itself still listed.
    std::vector<CPValue*> subs = std::move(at_.extra->subvalues);
    at_.extra->subvalues.clear();
    for (CPValue* sub : subs) {
        delete sub;
    }
    trimExtra();
}

void* CPValue::BuildVectorRepresentation(short kind, void* buffer, int capacity) const {
    if (GetSubvalueCount() == 0 || capacity == 0) {
        return nullptr;
    }
    const std::vector<CPValue*>& subs = at_.extra->subvalues;
    std::size_t count = subs.size();
    if (buffer != nullptr && capacity > 0 && static_cast<std::size_t>(capacity) < count) {
        count = static_cast<std::size_t>(capacity);
    }
    switch (kind) {
        case kCPVectorDoubles: {
            double* out = buffer != nullptr ? static_cast<double*>(buffer) : new double[count];
            for (std::size_t i = 0; i < count; ++i) {
                out[i] = subs[i]->GetAsDouble();
            }
            return out;
        }
        case kCPVectorLongs: {
            auto* out =
                buffer != nullptr ? static_cast<std::int32_t*>(buffer) : new std::int32_t[count];
            for (std::size_t i = 0; i < count; ++i) {
                out[i] = subs[i]->GetAsLong();
            }
            return out;
        }
        default:
            return nullptr;
    }
}

Navigable* CPValue::FindChild(const char* name, int index) {
    if (index >= 0) {
        return GetSubvalueByIndex(index);
    }
    return FindSubvalue(name);
}

Navigable* CPValue::CreateChild(const char* name) { return InternSubvalue(name); }

void CPValue::ForEachChild(ForEachCallback callback, void* arg, short recurse) {
    if (!hasExtra()) {
        return;
    }
    for (CPValue* sub : at_.extra->subvalues) {
        callback(static_cast<Navigable*>(sub), arg);
        if (recurse != 0) {
            sub->ForEachChild(callback, arg, recurse);
        }
    }
}
