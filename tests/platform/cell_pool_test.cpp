#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/object_model/object_model.h"

namespace {

// Values and items made on some threads and freed on others, in batches larger than what a
// thread keeps: no two live objects share storage (each keeps the datum or name it was given),
// and storage freed anywhere is made into new objects again.
TEST(CellPoolTest, ObjectsFreedOnOtherThreadsKeepEveryLiveObjectIntact) {
    constexpr int kThreads = 6;
    constexpr int kPerThread = 5000;
    constexpr int kItems = 1500;
    std::vector<std::vector<CPValue*>> made(kThreads);
    std::vector<std::vector<CPItem*>> items(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &made, &items] {
            for (int i = 0; i < kPerThread; ++i) {
                auto* value = new CPValue("v");
                value->Set(std::int32_t{t * kPerThread + i}, 0);
                made[t].push_back(value);
            }
            for (int i = 0; i < kItems; ++i) {
                auto* item = new CPItem(("I" + std::to_string(t * kItems + i)).c_str(), "X");
                item->AddRef();
                item->CreateChild("Duty");
                items[t].push_back(item);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    std::set<const CPValue*> distinct;
    for (const auto& list : made) {
        distinct.insert(list.begin(), list.end());
    }
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kThreads * kPerThread));

    // Each thread frees the values of the next and makes as many anew, while the others do
    // the same; then every value still holds its own datum.
    threads.clear();
    std::vector<std::vector<CPValue*>> remade(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &made, &remade, &items] {
            for (CPItem* item : items[(t + 2) % kThreads]) {
                item->Release();
            }
            for (int i = 0; i < kItems; ++i) {
                auto* item = new CPItem(("J" + std::to_string(t * kItems + i)).c_str(), "X");
                item->AddRef();
                items[(t + 2) % kThreads][i] = item;
            }
            std::vector<CPValue*>& victims = made[(t + 1) % kThreads];
            for (int i = 0; i < kPerThread; ++i) {
                if (i % 2 == 0) {
                    delete victims[i];
                    victims[i] = nullptr;
                }
                auto* value = new CPValue;
                value->Set(static_cast<double>(-1 - t * kPerThread - i));
                remade[t].push_back(value);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kPerThread; ++i) {
            if (made[t][i] != nullptr) {
                ASSERT_EQ(made[t][i]->GetAsLong(), t * kPerThread + i);
                delete made[t][i];
            }
            ASSERT_EQ(remade[t][i]->GetAsDouble(), static_cast<double>(-1 - t * kPerThread - i));
            delete remade[t][i];
        }
    }
    for (int t = 0; t < kThreads; ++t) {
        const int maker = (t + kThreads - 2) % kThreads;  // the thread that remade this list
        for (int i = 0; i < kItems; ++i) {
            ASSERT_STREQ(items[t][i]->_get_szName(),
                         ("J" + std::to_string(maker * kItems + i)).c_str());
            items[t][i]->Release();
        }
    }
}

// A class derived from CPValue, of another size, is made and freed by the global allocator
// through the same operators; a host's own value held by an item is freed by the item.
TEST(CellPoolTest, DerivedValuesAndHostValuesFollowTheirOwnershipRules) {
    struct Tagged : CPValue {
        double extra[4] = {1, 2, 3, 4};
    };
    CPItem item("N", "Class");
    auto* tagged = new Tagged;
    auto* plain = new CPValue;
    item.AddVariable("T", tagged);
    item.AddVariable("P", plain);
    EXPECT_EQ(item.GetVariable("T"), tagged);
    EXPECT_EQ(static_cast<Tagged*>(item.GetVariable("T"))->extra[3], 4.0);
    auto owned = std::make_unique<CPValue>("U");
    owned->Set(3.0);
    EXPECT_EQ(owned->GetAsDouble(), 3.0);
    EXPECT_EQ(item.DeleteVariable("T"), 1);  // the item frees the host's values
}

}  // namespace

namespace {

// A process forked while other threads make values and names (taking the shared locks in
// turn) can make values and names itself: no lock is left held in the child.
TEST(CellPoolTest, ForkWhileOtherThreadsAllocateLeavesNoLockHeld) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The sanitizer's own allocator (which the pool gives way to there) may be left locked in
    // a child forked while other threads allocate.
    GTEST_SKIP() << "the sanitizer's allocator is not fork-safe with threads";
#endif
    std::atomic<bool> stop{false};
    std::vector<std::thread> busy;
    for (int t = 0; t < 3; ++t) {
        busy.emplace_back([t, &stop] {
            std::vector<CPValue*> values;
            for (int round = 0; !stop.load(); ++round) {
                for (int i = 0; i < 3000; ++i) {
                    // New names now and then, while the table has room.
                    const std::string name =
                        round < 40 ? "f" + std::to_string(t * 100000 + i % 50 + round * 50) : "f";
                    values.push_back(new CPValue(name.c_str()));
                }
                for (CPValue* value : values) {
                    delete value;
                }
                values.clear();
            }
        });
    }
    bool hung = false;
    for (int fork = 0; fork < 20 && !hung; ++fork) {
        const pid_t child = ::fork();
        if (child < 0) {
            ADD_FAILURE() << "fork failed";
            break;
        }
        if (child == 0) {
            std::vector<CPValue*> values;
            for (int i = 0; i < 5000; ++i) {
                values.push_back(new CPValue(("child" + std::to_string(i % 700)).c_str()));
            }
            for (CPValue* value : values) {
                delete value;
            }
            ::_exit(0);
        }
        int status = -1;
        bool ended = false;
        for (int wait = 0; wait < 1000 && !ended; ++wait) {
            ended = ::waitpid(child, &status, WNOHANG) == child;
            if (!ended) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        if (!ended) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
        }
        hung = !ended;
        EXPECT_TRUE(ended) << "the child hung on a lock";
        EXPECT_TRUE(!ended || (WIFEXITED(status) && WEXITSTATUS(status) == 0));
    }
    stop = true;
    for (std::thread& thread : busy) {
        thread.join();
    }
}

}  // namespace
