// The keys of each object of a case file, one table per object: the name of every key, the
// type it takes as docs/case-format.md writes it, and for numbers the range the reader checks
// and for choices the words it accepts. The case reader accepts exactly these keys and checks
// their numbers and words by these tables; a test reads the tables of docs/case-format.md and
// compares them with these, so that the documentation cannot drift from the reader.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace henflow::app {

//! One key of an object.
struct CaseKey {
    std::string name;
    std::string type;                   //!< the Type column of docs/case-format.md
    bool (*accepts)(double) = nullptr;  //!< a number's range; null: any number
    std::string range;                  //!< that range in words for messages ("positive")
    std::vector<std::string> words;     //!< a choice's words, the default first
};

//! The keys of one kind of object.
struct CaseObject {
    std::string heading;  //!< the line of docs/case-format.md that heads the object's table
    std::vector<CaseKey> keys;

    //! The key of that name, null when the object has none.
    const CaseKey* find(std::string_view name) const;
};

const CaseObject& topLevelKeys();
const CaseObject& designKeys();
const CaseObject& unitKeys();
const CaseObject& costModelKeys();
const CaseObject& streamKeys();
const CaseObject& pathSplitKeys();
const CaseObject& exchangerKeys();
const CaseObject& pinchKeys();

//! Every table above, in the order of docs/case-format.md.
std::vector<const CaseObject*> caseObjects();

//! The smallest min_ft for which the shell rule is defined (about 0.5743), from the kernel.
double smallestMinFt();

}  // namespace henflow::app
