#include "platform/navigable.h"

#include <cstdlib>
#include <cstring>

Navigable* Navigable::FollowPath(const char* path, int create, int /*reserved*/) {
    Moniker moniker;
    if (moniker.ScanPath(path, nullptr) == 0) {
        return nullptr;
    }
    return moniker.FollowPath(this, create, 0);
}

void Navigable::ForEach(ForEachCallback callback, void* arg, short recurse, short includeSelf,
                        void* /*reserved*/) {
    if (callback == nullptr) {
        return;
    }
    if (includeSelf != 0) {
        callback(this, arg);
    }
    ForEachChild(callback, arg, recurse);
}

int Moniker::ScanPath(const char* path, void* /*reserved*/) {
    steps_.clear();
    if (path == nullptr || *path == '\0') {
        return 0;
    }
    const char* p = path;
    bool expectName = true;  // at the start and after '.'
    while (*p != '\0') {
        if (*p == '[') {
            if (expectName && !steps_.empty()) {
                break;  // "A.[1]" is malformed
            }
            ++p;
            if (*p < '0' || *p > '9') {
                break;
            }
            long index = 0;
            while (*p >= '0' && *p <= '9') {
                index = index * 10 + (*p - '0');
                if (index > 1000000000L) {
                    steps_.clear();
                    return 0;
                }
                ++p;
            }
            if (*p != ']' || steps_.empty()) {
                break;
            }
            ++p;
            steps_.push_back(Step{std::string(), static_cast<int>(index)});
            expectName = false;
            if (*p == '.') {
                ++p;
                expectName = true;
                if (*p == '\0') {
                    break;
                }
            } else if (*p != '[' && *p != '\0') {
                break;
            }
            continue;
        }
        if (!expectName) {
            break;
        }
        const char* start = p;
        while (*p != '\0' && *p != '.' && *p != '[' && *p != ']') {
            ++p;
        }
        if (p == start || *p == ']') {
            break;
        }
        steps_.push_back(Step{std::string(start, p), -1});
        expectName = false;
        if (*p == '.') {
            ++p;
            expectName = true;
            if (*p == '\0') {
                break;
            }
        }
    }
    if (*p != '\0' || steps_.empty()) {
        steps_.clear();
        return 0;
    }
    return 1;
}

Navigable* Moniker::FollowPath(Navigable* root, int create, int /*reserved*/) const {
    if (root == nullptr || steps_.empty()) {
        return nullptr;
    }
    Navigable* at = root;
    for (const Step& step : steps_) {
        Navigable* next = at->FindChild(step.name.c_str(), step.index);
        if (next == nullptr && create != 0 && step.index < 0) {
            next = at->CreateChild(step.name.c_str());
        }
        if (next == nullptr) {
            return nullptr;
        }
        at = next;
    }
    return at;
}
