// Writes records field by field, as older or damaged writers laid them out, for the readers'
// tests and the seeds of the recall fuzzer.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/memory_file.h"

namespace henflow::test {

class RecordWriter {
public:
    RecordWriter& begin(int version) {
        std::uint64_t block = 0;
        file_.BeginWriteBlock(&block, version);
        open_.push_back(block);
        return *this;
    }
    RecordWriter& end() {
        file_.EndBlock(open_.back());
        open_.pop_back();
        return *this;
    }
    RecordWriter& uchar(unsigned char v) {
        file_.WriteUChar(v);
        return *this;
    }
    RecordWriter& character(char v) {
        file_.WriteChar(v);
        return *this;
    }
    //! 16- and 32-bit fields share one width in the file.
    RecordWriter& word(std::int32_t v) {
        file_.WriteLong(v);
        return *this;
    }
    RecordWriter& number(double v) {
        file_.WriteDouble(v);
        return *this;
    }
    RecordWriter& bytes(const char* data, unsigned int count) {
        file_.WriteBytes(data, count);
        return *this;
    }
    //! A text field: the length counting the NUL, then the bytes with the NUL.
    RecordWriter& text(const std::string& s) {
        word(static_cast<std::int32_t>(s.size() + 1));
        return bytes(s.c_str(), static_cast<unsigned int>(s.size() + 1));
    }

    MemoryFile reader() const { return MemoryFile(file_.bytes()); }
    const std::vector<char>& data() const { return file_.bytes(); }

private:
    MemoryFile file_;
    std::vector<std::uint64_t> open_;
};

}  // namespace henflow::test
