#include "app/output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include <unistd.h>

#include "app/case.h"
#include "app/case_model.h"

namespace henflow::app {

PendingOutputs::~PendingOutputs() {
    for (const auto& [temporary, final] : staged_) {
        (void) final;
        std::remove(temporary.c_str());
    }
}

std::string PendingOutputs::stage(const std::string& finalPath) {
    const std::string temporary =
        finalPath + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(staged_.size());
    staged_.emplace_back(temporary, finalPath);
    return temporary;
}

void PendingOutputs::stageText(const std::string& finalPath, const std::string& text) {
    const std::string temporary = stage(finalPath);
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (out) {
        out << text;
        out.close();
    }
    if (!out) {
        fail(finalPath, "", std::string("cannot write the file: ") + std::strerror(errno));
    }
}

void PendingOutputs::commit() {
    for (const auto& [temporary, final] : staged_) {
        if (std::rename(temporary.c_str(), final.c_str()) != 0) {
            fail(final, "", std::string("cannot write the file: ") + std::strerror(errno));
        }
    }
    staged_.clear();
}

}  // namespace henflow::app
