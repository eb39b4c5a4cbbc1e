// Output files written all or nothing: each is first written to a temporary file beside its
// final path, and only when every one was written are they renamed into place. Temporary
// files left uncommitted are removed when the object goes.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace henflow::app {

class PendingOutputs {
public:
    PendingOutputs() = default;
    PendingOutputs(const PendingOutputs&) = delete;
    PendingOutputs& operator=(const PendingOutputs&) = delete;
    ~PendingOutputs();

    //! A fresh temporary path beside `finalPath`, to be renamed to it on commit. The caller
    //! writes the file.
    std::string stage(const std::string& finalPath);
    //! Writes `text` to a staged file; throws CaseError naming `finalPath` when it cannot.
    void stageText(const std::string& finalPath, const std::string& text);
    //! Renames every staged file into place; throws CaseError when one cannot be.
    void commit();

private:
    std::vector<std::pair<std::string, std::string>> staged_;  // temporary, final
};

}  // namespace henflow::app
