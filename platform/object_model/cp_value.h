// A value of the host's object model: a typed datum with a definition status, a lock status and
// optional sub-values (named or unnamed).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/object_model/cp_string.h"
#include "platform/object_model/navigable.h"

//! Value types as GetType reports them.
enum CPValueType : int {
    kCPTypeEmpty = 0,
    kCPTypeBool = 2,
    kCPTypeLong = 8,
    kCPTypeDouble = 32,
    kCPTypeText = 64,
    kCPTypeVector = 0x8000,
};

//! Vector forms built by BuildVectorRepresentation.
enum CPVectorKind : short {
    kCPVectorDoubles = 0,  //!< double[count], each sub-value read as a double
    kCPVectorLongs = 1,    //!< std::int32_t[count], each sub-value read as an integer
};

class HENFLOW_API CPValue : public Navigable {
public:
    CPValue() = default;
    explicit CPValue(const char* name);
    //! Copies value, type, both statuses and all sub-values (deeply); the name is copied too.
    CPValue(const CPValue& other);
    //! Takes value, type, both statuses and sub-values of `other`; keeps this value's own name.
    CPValue& operator=(const CPValue& other);
    ~CPValue() override;

    // Values come from a pool of cells of their size (a class derived from CPValue, of another
    // size, from the global allocator); new and delete pair as for any class.
    static void* operator new(std::size_t size);
    static void operator delete(void* pointer, std::size_t size) noexcept;
    static void* operator new(std::size_t, void* place) noexcept { return place; }
    static void operator delete(void*, void*) noexcept {}

    int GetClass() override { return kCPClassValue; }

    // Setting a datum changes the type and leaves both statuses alone.
    void Set(double value);
    void Set(std::int32_t value, int unused);
    void Set(short value, int unused);
    void Set(const char* text);
    void SetBool(bool value);

    //! The datum's type; a value holding sub-values is a vector (kCPTypeVector) whatever datum
    //! it was last given, and is stored and copied as its sub-values.
    int GetType() const { return GetSubvalueCount() == 0 ? int{type_} : int{kCPTypeVector}; }
    double GetAsDouble() const;
    std::int32_t GetAsLong() const;
    bool GetAsBool() const;
    //! The datum as text. For doubles `format` is the count of significant digits (6 gives
    //! "%.6g"); integers and booleans are decimal; an empty value gives "".
    CPString GetAsString(int format) const;

    //! The text datum (empty for other types); valid until the value next changes.
    const char* GetBuffer() const { return hasExtra() ? at_.extra->text.c_str() : ""; }

    unsigned char _get_nDefStatus() const { return nDefStatus; }
    void _set_nDefStatus(unsigned char status) { nDefStatus = status; }
    unsigned char _get_nLockStatus() const { return nLockStatus; }
    void _set_nLockStatus(unsigned char status) { nLockStatus = status; }

    //! The name under which the value is held (by an item or a parent value).
    const char* _get_szName() const { return hasExtra() ? at_.extra->name : at_.name; }
    void _set_szName(const char* name);

    // Sub-values, in the order of adding.
    int GetSubvalueCount() const {
        return hasExtra() ? static_cast<int>(at_.extra->subvalues.size()) : 0;
    }
    CPValue* GetSubvalueByIndex(int index) const;
    //! Appends `value` (unnamed unless it carries a name) and takes ownership of it.
    void AddSubvalue(CPValue* value);
    //! The sub-value of that name, added (empty) when there is none.
    CPValue* InternSubvalue(const char* name);
    //! The sub-value of that name, or null.
    CPValue* FindSubvalue(const char* name) const;
    void DeleteAllSubvalues();
    //! The sub-values in order; valid until sub-values are next added or deleted.
    const std::vector<CPValue*>& _get_pclValues() const;

    //! The sub-values as a flat array of `kind` (CPVectorKind). With `buffer` null a new array
    //! is allocated (free it with delete[] of the element type); otherwise at most `capacity`
    //! elements are written into `buffer`, which is returned. Null when there are no sub-values,
    //! the kind is unknown, or `capacity` is 0.
    void* BuildVectorRepresentation(short kind, void* buffer, int capacity) const;

    Navigable* FindChild(const char* name, int index) override;
    Navigable* CreateChild(const char* name) override;
    void ForEachChild(ForEachCallback callback, void* arg, short recurse) override;

private:
    friend class CPItem;  // names its variables with the hash it looks them up by

    // What few values have: a text datum and sub-values. Out of line, so that the common value
    // (a number with its statuses) is 32 bytes. While it exists it holds the value's name.
    struct Extra {
        static void* operator new(std::size_t size);
        static void operator delete(void* pointer, std::size_t size) noexcept;

        const char* name = "";
        std::string text;
        std::vector<CPValue*> subvalues;  // owned
    };

    void copyFrom(const CPValue& other);
    //! Names the value `name` (`length` characters, hash from henflow::hashName).
    void assignName(const char* name, std::size_t length, std::uint32_t hash);
    void releaseName();
    Extra& extra();
    //! Frees the out-of-line part once it holds nothing.
    void trimExtra();

    static constexpr unsigned char kOwnsName = 1;  // the name is this value's own copy
    static constexpr unsigned char kHasExtra = 2;  // at_ is the rare part, which holds the name

    bool hasExtra() const { return (flags_ & kHasExtra) != 0; }
    Extra* extraOrNull() const { return hasExtra() ? at_.extra : nullptr; }
    //! Where the name's pointer lives: in the value, or in its rare part.
    const char*& nameSlot() { return hasExtra() ? at_.extra->name : at_.name; }

    // These four share the last word of the counted base.
    unsigned char type_ = kCPTypeEmpty;
    unsigned char nDefStatus = 0;
    unsigned char nLockStatus = 0;
    unsigned char flags_ = 0;  // kOwnsName, kHasExtra
    // The datum of the type type_ names (the only member ever read).
    union Datum {
        double d;
        std::int32_t l;
        bool b;
    } datum_{0.0};
    // The name (a shared copy, the value's own, or ""), or the rare part that holds it.
    union Where {
        const char* name;
        Extra* extra;  // owned
    } at_{""};
};
